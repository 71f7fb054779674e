// Bulk appends (Engine::AppendRows) on each engine: what they store, how a
// refused row fails them, and a connection lost while the rows go.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "host/db/watched_engine.h"
#include "tavlo/engine.h"
#include "tavlo/table.h"
#include "tests/testing/pg_proxy.h"
#include "tests/testing/record_tables.h"
#include "tests/testing/testing.h"

namespace tavlo {
namespace {

using testing::QueryRows;
using testing::QueryText;

// Every kind of value that must come back as it went in.
std::vector<Value> Samples() {
  std::vector<Value> rows;
  auto add = [&](Value r, Value i, Value s, Value d) {
    rows.push_back(Value::Integer(static_cast<int64_t>(rows.size() / 5)));
    for (Value* v : {&r, &i, &s, &d}) rows.push_back(std::move(*v));
  };
  using L = std::numeric_limits<double>;
  const Value kNull = Value::Null();
  add(Value::RealNumber(0.1), Value::Integer(std::numeric_limits<int64_t>::max()),
      Value::TextValue("it's \"quoted\""), Value::TextValue("2024-02-29"));
  add(Value::RealNumber(1e300), Value::Integer(std::numeric_limits<int64_t>::min()),
      Value::TextValue("back\\slash \\N \\. end\\"), kNull);
  add(Value::RealNumber(-0.0), Value::Integer(0), Value::TextValue("tab\there\nline\r\nend"),
      kNull);
  add(Value::RealNumber(L::max()), Value::Integer(-1),
      Value::TextValue("año ñandú € 漢字 🙂"), Value::TextValue("1900-01-01"));
  add(Value::RealNumber(L::lowest()), kNull, Value::TextValue(""), kNull);
  add(Value::RealNumber(L::min()), Value::Integer(42), Value::TextValue("  blanks  "), kNull);
  add(Value::RealNumber(L::denorm_min()), Value::Integer(7), Value::TextValue("\\N"), kNull);
  add(Value::RealNumber(-1.0 / 3), Value::Integer(8), kNull, kNull);
  // A number into a text column and a text into a number column.
  add(Value::RealNumber(123456789.125), Value::TextValue("9"), Value::Integer(10), kNull);
  return rows;
}

const std::vector<std::string> kColumns = {"K", "R", "I", "S", "D"};

class AppendRowsTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    db_ = database_.OpenWithSchema();
    if (db_ == nullptr) return;  // skipped: no server for this engine
    for (const char* table : {"BULK", "ONE"}) {
      testing::Exec(*db_, std::string("CREATE TABLE ") + table +
                              " (K BIGINT PRIMARY KEY, R DOUBLE PRECISION, I BIGINT, S TEXT, D "
                              "DATE)");
    }
  }

  // The rows of `table` as the engine gives them back: the text of each
  // value and, for R, the bits of the double.
  std::vector<std::string> ReadBack(const std::string& table) {
    std::unique_ptr<ResultSet> rows;
    Status s = db_->Query("SELECT K, R, I, S, D FROM " + table + " ORDER BY K", {}, &rows);
    EXPECT_TRUE(s.ok()) << s.message();
    std::vector<std::string> out;
    while (rows != nullptr && rows->Next()) {
      std::string row;
      for (int i = 0; i < rows->ColumnCount(); ++i) {
        row += rows->IsNull(i) ? "NULL" : "[" + rows->Text(i) + "]";
        if (i == 1 && !rows->IsNull(i)) {
          double r = rows->Real(i);
          uint64_t bits;
          std::memcpy(&bits, &r, sizeof bits);
          row += "#" + std::to_string(bits);
        }
        row += "|";
      }
      out.push_back(row);
    }
    return out;
  }

  testing::TestDatabase database_{GetParam()};
  std::unique_ptr<Engine> db_;
};

// Each value is stored as the INSERT of one row with it bound stores it, and
// a double comes back with its very bits (-0.0 aside, which SQLite keeps as 0
// in either way).
TEST_P(AppendRowsTest, ValuesComeBackAsABoundInsertStoresThem) {
  std::vector<Value> values = Samples();
  const size_t rows = values.size() / kColumns.size();
  ASSERT_TRUE(db_->Begin().ok());
  Status s = db_->AppendRows("BULK", kColumns, values, rows);
  ASSERT_TRUE(s.ok()) << s.message();
  for (size_t r = 0; r < rows; ++r) {
    std::vector<Value> row(values.begin() + r * 5, values.begin() + (r + 1) * 5);
    s = db_->Exec(InsertOneRow("ONE", kColumns), row, nullptr);
    ASSERT_TRUE(s.ok()) << r << ": " << s.message();
  }
  ASSERT_TRUE(db_->Commit().ok());
  const std::vector<std::string> bulk = ReadBack("BULK");
  ASSERT_EQ(bulk.size(), rows);
  EXPECT_EQ(bulk, ReadBack("ONE"));

  std::unique_ptr<ResultSet> back;
  ASSERT_TRUE(db_->Query("SELECT R, S FROM BULK ORDER BY K", {}, &back).ok());
  for (size_t r = 0; r < rows; ++r) {
    ASSERT_TRUE(back->Next());
    const Value& real = values[r * 5 + 1];
    const Value& text = values[r * 5 + 3];
    const double r_back = back->Real(0);
    if (real.r != 0) {
      EXPECT_EQ(std::memcmp(&real.r, &r_back, sizeof r_back), 0) << r;
    }
    if (text.kind == Value::Kind::kText) {
      EXPECT_EQ(back->Text(1), text.s) << r;
    }
  }
}

