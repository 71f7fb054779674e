#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tavlo/calendar.h"
#include "tavlo/engine.h"
#include "tavlo/host.h"
#include "tavlo/routines.h"
#include "tests/testing/testing.h"

namespace tavlo {
namespace {

// The engine it wraps, counting the statements on HSL: all of them, and
// those of O_CNSHSL's own (the latest date by MAX).
class HslCounter : public EngineWrapper {
 public:
  using EngineWrapper::EngineWrapper;
  Status Query(std::string_view sql, const std::vector<Value>& params,
               std::unique_ptr<ResultSet>* rows) override {
    if (sql.find(" HSL") != std::string_view::npos) ++statements;
    if (sql.find("MAX(F_AUMENTO)") != std::string_view::npos) ++latest;
    return EngineWrapper::Query(sql, params, rows);
  }

  int statements = 0;
  int latest = 0;
};

std::string HistoryOf(const std::string& code) {
  return "SELECT * FROM HSL WHERE HSL.EMPLEADO = '" + code + "' ORDER BY HSL.F_AUMENTO";
}

// An HSL that a database not made by tavlo may hold: no key, and texts where
// dates and numbers belong. E is the employee of each case, K one whose
// salary is plain, read in the same block after it.
class CurrentSalaryTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (db_.db().empty()) return;
    engine_ = db_.OpenWithSchema();
    testing::Exec(*engine_, "DROP TABLE HSL");
    testing::Exec(*engine_, GetParam() == "sqlite"
                                ? "CREATE TABLE HSL (EMPLEADO TEXT, F_AUMENTO, SALARIO REAL)"
                                : "CREATE TABLE HSL (EMPLEADO TEXT, F_AUMENTO TEXT, SALARIO TEXT)");
  }
  void TearDown() override { ThisHost().Attach(nullptr); }

  // For each employee in turn `ahead` at a time, what O_CNSHSL positions HSL
  // on and what it notes, before the procedure's history statement.
  std::vector<std::string> Walk(Engine* engine, size_t ahead, Long end) {
    Host& h = ThisHost();
    h.Attach(engine);
    ResetRoutineCaches();
    h.GLO.F_FINAL = end > 0 ? TableDateOf(end) : TableDate{};
    h.emp.ReadAhead(ahead);
    EXPECT_TRUE(h.emp.Send("SELECT 'E' AS EMPLEADO UNION ALL SELECT 'K'").ok());
    std::vector<std::string> lines;
    while (h.emp.Next()) {
      h.run.fault.Clear();
      Byte none = O_CNSHSL();
      lines.push_back(h.EMP.EMPLEADO.Str() + " " + std::to_string(none) + " " +
                      IsoDate(DayNumberOf(h.HSL.F_AUMENTO)) + " " + std::to_string(h.HSL.SALARIO) +
                      " " + h.run.fault.Text());
      EXPECT_TRUE(SalaryHistory(h, h.EMP.EMPLEADO.Str(), HistoryOf(h.EMP.EMPLEADO.Str())));
      while (h.hsl.Next()) {
      }
    }
    h.emp.ReadAhead(1);
    return lines;
  }

  testing::TestDatabase db_{GetParam()};
  std::unique_ptr<Engine> engine_;
};

// Read one at a time, each employee's current salary comes from O_CNSHSL's
// own statement; read in a block, from the block's history when its dates
// tell the same, else from that statement all the same.
TEST_P(CurrentSalaryTest, FromTheBlocksHistoryOnlyWhereItTellsWhatTheStatementTells) {
  const Long end = DayNumber(2024, 12, 31);
  struct Case {
    const char* what;
    const char* rows;  // E's
    Long end;
    bool statement;  // O_CNSHSL sends its own
  } cases[] = {
      {"the latest on or before the end",
       "('E', '2023-01-01', 100), ('E', '2024-12-31', 200), ('E', '2025-01-01', 300)", end, false},
      {"the end zero: the latest",
       "('E', '2023-01-01', 100), ('E', '2025-01-01', 300), ('E', '2024-12-31', 200)", 0, false},
      {"every date after the end", "('E', '2025-01-01', 300)", end, false},
      {"no history", "('X', '2020-01-01', 1)", end, false},
      {"a salary that is no number", "('E', '2024-02-01', 'abc')", end, false},
      {"two rows of the current date", "('E', '2024-03-01', 1), ('E', '2024-03-01', 2)", end, true},
      {"two rows of one date after the end",
       "('E', '2024-02-01', 3), ('E', '2025-02-01', 4), ('E', '2025-02-01', 5)", end, true},
      {"a NULL date", "('E', NULL, 9), ('E', '2024-05-01', 10)", end, true},
      {"a date not written as one", "('E', '2024-7-1', 11), ('E', '2024-06-30', 12)", end, true},
      {"the same, the end zero", "('E', '2024-7-1', 11), ('E', '2024-06-30', 12)", 0, true},
      {"an impossible date", "('E', '2024-02-30', 13), ('E', '2024-02-01', 14)", end, true},
      {"a number for a date", "('E', 20240101, 15), ('E', '2024-06-01', 16)", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::Exec(*engine_, "DELETE FROM HSL");
    testing::Exec(*engine_, std::string("INSERT INTO HSL VALUES ") + c.rows +
                                ", ('K', '2024-01-01', 1), ('K', '2025-01-01', 2)");
    HslCounter alone(engine_.get()), ahead(engine_.get());
    std::vector<std::string> want = Walk(&alone, 1, c.end);
    EXPECT_EQ(alone.latest, 2);
    EXPECT_EQ(Walk(&ahead, 500, c.end), want);
    EXPECT_EQ(ahead.latest, c.statement ? 1 : 0);
    // One statement serves both where the history tells.
    if (!c.statement) {
      EXPECT_EQ(ahead.statements, 1);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, CurrentSalaryTest, ::testing::ValuesIn(testing::TestEngines()));

}  // namespace
}  // namespace tavlo
