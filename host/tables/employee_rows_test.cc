#include "host/tables/employee_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tavlo/calendar.h"
#include "tavlo/engine.h"
#include "tavlo/routines.h"
#include "tests/testing/faulty_engine.h"
#include "tests/testing/testing.h"

namespace tavlo {
namespace {

// Four employees, one with a quote in its code and one without rows; spells
// that tie on F_RETIRO and one still open (NULL F_RETIRO).
constexpr char kRows[] =
    "INSERT INTO HSL VALUES ('A', '2024-06-01', 200), ('A', '2023-01-01', 100),"
    " ('O''N', '2024-02-01', 7), ('Z', '2020-01-01', 1);"
    "INSERT INTO EMR VALUES ('A', '2019-05-01', '2020-01-31'), ('A', '2018-01-01', '2020-01-31'),"
    " ('A', '2015-01-01', NULL), ('A', '2010-01-01', '2012-12-31'), ('O''N', '2001-01-01', NULL);";
constexpr char kEmployees[] =
    "SELECT 'A' AS EMPLEADO UNION ALL SELECT 'B' UNION ALL SELECT 'O''N' UNION ALL SELECT 'A'";

std::string Quoted(const std::string& code) {
  std::string out = "'";
  for (char c : code) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

std::string HistoryOf(const std::string& code) {
  return "SELECT * FROM HSL WHERE HSL.EMPLEADO = " + Quoted(code) + " ORDER BY HSL.F_AUMENTO";
}
std::string SpellsOf(const std::string& code) {
  return "SELECT * FROM EMR WHERE EMR.EMPLEADO   = " + Quoted(code) + " ORDER BY EMR.F_RETIRO";
}

class EmployeeRowsTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (db_.db().empty()) return;
    engine_ = db_.OpenWithSchema();
    testing::Exec(*engine_, kRows);
  }
  void TearDown() override { ThisHost().Attach(nullptr); }

  // The number of operations of the engine before the first employee's
  // statements: the send of the employees and their first block.
  int64_t OperationsBeforeTheFirstEmployee() {
    FaultyEngine counted(engine_.get(), 0, false);
    Host& h = ThisHost();
    h.Attach(&counted);
    h.emp.ReadAhead(500);
    EXPECT_TRUE(h.emp.Send(kEmployees).ok());
    EXPECT_TRUE(h.emp.Next());
    h.emp.ReadAhead(1);
    h.Attach(nullptr);
    return counted.operations();
  }

  // Walks the employees `ahead` at a time and, for each, the rows its two
  // statements give, one line a row; false when a statement failed.
  bool Walk(Engine* engine, size_t ahead, std::vector<std::string>* lines) {
    Host& h = ThisHost();
    h.Attach(engine);
    h.run.fault.Clear();
    h.emp.ReadAhead(ahead);
    EXPECT_TRUE(h.emp.Send(kEmployees).ok());
    while (h.emp.Next()) {
      std::string code = h.EMP.EMPLEADO.Str();
      if (!SalaryHistory(h, code, history_(code))) return false;
      while (h.hsl.Next()) {
        lines->push_back("HSL " + code + " " + IsoDate(DayNumberOf(h.HSL.F_AUMENTO)) + " " +
                         std::to_string(h.HSL.SALARIO));
      }
      if (!PriorSpells(h, code, SpellsOf(code))) return false;
      while (h.emr.Next()) {
        Long retired = DayNumberOf(h.EMR.F_RETIRO);
        lines->push_back("EMR " + code + " " + IsoDate(DayNumberOf(h.EMR.F_ANTIGUEDAD)) + " " +
                         (retired > 0 ? IsoDate(retired) : "-"));
      }
    }
    h.emp.ReadAhead(1);
    return true;
  }