// Rows of texts alone into text columns (the trace lines; on PostgreSQL the
// binary COPY) are stored as the INSERT of one row with them bound stores
// them, and a refused one fails the whole append, with a constraint error.
TEST_P(AppendRowsTest, TextsComeBackAsABoundInsertStoresThem) {
  for (const char* table : {"TXT", "TXT1"}) {
    testing::Exec(*db_, std::string("CREATE TABLE ") + table +
                            " (K TEXT PRIMARY KEY, S TEXT CHECK (S IS NULL OR S <> 'refused'))");
  }
  const std::vector<std::string> texts = {"plain",
                                          "tab\there",
                                          "line\nfeed\r\nend",
                                          "back\\slash \\N \\. end\\",
                                          "\\N",
                                          "",
                                          "  blanks  ",
                                          "año ñandú € 漢字 🙂",
                                          std::string("zero\0byte", 9),
                                          std::string(1500, 'x')};
  std::vector<Value> values;
  for (size_t i = 0; i < texts.size(); ++i) {
    values.push_back(Value::TextValue("k" + std::to_string(10 + i)));
    values.push_back(Value::TextValue(texts[i]));
  }
  values.push_back(Value::TextValue("k99"));
  values.push_back(Value::Null());
  const size_t rows = values.size() / 2;
  ASSERT_TRUE(db_->Begin().ok());
  Status s = db_->AppendRows("TXT", {"K", "S"}, values, rows);
  ASSERT_TRUE(s.ok()) << s.message();
  for (size_t r = 0; r < rows; ++r) {
    s = db_->Exec("INSERT INTO TXT1 (K, S) VALUES (?, ?)", {values[2 * r], values[2 * r + 1]},
                  nullptr);
    ASSERT_TRUE(s.ok()) << r << ": " << s.message();
  }
  std::vector<Value> refused = {Value::TextValue("r1"), Value::TextValue("fine"),
                                Value::TextValue("r2"), Value::TextValue("refused")};
  s = db_->AppendRows("TXT", {"K", "S"}, refused, 2);
  EXPECT_TRUE(s.IsConstraint()) << s.message();
  ASSERT_TRUE(db_->Commit().ok());
  auto read = [&](const char* table) {
    std::vector<std::string> out;
    std::unique_ptr<ResultSet> back;
    EXPECT_TRUE(
        db_->Query(std::string("SELECT K, S FROM ") + table + " ORDER BY K", {}, &back).ok());
    while (back != nullptr && back->Next()) {
      out.push_back(back->Text(0) + "|" + (back->IsNull(1) ? "NULL" : "[" + back->Text(1) + "]"));
    }
    return out;
  };
  const std::vector<std::string> bulk = read("TXT");
  ASSERT_EQ(bulk.size(), rows);
  EXPECT_EQ(bulk, read("TXT1"));
  EXPECT_EQ(bulk[1], "k11|[tab\there]");
}

// A row that the table refuses fails the whole append, with that row's own
// error; the rows before it are not in, the transaction goes on.
TEST_P(AppendRowsTest, ARefusedRowLeavesNoRowOfTheAppend) {
  testing::Exec(*db_, "INSERT INTO BULK (K, S) VALUES (3, 'there before')");
  ASSERT_TRUE(db_->Begin().ok());
  std::vector<Value> values;
  for (int64_t k : {1, 2, 3, 4}) {
    for (Value v : {Value::Integer(k), Value::RealNumber(k * 0.5), Value::Integer(k),
                    Value::TextValue("row " + std::to_string(k)), Value::Null()}) {
      values.push_back(v);
    }
  }
  Status s = db_->AppendRows("BULK", kColumns, values, 4);
  EXPECT_TRUE(s.IsConstraint()) << s.message();
  EXPECT_NE(s.message().find(GetParam() == "sqlite" ? "UNIQUE constraint failed: BULK.K"
                                                    : "duplicate key value"),
            std::string::npos)
      << s.message();
  // Without the refused row the same append goes through.
  values.erase(values.begin() + 10, values.begin() + 15);
  s = db_->AppendRows("BULK", kColumns, values, 3);
  ASSERT_TRUE(s.ok()) << s.message();
  ASSERT_TRUE(db_->Commit().ok());
  EXPECT_EQ(QueryRows(*db_, "SELECT K, S FROM BULK ORDER BY K"),
            (std::vector<std::string>{"1|row 1", "2|row 2", "3|there before", "4|row 4"}));

  // Outside a transaction as well.
  s = db_->AppendRows("BULK", kColumns, values, 3);
  EXPECT_TRUE(s.IsConstraint()) << s.message();
  EXPECT_EQ(QueryText(*db_, "SELECT count(*) FROM BULK"), "4");

  // Values that do not make whole rows are refused before anything is sent.
  s = db_->AppendRows("BULK", kColumns, values, 4);
  EXPECT_TRUE(s.IsInvalidUse()) << s.message();
  EXPECT_EQ(s.message(), "15 values for 4 rows of 5 columns");
  EXPECT_TRUE(db_->AppendRows("BULK", kColumns, {}, 0).ok());
}

