// Tests of the PostgreSQL engine against the real server named by
// TAVLO_PG_URL (scripts/pg_server.sh starts one). Each test works in a schema
// of its own, dropped at the end.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "host/db/postgres_connection.h"
#include "host/db/postgres_status.h"
#include "host/db/postgres_text.h"
#include "tavlo/calendar.h"
#include "tavlo/engine.h"
#include "tavlo/interrupt.h"
#include "tavlo/schema.h"
#include "tavlo/table.h"
#include "tests/testing/record_tables.h"

namespace tavlo {
namespace {

std::string Rows(Engine& db, const std::string& sql, const std::vector<Value>& params = {}) {
  std::unique_ptr<ResultSet> rows;
  Status s = db.Query(sql, params, &rows);
  if (!s.ok()) return "error: " + s.message();
  std::string out;
  Found row;
  while ((row = rows->Next())) {
    if (!out.empty()) out += ";";
    for (int i = 0; i < rows->ColumnCount(); ++i) {
      if (i > 0) out += "|";
      out += rows->IsNull(i) ? "NULL" : rows->Text(i);
    }
  }
  if (!row.status.ok()) out += "error: " + row.status.message();
  return out;
}

std::string WithParam(std::string url, const std::string& param) {
  return url + (url.find('?') == std::string::npos ? "?" : "&") + param;
}

class PgTest : public ::testing::Test, public testing::RecordTables {
 protected:
  void SetUp() override {
    const char* url = std::getenv("TAVLO_PG_URL");
    if (url == nullptr || *url == '\0') {
      GTEST_SKIP() << "TAVLO_PG_URL is not set: no PostgreSQL server to test against";
    }
    url_ = url;
    schema_ = "tavlo_test_" + std::to_string(getpid());
    Status s;
    admin_ = OpenPostgres(url_, &s);
    ASSERT_NE(admin_, nullptr) << s.message();
    ASSERT_TRUE(
        admin_
            ->ExecScript("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE; CREATE SCHEMA " + schema_)
            .ok());
    db_ = Open();
    ASSERT_NE(db_, nullptr);
    s = db_->ExecScript(SchemaScript("postgresql"));
    ASSERT_TRUE(s.ok()) << s.message();
    AttachTables(db_.get());
  }