  testing::TestDatabase db_{GetParam()};
  std::unique_ptr<Engine> engine_;
  std::function<std::string(const std::string&)> history_ = HistoryOf;
};

TEST_P(EmployeeRowsTest, BlockGivesEachEmployeeTheRowsOfItsOwnStatement) {
  const std::vector<std::string> want = {
      "HSL A 2023-01-01 100.000000", "HSL A 2024-06-01 200.000000", "EMR A 2015-01-01 -",
      "EMR A 2010-01-01 2012-12-31", "EMR A 2018-01-01 2020-01-31", "EMR A 2019-05-01 2020-01-31",
      "HSL O'N 2024-02-01 7.000000", "EMR O'N 2001-01-01 -",        "HSL A 2023-01-01 100.000000",
      "HSL A 2024-06-01 200.000000", "EMR A 2015-01-01 -",          "EMR A 2010-01-01 2012-12-31",
      "EMR A 2018-01-01 2020-01-31", "EMR A 2019-05-01 2020-01-31",
  };
  FaultyEngine one_by_one(engine_.get(), 0, false);
  FaultyEngine in_blocks(engine_.get(), 0, false);
  std::vector<std::string> alone, ahead;
  ASSERT_TRUE(Walk(&one_by_one, 1, &alone));
  ASSERT_TRUE(Walk(&in_blocks, 500, &ahead));
  // A's spells of 2018 and 2019 tie on F_RETIRO: their order is the engine's.
  EXPECT_EQ(ahead, alone);
  std::vector<std::string> sorted = alone, sorted_want = want;
  std::sort(sorted.begin(), sorted.end());
  std::sort(sorted_want.begin(), sorted_want.end());
  EXPECT_EQ(sorted, sorted_want);
  EXPECT_LT(in_blocks.operations(), one_by_one.operations());
  EXPECT_EQ(ThisHost().run.fault.Text(), "");
}

// A block that cannot be read is a failure of the employee's own statement,
// which still answers: its rows when it works, its own failure when not.
TEST_P(EmployeeRowsTest, FailedBlockLeavesTheEmployeesOwnStatement) {
  std::vector<std::string> lines;
  const int64_t block_read = OperationsBeforeTheFirstEmployee() + 1;
  for (bool persistent : {false, true}) {
    SCOPED_TRACE(persistent);
    FaultyEngine faulty(engine_.get(), block_read, persistent);
    lines.clear();
    bool worked = Walk(&faulty, 500, &lines);
    EXPECT_TRUE(faulty.fired());
    Host& h = ThisHost();
    if (persistent) {
      EXPECT_FALSE(worked);
      EXPECT_EQ(h.run.fault.Text(),
                "SELECT * FROM HSL WHERE HSL.EMPLEADO = 'A' ORDER BY HSL.F_AUMENTO injected fault");
    } else {
      EXPECT_TRUE(worked);
      ASSERT_GE(lines.size(), 2u);
      EXPECT_EQ(lines[0], "HSL A 2023-01-01 100.000000");
      EXPECT_EQ(h.run.fault.Text(),
                "SELECT * FROM HSL WHERE HSL.EMPLEADO = 'A' ORDER BY HSL.F_AUMENTO injected fault");
    }
  }
}

// The block answers the request of an employee's rows whatever the text of
// the statement sent with it: one more blank in it reads no more, while a
// failure names the statement as sent, byte for byte; a Send() without a
// request goes to the engine as written.
TEST_P(EmployeeRowsTest, BlockAnswersTheRequestWhateverTheStatementsText) {
  auto blank = [](const std::string& code) {
    std::string sql = HistoryOf(code);
    return sql.insert(sql.find(" ORDER"), " ");
  };
  std::vector<int64_t> operations;
  std::vector<std::string> lines, reference;
  for (bool blanked : {false, true}) {
    history_ = blanked ? std::function<std::string(const std::string&)>(blank) : HistoryOf;
    FaultyEngine counted(engine_.get(), 0, false);
    ASSERT_TRUE(Walk(&counted, 500, blanked ? &lines : &reference));
    operations.push_back(counted.operations());
  }
  EXPECT_EQ(operations[1], operations[0]);
  EXPECT_EQ(lines, reference);

  // The block read fails: its failure is noted under the text sent.
  FaultyEngine faulty(engine_.get(), OperationsBeforeTheFirstEmployee() + 1, false);
  lines.clear();
  ASSERT_TRUE(Walk(&faulty, 500, &lines));
  EXPECT_EQ(ThisHost().run.fault.Text(), blank("A") + " injected fault");
  history_ = HistoryOf;

  // Without a request the table's Send() is the engine's.
  Host& h = ThisHost();
  FaultyEngine plain(engine_.get(), 0, false);
  h.Attach(&plain);
  h.emp.ReadAhead(500);
  ASSERT_TRUE(h.emp.Send(kEmployees).ok());
  int64_t sends = 0;
  while (h.emp.Next()) {
    int64_t before = plain.operations();
    ASSERT_TRUE(h.hsl.Send(HistoryOf(h.EMP.EMPLEADO.Str())).ok());
    sends += plain.operations() - before;
  }
  h.emp.ReadAhead(1);
  EXPECT_EQ(sends, 4);
}

// The spells of the employees read ahead come from the block read for the
// first, its order being the statement's own and one more column: with EMR
// gone after the first, the next ones still get theirs. On SQLite, where a
// statement costs no round trip, each employee who asks (few do) reads its
// own instead: with EMR gone they get none, and the failure is the run's.
TEST_P(EmployeeRowsTest, SpellsOfTheEmployeesReadAheadComeFromTheBlock) {
  const bool by_block = GetParam() != "sqlite";
  Host& h = ThisHost();
  h.Attach(engine_.get());
  h.run.fault.Clear();
  h.emp.ReadAhead(500);
  ASSERT_TRUE(h.emp.Send(kEmployees).ok());
  ASSERT_TRUE(h.emp.Next());
  ASSERT_TRUE(PriorSpells(h, "A", SpellsOf("A")));
  testing::Exec(*engine_, "ALTER TABLE EMR RENAME TO EMR_AWAY");
  std::vector<std::string> lines;
  while (h.emp.Next() && h.EMP.EMPLEADO.Str() != "A") {
    std::string code = h.EMP.EMPLEADO.Str();
    EXPECT_EQ(PriorSpells(h, code, SpellsOf(code)), by_block) << code;
    while (h.emr.Next()) {
      lines.push_back(code + " " + IsoDate(DayNumberOf(h.EMR.F_ANTIGUEDAD)));
    }
  }
  h.emp.ReadAhead(1);
  testing::Exec(*engine_, "ALTER TABLE EMR_AWAY RENAME TO EMR");
  EXPECT_EQ(lines,
            by_block ? std::vector<std::string>{"O'N 2001-01-01"} : std::vector<std::string>{});
  EXPECT_EQ(h.run.fault.ok(), by_block) << h.run.fault.Text();
}

// Passes every call on, noting the statements sent ahead and the block
// statements asked for, each with its parameters.
class Recorder : public EngineWrapper {
 public:
  using EngineWrapper::EngineWrapper;
  void Prefetch(std::string_view sql, const std::vector<Value>& params) override {
    ahead.push_back(Key(sql, params));
    EngineWrapper::Prefetch(sql, params);
  }
  Status Query(std::string_view sql, const std::vector<Value>& params,
               std::unique_ptr<ResultSet>* rows) override {
    if (sql.find(" IN (") != std::string_view::npos) asked.push_back(Key(sql, params));
    return EngineWrapper::Query(sql, params, rows);
  }