// The kept rows of a table go as one append; when it is refused they go again
// one at a time: the rows before the refused one are in, it comes back into
// the buffer with its own error, and the failure is noted as one row's
// INSERT.
TEST_P(AppendRowsTest, KeptRowsRefusedOnTheirNthRowGoInUpToIt) {
  FirstFailure fault;
  WatchedEngine watched(&fault);
  watched.Watch(db_.get());
  testing::RecordTables t;
  Table& nvn = t.nvn_;
  nvn.Attach(&watched);
  auto novelty = [&](const char* employee, Long sequence) {
    nvn.Clear();
    t.NVN.CONCEPTO.Set("PRIM");
    t.NVN.SECUENCIA = sequence;
    t.NVN.EMPLEADO.Set(employee);
  };
  novelty("OLD", 3);
  ASSERT_TRUE(nvn.Append().ok());
  ASSERT_TRUE(db_->Begin().ok());
  nvn.KeepAppends(10);
  for (const char* e : {"A", "B", "C", "D"}) {
    novelty(e, static_cast<Long>(e[0] - 'A' + 1));  // C is numbered 3 again
    ASSERT_TRUE(nvn.AppendKept().ok());
  }
  novelty("mine", 9);
  Status refused = nvn.SendKept();
  EXPECT_EQ(t.NVN.EMPLEADO.View(), "C");
  EXPECT_TRUE(refused.IsConstraint()) << refused.message();
  EXPECT_EQ(fault.statement, InsertOneRow("NVN", db_->Columns("NVN")));
  EXPECT_TRUE(fault.status.IsConstraint()) << fault.status.message();
  novelty("E", 5);
  ASSERT_TRUE(nvn.AppendKept().ok());
  nvn.KeepAppends(1);
  ASSERT_TRUE(db_->Commit().ok());
  EXPECT_EQ(QueryRows(*db_, "SELECT EMPLEADO FROM NVN ORDER BY SECUENCIA"),
            (std::vector<std::string>{"A", "B", "OLD", "E"}));
  nvn.Attach(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Engines, AppendRowsTest, ::testing::ValuesIn(testing::TestEngines()),
                         [](const auto& info) { return info.param; });

// A connection lost while the rows of a COPY go fails the append as a lost
// connection; the server rolls the transaction back, and every later call
// fails at once.
TEST(PgAppendRowsTest, AConnectionLostDuringTheCopyLeavesNothing) {
  testing::TestDatabase database("postgresql");
  std::unique_ptr<Engine> admin = database.OpenWithSchema();
  if (admin == nullptr) return;  // skipped
  testing::Exec(*admin, "INSERT INTO RRU (LINEA) VALUES ('there before')");
  testing::PgProxy proxy(QueryText(*admin, "SHOW unix_socket_directories"),
                         QueryText(*admin, "SHOW port"), testing::PgProxy::Fault::kDropCopyData);
  Status s;
  std::unique_ptr<Engine> db =
      OpenPostgres("postgresql:///" + QueryText(*admin, "SELECT current_database()") +
                       "?host=" + proxy.dir() + "&port=" + QueryText(*admin, "SHOW port") +
                       "&user=" + QueryText(*admin, "SELECT current_user"),
                   &s);
  ASSERT_NE(db, nullptr) << s.message();
  ASSERT_TRUE(db->Begin().ok());
  ASSERT_TRUE(db->Exec("INSERT INTO RRU (LINEA) VALUES ('in the transaction')").ok());
  std::vector<Value> lines = {Value::TextValue("one"), Value::TextValue("two")};
  s = db->AppendRows("RRU", {"LINEA"}, lines, 2);
  EXPECT_TRUE(s.IsConnectionLost()) << s.message();
  EXPECT_EQ(s.number(), 10);
  proxy.AwaitDone();
  s = db->AppendRows("RRU", {"LINEA"}, lines, 2);
  EXPECT_TRUE(s.IsConnectionLost()) << s.message();
  EXPECT_EQ(s.message(), "the connection to the server is lost");
  db.reset();
  EXPECT_EQ(QueryRows(*admin, "SELECT LINEA FROM RRU ORDER BY ID"),
            (std::vector<std::string>{"there before"}));
}

}  // namespace
}  // namespace tavlo