  void TearDown() override {
    AttachTables(nullptr);
    db_.reset();
    if (admin_ != nullptr) admin_->ExecScript("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
  }

  // A connection that works in this test's schema.
  std::unique_ptr<Engine> Open() {
    Status s;
    auto db = OpenPostgres(WithParam(url_, "options=-csearch_path%3D" + schema_), &s);
    EXPECT_NE(db, nullptr) << s.message();
    return db;
  }

  void Exec(const std::string& sql, const std::vector<Value>& params = {}) {
    Status s = db_->Exec(sql, params, nullptr);
    ASSERT_TRUE(s.ok()) << sql << ": " << s.message();
  }

  std::string url_, schema_;
  std::unique_ptr<Engine> admin_, db_;
};

TEST(PgTextTest, ParameterMarksAreRenumberedOutsideQuotesAndComments) {
  struct Case {
    const char* in;
    const char* out;
    int count;
  } cases[] = {
      {"SELECT * FROM EMP WHERE A = ? AND B = ?", "SELECT * FROM EMP WHERE A = $1 AND B = $2", 2},
      {"SELECT '?', 'it''s ?', ?", "SELECT '?', 'it''s ?', $1", 1},
      {"SELECT \"a?\" FROM T WHERE x=?", "SELECT \"a?\" FROM T WHERE x=$1", 1},
      {"SELECT ? -- why?\n, ? /* a /* nested? */ ? */ , ?",
       "SELECT $1 -- why?\n, $2 /* a /* nested? */ ? */ , $3", 3},
      {"SELECT E'\\'?', ?", "SELECT E'\\'?', $1", 1},
      {"SELECT $$ ? $$, $t$ ?$ $t$, ?", "SELECT $$ ? $$, $t$ ?$ $t$, $1", 1},
      {"SELECT 'unclosed ?", "SELECT 'unclosed ?", 0},
  };
  for (const Case& c : cases) {
    int count = -1;
    EXPECT_EQ(pg::RenumberParams(c.in, &count), c.out) << c.in;
    EXPECT_EQ(count, c.count) << c.in;
  }
  EXPECT_EQ(pg::LeadingWord(" /* x */ (select 1)"), "SELECT");
  EXPECT_EQ(pg::LeadingWord("-- c\n insert into t"), "INSERT");
}

// The URL as libpq reads it, without the password however it is spelled;
// a URL without one stays as written.
TEST(PgTextTest, PasswordsLeaveUrlsAndMessages) {
  struct Case {
    const char* url;
    const char* shown;
    std::vector<std::string> secrets;
  } cases[] = {
      {"postgresql://clerk:p%40ss@db.example:5433/pay?sslmode=require&password=x&"
       "connect_timeout=3",
       "postgresql://clerk@db.example:5433/pay?connect_timeout=3&sslmode=require",
       {"x"}},
      {"postgres:///pay?host=/run/pg", "postgres:///pay?host=/run/pg", {}},
      {"postgresql:///pay?host=/run/pg&pass%77ord=s%33cret&user=u",
       "postgresql://u@/pay?host=/run/pg",
       {"s3cret"}},
      {"postgresql://[::1]:7/pay?sslpassword=key&password=pw",
       "postgresql://[::1]:7/pay",
       {"pw", "key"}},
      {"postgresql://u:pw@h1:5,h2:6/pay", "postgresql://u@/pay?host=h1%2Ch2&port=5%2C6", {"pw"}},
      {"host=/run/pg dbname=pay password='a b'", "postgresql:///pay?host=/run/pg", {"a b"}},
      {"postgresql://u:ab%zz@h/pay", "(a PostgreSQL URL that libpq cannot read)", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pg::RedactUrl(c.url), c.shown) << c.url;
    std::vector<std::string> secrets = pg::PasswordsOf(c.url);
    std::sort(secrets.begin(), secrets.end());
    std::vector<std::string> want = c.secrets;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(secrets, want) << c.url;
  }
  EXPECT_EQ(pg::CleanMessage("bad p@ss\n\tzz9 ", {"p@ss", "zz9"}), "bad *** ***");
  EXPECT_EQ(pg::UnreadableReason("postgresql://u:ab@h/pay"), "");
  for (const char* file : {"pay.db", "./a=b.db", "./x/host=y", "=x", "", "nomina.db?x=1"}) {
    EXPECT_FALSE(pg::IsConnectionString(file)) << file;
  }
}

// A URL or connection string that libpq cannot read is taken for PostgreSQL
// all the same (never for a file), and the reason libpq gives holds nothing
// of it, whatever it holds.
TEST(PgTextTest, AnUnreadableUrlIsNamedWithoutAnyPieceOfIt) {
  struct Case {
    const char* url;
    const char* reason;
    const char* shown;
  } cases[] = {
      {"postgresql://u:ab%zz@h/pay", "invalid percent-encoded token",
       "the connection URL postgresql://…"},
      {"postgresql://payroll:S3cr3tPw@[::1:54391/nomina",
       "end of string reached when looking for matching", "the connection URL postgresql://…"},
      {"postgres://payroll:S3cr3tPw@[::1]x/nomina", "unexpected character",
       "the connection URL postgres://…"},
      {"postgresql://payroll:S3cr3tPw@127.0.0.1:54391,[::1/nomina",
       "end of string reached when looking for matching", "the connection URL postgresql://…"},
      {"usr=payroll password=S3cr3tPw", "invalid connection option", "the connection string"},
      {"host=x password='S3cr3tPw", "unterminated quoted string in connection info string",
       "the connection string"},
      // A word of libpq's reason found in the URL may be a piece of it.
      {"postgresql://invalid:S3cr3tPw@h/x?a%zz=1", "malformed",
       "the connection URL postgresql://…"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(pg::IsConnectionString(c.url)) << c.url;
    EXPECT_EQ(pg::UnreadableReason(c.url), c.reason) << c.url;
    EXPECT_EQ(pg::UnreadableShown(c.url), c.shown) << c.url;
    EXPECT_EQ(pg::RedactUrl(c.url), "(a PostgreSQL URL that libpq cannot read)") << c.url;
  }
}

// The kind of each SQLSTATE, and the number it is shown under: the one the
// SQLite engine gives the same fault.
TEST(PgStatusTest, EachSqlStateHasItsKindAndNumber) {
  using Code = Status::Code;
  struct Case {
    const char* sqlstate;
    Code kind;
    int number;
  } cases[] = {
      {"23505", Code::kConstraint, 19},
      {"23514", Code::kConstraint, 19},
      {"40001", Code::kBusy, 5},
      {"40P01", Code::kBusy, 5},
      {"55P03", Code::kBusy, 5},
      {"57014", Code::kBusy, 5},
      {"57P01", Code::kConnectionLost, 10},
      {"08006", Code::kConnectionLost, 10},
      {"53100", Code::kNoSpace, 13},
      {"22007", Code::kData, 20},
      {"28P01", Code::kNotAllowed, 23},
      {"42501", Code::kNotAllowed, 23},
      {"42P01", Code::kOther, 1},
      {"XX001", Code::kOther, 1},
      {"", Code::kOther, 1},
      {"2350", Code::kOther, 1},
  };
  for (const Case& c : cases) {
    Status s = pg::Error(pg::CodeOfSqlState(c.sqlstate), "text");
    EXPECT_EQ(s.code(), c.kind) << c.sqlstate;
    EXPECT_EQ(s.number(), c.number) << c.sqlstate;
  }
  EXPECT_EQ(pg::NumberOf(Code::kCannotOpen), 14);
  EXPECT_EQ(pg::NumberOf(Code::kInvalidUse), 1);
}

TEST_F(PgTest, AConnectionTheServerEndedIsLost) {
  std::unique_ptr<ResultSet> rows;
  ASSERT_TRUE(db_->Query("SELECT pg_backend_pid()", {}, &rows).ok());
  ASSERT_TRUE(rows->Next());
  int64_t pid = rows->Integer(0);
  rows.reset();
  // Waits until the session has ended.
  Status s = admin_->Exec("SELECT pg_terminate_backend(?, 600000)", {Value::Integer(pid)});
  ASSERT_TRUE(s.ok()) << s.message();
  s = db_->Exec("INSERT INTO CTB VALUES ('A', 'lost', '')");
  EXPECT_TRUE(s.IsConnectionLost()) << s.message();
  EXPECT_EQ(s.number(), 10);
  Found row = ctb_.Fetch();
  EXPECT_FALSE(row);
  EXPECT_TRUE(row.status.IsConnectionLost()) << row.status.message();
}

// A wait for a lock another session holds ends at a signal: the statement
// is cancelled on the server (not ended by the lock timeout) and the
// connection goes on.
TEST_F(PgTest, ASignalCancelsTheStatementItWaitsFor) {
  ASSERT_TRUE(admin_->Exec("SELECT pg_advisory_lock(4242)", {}, nullptr).ok());
  Status waited;
  std::thread waiter([&] { waited = db_->Exec("SELECT pg_advisory_lock(4242)", {}, nullptr); });
  while (Rows(*admin_,
              "SELECT COUNT(*) FROM pg_locks WHERE locktype = 'advisory' AND NOT granted") != "1") {
    usleep(10000);
  }
  NoteInterrupt(SIGINT);
  waiter.join();
  ClearInterrupt();
  EXPECT_TRUE(waited.IsBusy()) << waited.message();
  EXPECT_EQ(waited.message(), "canceling statement due to user request");
  EXPECT_EQ(Rows(*db_, "SELECT 1"), "1");
  ASSERT_TRUE(admin_->Exec("SELECT pg_advisory_unlock(4242)", {}, nullptr).ok());
}

// REPEATABLE READ: a transaction reads the state of its first statement,
// whatever another session commits meanwhile; a row that it deletes after
// another session changed it fails as a snapshot conflict.
TEST_F(PgTest, ATransactionReadsOneState) {
  Exec("INSERT INTO CTB VALUES ('A', 'first', '')");
  ASSERT_TRUE(db_->Begin().ok());
  EXPECT_EQ(Rows(*db_, "SELECT COUNT(*) FROM CTB"), "1");
  std::unique_ptr<Engine> other = Open();
  ASSERT_TRUE(other->Exec("INSERT INTO CTB VALUES ('B', 'later', '')", {}, nullptr).ok());
  ASSERT_TRUE(
      other->Exec("UPDATE CTB SET NOMBRE = 'changed' WHERE CTBLLAVE = 'A'", {}, nullptr).ok());
  EXPECT_EQ(Rows(*db_, "SELECT CTBLLAVE, NOMBRE FROM CTB ORDER BY CTBLLAVE"), "A|first");
  Status s = db_->Exec("DELETE FROM CTB WHERE CTBLLAVE = 'A'", {}, nullptr);
  EXPECT_TRUE(s.IsBusy()) << s.message();
  EXPECT_EQ(s.number(), pg::kSnapshotConflict);
  EXPECT_EQ(s.message(), "could not serialize access due to concurrent update");
  EXPECT_TRUE(db_->Rollback().ok());
}

TEST_F(PgTest, AnObserverIsToldOfEachRoundTripWhileAttached) {
  struct Counted : EngineObserver {
    void StatementBegun() override { ++statements; }
    void RoundTrip() override { ++round_trips; }
    int64_t statements = 0;
    int64_t round_trips = 0;
  } seen;
  Status s;
  auto db = OpenPostgres(WithParam(url_, "options=-csearch_path%3D" + schema_), &s, &seen);
  ASSERT_NE(db, nullptr) << s.message();
  EXPECT_GT(seen.round_trips, 0) << "the session's setting up";
  const int64_t opened = seen.round_trips;
  ASSERT_TRUE(db->Exec("UPDATE CPT SET VALOR = 1").ok());
  ASSERT_TRUE(db->AppendRows("CPT", {"CODIGO", "NOMBRE", "VALOR"},
                             {Value::TextValue("Q"), Value::TextValue("q"), Value::RealNumber(1)},
                             1)
                  .ok());
  const int64_t worked = seen.round_trips - opened;
  EXPECT_GE(worked, 2) << "a statement and a COPY";
  EXPECT_EQ(seen.statements, 0);
  db->SetObserver(nullptr);
  ASSERT_TRUE(db->Exec("UPDATE CPT SET VALOR = 2").ok());
  EXPECT_EQ(seen.round_trips - opened, worked);
}

TEST_F(PgTest, SchemaAndSession) {
  EXPECT_EQ(db_->Kind(), "postgresql");
  // Applying the schema again changes nothing and says nothing.
  Status s = db_->ExecScript(SchemaScript("postgresql"));
  EXPECT_TRUE(s.ok()) << s.message();
  size_t count = 0;
  const TableDesc* const* all = AllTables(&count);
  for (size_t t = 0; t < count; ++t) {
    std::vector<std::string> fields;
    for (size_t f = 0; f < all[t]->field_count; ++f) fields.push_back(all[t]->fields[f].column);
    EXPECT_EQ(db_->Columns(all[t]->name), fields) << all[t]->name;
  }
  EXPECT_TRUE(db_->Columns("NOPE").empty());
  EXPECT_EQ(Rows(*db_,
                 "SELECT current_setting('DateStyle'), current_setting('lock_timeout'), "
                 "current_setting('standard_conforming_strings'), "
                 "current_setting('client_encoding'), current_setting('plan_cache_mode')"),
            "ISO, MDY|10s|on|UTF8|force_generic_plan");
  EXPECT_EQ(Rows(*db_,
                 "SELECT indexdef LIKE '%(empleado NULLS FIRST, concepto NULLS FIRST, fecha NULLS "
                 "FIRST, valor NULLS FIRST, horas NULLS FIRST)' FROM pg_indexes "
                 "WHERE schemaname = current_schema() AND tablename = 'acu'"),
            "t");
}

TEST_F(PgTest, ParametersOfEveryKindAndTheRowsThatComeBack) {
  Exec("INSERT INTO CVR (CONCEPTO, VARIABLE, EMPLEADO, VALOR) VALUES (?, 'a?b', ?, ?)",
       {Value::TextValue("PRIM"), Value::TextValue("E1"), Value::Integer(42)});
  Exec("INSERT INTO ACU VALUES (?, ?, ?, ?, ?)",
       {Value::TextValue("E1"), Value::TextValue("SAL"), Value::TextValue("2024-02-29"),
        Value::RealNumber(0.1 + 0.2), Value::Integer(8)});
  Exec("INSERT INTO ACU VALUES (?, ?, ?, ?, ?)",
       {Value::TextValue("E1"), Value::TextValue("SAL"), Value::Null(), Value::RealNumber(-1e15),
        Value::RealNumber(2.5)});
  std::unique_ptr<ResultSet> rows;
  ASSERT_TRUE(db_->Query("SELECT acu.*, empleado AS \"Mixed\" FROM ACU WHERE EMPLEADO = ? "
                         "ORDER BY FECHA NULLS LAST",
                         {Value::TextValue("E1")}, &rows)
                  .ok());
  ASSERT_EQ(rows->ColumnCount(), 6);
  EXPECT_EQ(rows->ColumnName(2), "FECHA");
  EXPECT_EQ(rows->ColumnName(5), "MIXED");
  ASSERT_TRUE(rows->Next());
  EXPECT_EQ(rows->Text(2), "2024-02-29");
  EXPECT_EQ(rows->Real(3), 0.1 + 0.2);
  EXPECT_EQ(rows->Integer(4), 8);
  ASSERT_TRUE(rows->Next());
  EXPECT_TRUE(rows->IsNull(2));
  EXPECT_EQ(rows->Real(3), -1e15);
  EXPECT_EQ(rows->Integer(4), 2);  // a fraction is dropped, as in SQLite
  Found end = rows->Next();
  EXPECT_FALSE(end);
  EXPECT_TRUE(end.status.ok());
  EXPECT_EQ(Rows(*db_, "SELECT VARIABLE, VALOR FROM CVR"), "a?b|42");

  int64_t changed = 0;
  ASSERT_TRUE(db_->Exec("UPDATE ACU SET HORAS = ? WHERE EMPLEADO = ?",
                        {Value::RealNumber(1), Value::TextValue("E1")}, &changed)
                  .ok());
  EXPECT_EQ(changed, 2);
  Status s = db_->Exec("UPDATE ACU SET HORAS = ?", {}, nullptr);
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(s.message(), "the statement takes 1 parameters, 0 given");
}

TEST_F(PgTest, RepeatedTextIsPreparedOnceAndTheCacheStaysBounded) {
  Exec("INSERT INTO CPT VALUES ('A', 'uno', 1), ('B', 'dos', 2), ('C', 'tres', 3)");
  const std::string sql = "SELECT NOMBRE FROM CPT WHERE CODIGO = ?";
  for (auto [code, name] : {std::pair{"B", "dos"}, {"A", "uno"}, {"Z", ""}, {"C", "tres"}}) {
    EXPECT_EQ(Rows(*db_, sql, {Value::TextValue(code)}), name) << code;
  }
  EXPECT_EQ(Rows(*db_,
                 "SELECT count(*) FROM pg_prepared_statements WHERE statement = "
                 "'SELECT NOMBRE FROM CPT WHERE CODIGO = $1'"),
            "1");
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 300; ++i) {
      std::string n = std::to_string(i);
      ASSERT_EQ(Rows(*db_, "SELECT " + n + " + ?", {Value::Integer(round)}),
                std::to_string(i + round));
    }
  }
  std::string prepared = Rows(*db_, "SELECT count(*) FROM pg_prepared_statements");
  EXPECT_LE(std::stoi(prepared), 256) << prepared;