  std::vector<std::string> ahead, asked;

 private:
  static std::string Key(std::string_view sql, const std::vector<Value>& params) {
    std::string key(sql.substr(0, sql.find(" WHERE")));
    for (const Value& v : params) key += " " + v.s;
    return key;
  }
};

// Each block's statements go ahead, while the block before is read, with
// the text and parameters asked for when the block starts, whichever of its
// employees asks first; the rows each employee gets stay as they were.
TEST_P(EmployeeRowsTest, TheNextBlocksStatementsGoAheadAsTheyWillBeAsked) {
  testing::Exec(*engine_, "INSERT INTO EMR VALUES ('C', '2002-01-01', NULL)");
  const std::string employees =
      std::string(kEmployees) + " UNION ALL SELECT 'C' UNION ALL SELECT 'D' UNION ALL SELECT 'E'";
  // The rows each employee asked for gets, one line a row.
  auto walk = [&](Engine* engine, size_t ahead, bool every, std::vector<std::string>* lines) {
    Host& h = ThisHost();
    h.Attach(engine);
    h.run.fault.Clear();
    ASSERT_TRUE(engine->Begin().ok());  // answers sent ahead live in a transaction
    h.emp.ReadAhead(ahead);
    ASSERT_TRUE(h.emp.Send(employees).ok());
    for (int row = 0; h.emp.Next(); ++row) {
      if (!every && row % 2 == 0) continue;
      std::string code = h.EMP.EMPLEADO.Str();
      for (Table* t : {&h.hsl, &h.emr}) {
        ASSERT_TRUE(t == &h.hsl ? SalaryHistory(h, code, HistoryOf(code))
                                : PriorSpells(h, code, SpellsOf(code)));
        while (t->Next()) {
          lines->push_back(
              code + " " + t->desc().name + " " +
              IsoDate(DayNumberOf(t == &h.hsl ? h.HSL.F_AUMENTO : h.EMR.F_ANTIGUEDAD)));
        }
      }
    }
    h.emp.ReadAhead(1);
    ASSERT_TRUE(engine->Commit().ok());
    EXPECT_EQ(h.run.fault.Text(), "");
  };
  for (bool every : {true, false}) {  // or only the second of each block
    SCOPED_TRACE(every);
    Recorder recorder(engine_.get());
    std::vector<std::string> lines, plain;
    walk(&recorder, 2, every, &lines);
    walk(engine_.get(), 1, every, &plain);
    EXPECT_EQ(lines, plain);
    // Blocks (A B) (O'N A) (C D) (E): E's is the employee's own statement.
    // On SQLite the spells are each employee's own.
    const std::vector<std::string> asked =
        GetParam() == "sqlite"
            ? std::vector<std::string>{"SELECT * FROM HSL A B", "SELECT * FROM HSL O'N A",
                                       "SELECT * FROM HSL C D"}
            : std::vector<std::string>{"SELECT * FROM HSL A B",   "SELECT * FROM EMR A B",
                                       "SELECT * FROM HSL O'N A", "SELECT * FROM EMR O'N A",
                                       "SELECT * FROM HSL C D",   "SELECT * FROM EMR C D"};
    EXPECT_EQ(recorder.asked, asked);
    const size_t first_ahead = GetParam() == "sqlite" ? 1 : 2;
    EXPECT_EQ(recorder.ahead, std::vector<std::string>(asked.begin() + first_ahead, asked.end()));
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, EmployeeRowsTest, ::testing::ValuesIn(testing::TestEngines()));

}  // namespace
}  // namespace tavlo