  // A statement prepared by a run that failed is still the one reused.
  ASSERT_TRUE(db_->Begin().ok());
  const std::string insert = "INSERT INTO CPT (CODIGO) VALUES (?)";
  for (const char* code : {"A", "A", "D", "E"})
    db_->Exec(insert, {Value::TextValue(code)}, nullptr);
  ASSERT_TRUE(db_->Commit().ok());
  EXPECT_EQ(Rows(*db_, "SELECT string_agg(CODIGO, '' ORDER BY CODIGO) FROM CPT"), "ABCDE");
  EXPECT_EQ(Rows(*db_,
                 "SELECT count(*) FROM pg_prepared_statements WHERE statement = "
                 "'INSERT INTO CPT (CODIGO) VALUES ($1)'"),
            "1");
}

TEST_F(PgTest, OpenSelectionWhileAppendsAndFetchesRun) {
  Exec("INSERT INTO CTB VALUES ('FIJ', 'Fijo', 'S')");
  Exec(
      "INSERT INTO EMP (EMPLEADO, TP_CONTR) SELECT 'E' || lpad(g::text, 5, '0'), 'FIJ' "
      "FROM generate_series(1, 2500) g");
  for (bool transaction : {true, false}) {
    SCOPED_TRACE(transaction ? "in a transaction" : "without one");
    Exec("DELETE FROM RRU");
    if (transaction) {
      ASSERT_TRUE(db_->Begin().ok());
    }
    ASSERT_TRUE(emp_.Send(transaction ? "SELECT * FROM EMP ORDER BY EMPLEADO"
                                      : "SELECT * FROM EMP ORDER BY EMPLEADO DESC")
                    .ok());
    int n = 0;
    std::string last;
    Found row;
    while ((row = emp_.Next())) {
      ++n;
      ASSERT_TRUE(transaction ? EMP.EMPLEADO.Str() > last
                              : last.empty() || EMP.EMPLEADO.Str() < last);
      last = EMP.EMPLEADO.Str();
      CTB.CTBLLAVE.Set(EMP.TP_CONTR.View());
      ASSERT_TRUE(ctb_.Fetch());
      if (n == 1500) {
        // A rejected statement mid-walk fails alone; the walk goes on.
        EXPECT_FALSE(db_->Exec("INSERT INTO CTB VALUES ('FIJ', 'again', '')", {}, nullptr).ok());
      }
      RRU.LINEA.Set("Empleado " + last);
      ASSERT_TRUE(rru_.Append().ok());
    }
    EXPECT_TRUE(row.status.ok()) << row.status.message();
    EXPECT_EQ(n, 2500);
    EXPECT_EQ(rru_.Records().rows, 2500);
    if (transaction) {
      // The cursor closed with its last batch; an abandoned one closes too.
      const char* open_cursors =
          "SELECT count(*) FROM pg_cursors WHERE name <> '' AND statement NOT LIKE '%pg_cursors%'";
      EXPECT_EQ(Rows(*db_, open_cursors), "0");
      ASSERT_TRUE(emp_.Send("SELECT * FROM EMP WHERE EMPLEADO > 'E0'").ok());
      ASSERT_TRUE(emp_.Next());
      emp_.Close();
      EXPECT_EQ(Rows(*db_, open_cursors), "0");
      ASSERT_TRUE(db_->Commit().ok());
    }
  }
  // Rows cut short by the end of their transaction say so.
  ASSERT_TRUE(db_->Begin().ok());
  std::unique_ptr<ResultSet> rows;
  ASSERT_TRUE(db_->Query("SELECT EMPLEADO FROM EMP WHERE EMPLEADO <> ''", {}, &rows).ok());
  ASSERT_TRUE(db_->Commit().ok());
  int n = 0;
  Found row;
  while ((row = rows->Next())) ++n;
  EXPECT_EQ(n, 1000);
  EXPECT_NE(row.status.message().find("ended with their transaction"), std::string::npos);
}

TEST_F(PgTest, RejectedStatementFailsAloneWithTheServersText) {
  struct Case {
    std::string sql;
    Status::Code code;
    int number;  // as messages print it, the same as on SQLite
    const char* text;
  } cases[] = {
      {"SELECT * FROM NOPE", Status::Code::kOther, 1, "relation \"nope\" does not exist"},
      {"SELEC 1", Status::Code::kOther, 1, "syntax error at or near \"SELEC\""},
      {"INSERT INTO EMP (EMPLEADO) VALUES ('" + std::string(21, 'x') + "')",
       Status::Code::kConstraint, 19, "violates check constraint \"emp_empleado_check\""},
      {"INSERT INTO HSL VALUES ('E1', '2023-02-29', 1)", Status::Code::kData, 20,
       "date/time field value out of range"},
      {"INSERT INTO CTB VALUES ('A', 'first', '')", Status::Code::kConstraint, 19,
       "duplicate key value"},
  };
  Exec("INSERT INTO CTB VALUES ('A', 'first', '')");
  ASSERT_TRUE(db_->Begin().ok());
  int i = 0;
  for (const Case& c : cases) {
    std::unique_ptr<ResultSet> rows;
    Status s = db_->Query(c.sql, {}, &rows);
    EXPECT_FALSE(s.ok()) << c.sql;
    EXPECT_EQ(rows, nullptr);
    EXPECT_EQ(s.code(), c.code) << c.sql;
    EXPECT_EQ(s.number(), c.number) << c.sql;
    EXPECT_NE(s.message().find(c.text), std::string::npos) << s.message();
    EXPECT_EQ(s.message().find('\n'), std::string::npos) << s.message();
    Exec("INSERT INTO CTB VALUES (?, 'after', '')", {Value::TextValue("B" + std::to_string(i++))});
  }
  Status s = db_->Commit();
  ASSERT_TRUE(s.ok()) << s.message();
  EXPECT_EQ(Rows(*db_, "SELECT count(*) FROM CTB"), "6");
}

TEST_F(PgTest, LiteralsBecomeParametersAndReadsShareTheSavepoint) {
  Exec("INSERT INTO CPT VALUES ('A', 'uno', 1), ('B', 'it''s', 2)");
  ASSERT_TRUE(db_->Begin().ok());
  int written = 0;
  for (auto [code, name] : {std::pair{"A", "uno"}, {"B", "it's"}, {"Z", ""}, {"A", "uno"}}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(Rows(*db_, std::string("SELECT NOMBRE FROM CPT WHERE CODIGO = '") + code + "'"),
              name);
    // A write, reads that fail and succeed after it: the write stays.
    Exec("INSERT INTO CTB VALUES ('" + std::to_string(++written) + "', 'x', '')");
    std::unique_ptr<ResultSet> rows;
    for (int i = 0; i < 2; ++i) {
      Status s = db_->Query("SELECT NOPE FROM CPT WHERE CODIGO = 'A'", {}, &rows);
      EXPECT_FALSE(s.ok());
      EXPECT_NE(s.message().find("column \"nope\" does not exist"), std::string::npos)
          << s.message();
      EXPECT_EQ(Rows(*db_, "SELECT count(*) FROM CTB WHERE NOMBRE = 'x'"), std::to_string(written));
    }
  }
  ASSERT_TRUE(db_->Commit().ok());
  EXPECT_EQ(Rows(*db_, "SELECT count(*) FROM CTB"), "4");
  EXPECT_EQ(Rows(*db_,
                 "SELECT count(*) FROM pg_prepared_statements WHERE statement = "
                 "'SELECT NOMBRE FROM CPT WHERE CODIGO = $1'"),
            "1");
}

// Statements sent ahead: the Query() of the same text and parameters gives
// what it gives without (rows and their order), whatever else is sent
// ahead beside it or in between; other parameters are their own statement.
TEST_F(PgTest, AStatementSentAheadAnswersAsAPlainQuery) {
  Exec("INSERT INTO CPT VALUES ('E1', 'b', 2), ('E2', '', 1), ('E3', 'a', 3), ('E4', 'c', 4)");
  const std::string sql = "SELECT * FROM CPT WHERE CODIGO IN (?, ?) ORDER BY NOMBRE";
  auto codes = [](const char* a, const char* b) {
    return std::vector<Value>{Value::TextValue(a), Value::TextValue(b)};
  };
  const std::string e1e2 = Rows(*db_, sql, codes("E1", "E2"));
  const std::string e3 = Rows(*db_, sql, codes("E3", "E9"));
  EXPECT_EQ(e1e2, "E2||1;E1|b|2");
  ASSERT_TRUE(db_->Begin().ok());
  for (int round = 0; round < 3; ++round) {  // unnamed, then prepared
    SCOPED_TRACE(round);
    db_->Prefetch(sql, codes("E1", "E2"));
    db_->Prefetch("SELECT count(*) FROM CPT WHERE VALOR > ?", {Value::Integer(1)});
    db_->Prefetch(sql, codes("E3", "E9"));
    EXPECT_EQ(Rows(*db_, sql, codes("E2", "E1")), "E2||1;E1|b|2");
    EXPECT_EQ(Rows(*db_, sql, codes("E1", "E2")), e1e2);
    EXPECT_EQ(Rows(*db_, sql, codes("E3", "E9")), e3);
    EXPECT_EQ(Rows(*db_, "SELECT count(*) FROM CPT WHERE VALOR > ?", {Value::Integer(1)}), "3");
  }
  ASSERT_TRUE(db_->Commit().ok());
  // Seen once, the text was prepared by the statement sent ahead, once.
  EXPECT_EQ(Rows(*db_,
                 "SELECT count(*) FROM pg_prepared_statements WHERE statement = "
                 "'SELECT count(*) FROM CPT WHERE VALOR > $1'"),
            "1");
}

// An answer sent ahead never outlives its transaction: after Commit() or
// Rollback() the same statement reads the rows as they are then.
TEST_F(PgTest, NothingSentAheadOutlivesItsTransaction) {
  const std::string sql = "SELECT CODIGO FROM CPT WHERE CODIGO IN (?, ?) ORDER BY CODIGO";
  const std::vector<Value> codes = {Value::TextValue("A"), Value::TextValue("B")};
  Exec("INSERT INTO CPT VALUES ('A', 'x', 1)");
  for (bool commit : {true, false}) {
    SCOPED_TRACE(commit);
    ASSERT_TRUE(db_->Begin().ok());
    db_->Prefetch(sql, codes);
    ASSERT_TRUE((commit ? db_->Commit() : db_->Rollback()).ok());
    Exec(commit ? "INSERT INTO CPT VALUES ('B', 'x', 1)" : "DELETE FROM CPT WHERE CODIGO = 'B'");
    ASSERT_TRUE(db_->Begin().ok());
    EXPECT_EQ(Rows(*db_, sql, codes), commit ? "A;B" : "A");
    ASSERT_TRUE(db_->Commit().ok());
  }
}

// A statement sent ahead that the server rejects fails alone: the work of the
// transaction before it stays, the statements after it work, and the Query()
// that asks for it reports what a plain Query() reports, word for word.
TEST_F(PgTest, AStatementSentAheadThatFailsIsReportedByItsQueryAsWithout) {
  const std::vector<Value> one = {Value::Integer(1)};
  const std::vector<std::string> failing = {
      "SELECT * FROM NOPE WHERE K IN (?)",
      "SELECT 10 / (? - 1)",             // fails while it runs
      "SELECT * FROM GONE WHERE K = ?",  // dropped by another session first
      // Read once before: the statement sent ahead prepares it.
      "SELECT K FROM GONE WHERE K = ?",
  };
  const std::string good = "SELECT CODIGO FROM CPT WHERE CODIGO IN (?) ORDER BY CODIGO";
  const std::vector<Value> a = {Value::TextValue("A")};
  int written = 0;
  for (const std::string& sql : failing) {
    SCOPED_TRACE(sql);
    std::unique_ptr<ResultSet> rows;
    if (sql.find("GONE") != std::string::npos) Exec("CREATE TABLE GONE (K TEXT)");
    if (sql.starts_with("SELECT K ")) {
      EXPECT_EQ(Rows(*db_, sql, {Value::TextValue("k")}), "");
    }
    ASSERT_TRUE(db_->Begin().ok());
    Exec("INSERT INTO CPT VALUES (?, 'x', 1)",
         {Value::TextValue(written++ == 0 ? "A" : "B" + std::to_string(written))});
    if (sql.find("GONE") != std::string::npos) {
      Status s = admin_->ExecScript("DROP TABLE " + schema_ + ".GONE");
      ASSERT_TRUE(s.ok()) << s.message();
    }
    // Answers sent ahead before and after the failing one.
    db_->Prefetch(good, a);
    db_->Prefetch(sql, sql.find("GONE") != std::string::npos
                           ? std::vector<Value>{Value::TextValue("k")}
                           : one);
    db_->Prefetch("SELECT count(*) FROM CPT WHERE NOMBRE = ?", {Value::TextValue("x")});
    EXPECT_EQ(Rows(*db_, good, a), "A");
    Status ahead = db_->Query(
        sql,
        sql.find("GONE") != std::string::npos ? std::vector<Value>{Value::TextValue("k")} : one,
        &rows);
    EXPECT_EQ(rows, nullptr);
    EXPECT_EQ(Rows(*db_, "SELECT count(*) FROM CPT WHERE NOMBRE = ?", {Value::TextValue("x")}),
              std::to_string(written));
    ASSERT_TRUE(db_->Commit().ok());
    // The same statement without sending it ahead, in a transaction too.
    ASSERT_TRUE(db_->Begin().ok());
    Status plain = db_->Query(
        sql,
        sql.find("GONE") != std::string::npos ? std::vector<Value>{Value::TextValue("k")} : one,
        &rows);
    ASSERT_TRUE(db_->Rollback().ok());
    EXPECT_FALSE(ahead.ok());
    EXPECT_EQ(ahead.message(), plain.message());
    EXPECT_EQ(ahead.code(), plain.code());
    EXPECT_EQ(ahead.number(), plain.number());
  }
  EXPECT_EQ(Rows(*db_, "SELECT count(*) FROM CPT"), std::to_string(written));
}

// A connection that ends while answers are on their way: the Query() that
// waits for one reports the lost connection, and so does every call after.
TEST_F(PgTest, AConnectionLostWhileAnswersAreOnTheirWayIsReportedByTheQuery) {
  std::unique_ptr<ResultSet> rows;
  ASSERT_TRUE(db_->Query("SELECT pg_backend_pid()", {}, &rows).ok());
  ASSERT_TRUE(rows->Next());
  int64_t pid = rows->Integer(0);
  rows.reset();
  ASSERT_TRUE(db_->Begin().ok());
  const std::string sql = "SELECT CODIGO FROM CPT WHERE CODIGO IN (?)";
  const std::vector<Value> a = {Value::TextValue("A")};
  db_->Prefetch("SELECT pg_sleep(?)", {Value::Integer(3600)});
  db_->Prefetch(sql, a);
  // Waits until the session has ended.
  Status s = admin_->Exec("SELECT pg_terminate_backend(?, 600000)", {Value::Integer(pid)});
  ASSERT_TRUE(s.ok()) << s.message();
  s = db_->Query(sql, a, &rows);
  EXPECT_TRUE(s.IsConnectionLost()) << s.message();
  EXPECT_EQ(s.number(), 10);
  EXPECT_TRUE(db_->Exec("INSERT INTO CPT VALUES ('A', 'lost', 1)", {}, nullptr).IsConnectionLost());
}

// A refused batch of kept rows (one COPY) is sent again one row at a time:
// the rows before the refused one are written, that row is put back with its
// error, and the rows after it go with the next send.
TEST_F(PgTest, KeptRowsOfARefusedBatchGoAgainOneByOne) {
  Exec(
      "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
      "IF NEW.LINEA = 'bad' THEN RAISE EXCEPTION 'line refused'; END IF; "
      "RETURN NEW; END $$");
  Exec("CREATE TRIGGER refuse BEFORE INSERT ON RRU FOR EACH ROW EXECUTE FUNCTION refuse()");
  struct Outcome {
    std::string rows, put_back, error;
    int refusals = 0;
  };
  auto run = [&](Engine* engine) {
    Outcome out;
    Exec("DELETE FROM RRU");
    rru_.Attach(engine);
    EXPECT_TRUE(db_->Begin().ok());
    rru_.KeepAppends(3);
    for (const char* line : {"1", "2", "3", "4", "bad", "6", "7", "8", "9", "10"}) {
      RRU.LINEA.Set(line);
      Status kept = rru_.AppendKept();
      if (!kept.ok()) {
        ++out.refusals;
        out.put_back = RRU.LINEA.Str();
        out.error = kept.message();
      }
    }
    if (!rru_.SendKept().ok()) ++out.refusals;
    rru_.KeepAppends(1);
    EXPECT_TRUE(db_->Commit().ok());
    out.rows = Rows(*db_, "SELECT LINEA FROM RRU ORDER BY ID");
    rru_.Attach(db_.get());
    return out;
  };
  const Outcome out = run(db_.get());
  EXPECT_EQ(out.rows, "1;2;3;4;7;8;9;10");
  EXPECT_EQ(out.put_back, "bad");
  EXPECT_NE(out.error.find("line refused"), std::string::npos) << out.error;
  EXPECT_EQ(out.refusals, 1);
}

// A connection that ends while a COPY waits (its row waits for another
// session's row of the same key): the append reports the lost connection,
// and so does every call after.
TEST_F(PgTest, AConnectionLostWhileACopyWaitsIsReportedByTheAppend) {
  Exec("CREATE TABLE BULK (K BIGINT PRIMARY KEY, S TEXT)");
  std::unique_ptr<ResultSet> rows;
  ASSERT_TRUE(db_->Query("SELECT pg_backend_pid()", {}, &rows).ok());
  ASSERT_TRUE(rows->Next());
  const int64_t pid = rows->Integer(0);
  rows.reset();
  std::unique_ptr<Engine> holder = Open();
  ASSERT_TRUE(holder->Begin().ok());
  ASSERT_TRUE(holder->Exec("INSERT INTO BULK VALUES (2, 'held')", {}, nullptr).ok());
  ASSERT_TRUE(db_->Begin().ok());
  const std::vector<Value> values = {Value::Integer(1), Value::TextValue("one"), Value::Integer(2),
                                     Value::TextValue("two")};
  // The engine is used by this thread alone until it is joined.
  Status appended;
  std::thread append([&] { appended = db_->AppendRows("BULK", {"K", "S"}, values, 2); });
  // Waits until the COPY waits for the other row, then until the session ended.
  std::string waiting;
  while (waiting != "1") {
    waiting = Rows(*admin_,
                   "SELECT count(*) FROM pg_stat_activity WHERE pid = ? AND wait_event_type = "
                   "'Lock'",
                   {Value::Integer(pid)});
  }
  Status s = admin_->Exec("SELECT pg_terminate_backend(?, 600000)", {Value::Integer(pid)});
  append.join();
  ASSERT_TRUE(s.ok()) << s.message();
  EXPECT_TRUE(appended.IsConnectionLost()) << appended.message();
  s = db_->Query("SELECT count(*) FROM CPT WHERE VALOR > ?", {Value::Integer(0)}, &rows);
  EXPECT_TRUE(s.IsConnectionLost()) << s.message();
  EXPECT_TRUE(db_->Exec("INSERT INTO CPT VALUES ('A', 'lost', 1)", {}, nullptr).IsConnectionLost());
  ASSERT_TRUE(holder->Rollback().ok());
  EXPECT_EQ(Rows(*admin_, "SELECT count(*) FROM " + schema_ + ".BULK"), "0");
}

TEST_F(PgTest, RollbackLeavesNothingAndCommitKeepsAll) {
  ASSERT_TRUE(db_->Begin().ok());
  EXPECT_FALSE(db_->Begin().ok());
  RRU.LINEA.Set("x");
  ASSERT_TRUE(rru_.Append().ok());
  Exec("INSERT INTO CTB VALUES ('A', 'a', '')");
  ASSERT_TRUE(db_->Rollback().ok());
  EXPECT_EQ(Rows(*db_, "SELECT (SELECT count(*) FROM RRU) + (SELECT count(*) FROM CTB)"), "0");
  EXPECT_TRUE(db_->Rollback().ok());
  EXPECT_FALSE(db_->Commit().ok());

  ASSERT_TRUE(db_->Begin().ok());
  ASSERT_TRUE(rru_.Append().ok());
  ASSERT_TRUE(db_->Commit().ok());
  auto other = Open();
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(Rows(*other, "SELECT count(*) FROM RRU"), "1");
}

TEST_F(PgTest, TableRoundTripOfEveryFieldKind) {
  std::string enie31;
  for (int i = 0; i < 31; ++i) enie31 += "\xc3\x91";  // 31 two-byte letters
  ASSERT_TRUE(db_->Begin().ok());
  emp_.Clear();
  EMP.EMPLEADO.Set("E1");
  EMP.APELLIDO.Set(enie31);  // cut to 30 letters on the way in
  EMP.NOMBRE.Set("Jos\xc3\xa9  ");
  EMP.ESTADO.Set(" ");
  EMP.F_ANTIGUEDAD = TableDateOf(DayNumber(2024, 2, 29));
  ASSERT_TRUE(emp_.Append().ok());
  EXPECT_EQ(Rows(*db_,
                 "SELECT octet_length(APELLIDO), NOMBRE, '[' || ESTADO || ']', F_ANTIGUEDAD, "
                 "F_ULT_SALAR FROM EMP"),
            "60|Jos\xc3\xa9|[ ]|2024-02-29|NULL");
  EmpRecord written = EMP;
  written.NOMBRE.Set("Jos\xc3\xa9");
  emp_.Clear();
  ASSERT_TRUE(emp_.Send("SELECT * FROM EMP WHERE ESTADO = ' '").ok());
  ASSERT_TRUE(emp_.Next());
  EXPECT_EQ(std::memcmp(&EMP, &written, sizeof EMP), 0);
  EXPECT_FALSE(emp_.Next());
  // A wider value is cut to its field without splitting a letter.
  ASSERT_TRUE(emp_.Send("SELECT 'a' || APELLIDO AS APELLIDO FROM EMP").ok());
  ASSERT_TRUE(emp_.Next());
  EXPECT_EQ(EMP.APELLIDO.View(), "a" + enie31.substr(0, 58));

  HSL.EMPLEADO.Set("E1");
  HSL.F_AUMENTO = TableDateOf(1);  // 0001-01-01
  HSL.SALARIO = 1234567.89;
  ASSERT_TRUE(hsl_.Append().ok());
  HSL.SALARIO = 0;
  ASSERT_TRUE(hsl_.Fetch());
  EXPECT_EQ(HSL.SALARIO, 1234567.89);
  EXPECT_EQ(DayNumberOf(HSL.F_AUMENTO), 1);

  nvn_.Clear();
  NVN.TIPO_NOM.Set("QUI");
  NVN.CLASE_NOM.Set("NOR");
  NVN.SECUENCIA = 3;
  NVN.ENVIO.Set("1");
  NVN.ANO.Set("2024");
  NVN.MES.Set("06");
  NVN.PRD.Set("2");
  NVN.EMPLEADO.Set("E1");
  NVN.CONCEPTO.Set("PRIM");
  NVN.HORAS = 1.25;
  NVN.VALOR = 0.1 + 0.7;
  NVN.FECHA = TableDateOf(DayNumber(2024, 6, 30));
  NVN.COD_1.Set("CC\xc3\xb1");
  NVN.COD_2.Set("C2");
  NVN.COD_PRD.Set("12");
  NVN.F_GRABACION = TableDateOf(DayNumber(2024, 7, 1));
  NVN.COD_3.Set("C3");
  NvnRecord novelty = NVN;
  ASSERT_TRUE(nvn_.Append().ok());
  Status again = nvn_.Append();
  EXPECT_NE(again.message().find("duplicate key value"), std::string::npos);
  EXPECT_TRUE(again.IsConstraint());
  EXPECT_EQ(again.number(), 19);
  NVN.EMPLEADO.Clear();
  NVN.VALOR = 0;
  NVN.FECHA = TableDate();
  ASSERT_TRUE(nvn_.Fetch());
  EXPECT_EQ(std::memcmp(&NVN, &novelty, sizeof NVN), 0);

  RRU.LINEA.Set("una linea");
  ASSERT_TRUE(rru_.Append().ok());
  RRU.LINEA.Clear();
  ASSERT_TRUE(rru_.Append().ok());
  ASSERT_TRUE(db_->Commit().ok());
  ASSERT_TRUE(rru_.Send("SELECT * FROM RRU ORDER BY ID").ok());
  ASSERT_TRUE(rru_.Next());
  EXPECT_EQ(RRU.ID, 1);
  EXPECT_EQ(RRU.LINEA.View(), "una linea" + std::string(1491, ' '));
  ASSERT_TRUE(rru_.Next());
  EXPECT_EQ(RRU.ID, 2);
  EXPECT_EQ(RRU.LINEA.View(), std::string(1500, ' '));
  EXPECT_EQ(rru_.Records().rows, 2);
  EXPECT_EQ(nvn_.Records().rows, 1);
}

TEST_F(PgTest, ServerDownOrWrongPasswordNamesTheServerNotThePassword) {
  const std::string role = "tavlo_clerk_" + std::to_string(getpid());
  Status s = admin_->ExecScript("DROP ROLE IF EXISTS " + role + "; CREATE ROLE " + role +
                                " LOGIN PASSWORD 'right-Pa55'");
  ASSERT_TRUE(s.ok()) << s.message();
  struct Case {
    std::string url;
    std::vector<std::string> named;
    std::vector<std::string> secrets;
  } cases[] = {
      {"postgresql://clerk:s3cr3t-Down@/tavlo_test?host=/tmp/tavlo-no-server-here",
       {"\"tavlo_test\"", "socket /tmp/tavlo-no-server-here", "port 5432"},
       {"s3cr3t-Down"}},
      {"postgres://clerk:p%40ss%3Aw0rd@127.0.0.1:1/payroll?connect_timeout=5",
       {"\"payroll\"", "host 127.0.0.1", "port 1"},
       {"p%40ss%3Aw0rd", "p@ss:w0rd"}},
      {WithParam(WithParam(url_, "user=" + role), "password=wr0ng-Pa55"),
       {"password authentication failed", "\"tavlo_test\"", role},
       {"wr0ng-Pa55"}},
  };
  for (const Case& c : cases) {
    auto db = OpenPostgres(c.url, &s);
    if (db != nullptr && c.named[0] == "password authentication failed") {
      admin_->ExecScript("DROP ROLE " + role);
      GTEST_SKIP() << "this server does not check passwords";
    }
    EXPECT_EQ(db, nullptr) << pg::RedactUrl(c.url);
    EXPECT_FALSE(s.ok());
    EXPECT_TRUE(s.IsCannotOpen());
    EXPECT_EQ(s.number(), 14);
    for (const std::string& n : c.named)
      EXPECT_NE(s.message().find(n), std::string::npos) << s.message();
    for (const std::string& p : c.secrets)
      EXPECT_EQ(s.message().find(p), std::string::npos) << s.message();
    EXPECT_EQ(s.message().find('\n'), std::string::npos) << s.message();
  }
  admin_->ExecScript("DROP ROLE IF EXISTS " + role);
}

// TCP keepalives are on unless the URL sets its own.
TEST_F(PgTest, KeepalivesAreOnUnlessTheUrlSetsThem) {
  struct Case {
    std::string url;
    const char* idle;
  } cases[] = {{url_, "60"}, {WithParam(url_, "keepalives_idle=7"), "7"}};
  for (const Case& c : cases) {
    Status s;
    std::shared_ptr<pg::Connection> conn = pg::Connection::Open(c.url, &s);
    ASSERT_NE(conn, nullptr) << s.message();
    std::string idle;
    PQconninfoOption* options = PQconninfo(conn->conn());
    for (PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
      if (std::string_view(o->keyword) == "keepalives_idle" && o->val != nullptr) idle = o->val;
    }
    PQconninfoFree(options);
    EXPECT_EQ(idle, c.idle) << c.url;
  }
}

}  // namespace
}  // namespace tavlo
