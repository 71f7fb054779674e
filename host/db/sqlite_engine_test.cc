/*
 * Tests the SQLite engine through the Engine interface: statement reuse, result sets,
 * transactions, lock waits, errors and opening. The fixture gives a file database with three CPT
 * rows, so that a test can open a second connection on the same file, to see what was committed or
 * to compete for the lock. Further tests check how result codes map to Status kinds, and a
 * fault-injecting wrapper whose run over a fixed list of operations is written as a pattern of
 * letters.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "host/db/sqlite_status.h"
#include "tavlo/engine.h"
#include "tavlo/interrupt.h"
#include "tests/testing/faulty_engine.h"
#include "tests/testing/testing.h"

namespace tavlo {
namespace {

using testing::NewDatabase;
using testing::QueryRows;
using testing::QueryText;
using testing::TempDir;

// Reads the first column from the current position on, so after one Next() it gives only the rest.
// The loop stops alike at the end of the rows and at a failure; the status of the last Found tells
// the two apart.
std::vector<std::string> Drain(ResultSet& rows) {
  std::vector<std::string> out;
  Found row;
  while ((row = rows.Next())) out.push_back(rows.Text(0));
  EXPECT_TRUE(row.status.ok()) << row.status.message();
  return out;
}

class SqliteEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = NewDatabase(dir_.File("t.db"));
    testing::Exec(*db_,
                  "INSERT INTO CPT (CODIGO, NOMBRE, VALOR) VALUES ('A', 'uno', 1), "
                  "('B', 'dos', 2), ('C', 'tres', 3);");
  }
  // Declared before db_ and so destroyed after it: the engine goes before the directory of its
  // file.
  TempDir dir_;
  std::unique_ptr<Engine> db_;
};

TEST_F(SqliteEngineTest, ReusedStatementTakesNewParametersEachTime) {
  const std::string sql = "SELECT NOMBRE FROM CPT WHERE CODIGO = ?";
  // Z finds nothing and comes between codes that do, so rows or parameters left from an earlier
  // use of the statement would show.
  for (auto [code, name] : {std::pair{"B", "dos"}, {"A", "uno"}, {"Z", ""}, {"C", "tres"}}) {
    std::unique_ptr<ResultSet> rows;
    ASSERT_TRUE(db_->Query(sql, {Value::TextValue(code)}, &rows).ok());
    std::vector<std::string> got = Drain(*rows);
    EXPECT_EQ(got, name[0] ? std::vector<std::string>{name} : std::vector<std::string>{}) << code;
  }
  int64_t changed = 0;
  ASSERT_TRUE(db_->Exec("UPDATE CPT SET VALOR = ? WHERE CODIGO <> ?",
                        {Value::RealNumber(9), Value::TextValue("A")}, &changed)
                  .ok());
  EXPECT_EQ(changed, 2);
  ASSERT_TRUE(db_->Exec("UPDATE CPT SET VALOR = ? WHERE CODIGO <> ?",
                        {Value::RealNumber(7), Value::TextValue("C")}, &changed)
                  .ok());
  // The second update gave 7 to A and B and left C at the 9 of the first. Had the old 'A' stayed
  // bound, A would still be 1 and C would be 7.
  EXPECT_EQ(QueryRows(*db_, "SELECT CODIGO, VALOR FROM CPT ORDER BY CODIGO"),
            (std::vector<std::string>{"A|7.0", "B|7.0", "C|9.0"}));
}

// A run sends lists of marks of many lengths (the employees of a block from
// wherever it is asked for); the statements it keeps for reuse must not grow
// its memory with every new length.
TEST_F(SqliteEngineTest, KeptStatementsStayWithinTheirMemory) {
  // Queries with n marks for n from `from` up to but not including `to`; n = 3 gives IN (?, ?, ?)
  // with A, Z1 and Z2. Only A is in the table, so the count is 1. A failed ASSERT leaves only this
  // lambda, not the test.
  auto many_lengths = [&](int from, int to) {
    for (int n = from; n < to; ++n) {
      std::string sql = "SELECT COUNT(*) FROM CPT WHERE CODIGO IN (?";
      std::vector<Value> params{Value::TextValue("A")};
      for (int k = 1; k < n; ++k) {
        sql += ", ?";
        params.push_back(Value::TextValue("Z" + std::to_string(k)));
      }
      std::unique_ptr<ResultSet> rows;
      ASSERT_TRUE(db_->Query(sql + ")", params, &rows).ok());
      ASSERT_TRUE(rows->Next());
      EXPECT_EQ(rows->Integer(0), 1);
    }
  };
  many_lengths(400, 410);
  sqlite3_int64 before = sqlite3_memory_used();
  many_lengths(410, 530);
  // sqlite3_memory_used() covers SQLite in the whole process. The bound is 3 MiB for 120 new
  // texts, some 26 KB for each if all were kept.
  EXPECT_LT(sqlite3_memory_used() - before, sqlite3_int64{3} << 20);
}

// Statements are kept for reuse, so a second query of the same text must not take over the one
// still in progress: restarting it would lose the place of the outer rows.
TEST_F(SqliteEngineTest, OpenResultSetSurvivesOtherStatementsAndItsOwnText) {
  const std::string sql = "SELECT CODIGO FROM CPT ORDER BY CODIGO";
  std::unique_ptr<ResultSet> outer;
  ASSERT_TRUE(db_->Query(sql, {}, &outer).ok());
  ASSERT_TRUE(outer->Next());
  EXPECT_EQ(outer->Text(0), "A");
  // The same text again while the first is still on its first row.
  std::unique_ptr<ResultSet> inner;
  ASSERT_TRUE(db_->Query(sql, {}, &inner).ok());
  EXPECT_EQ(Drain(*inner), (std::vector<std::string>{"A", "B", "C"}));
  ASSERT_TRUE(db_->Exec("INSERT INTO CTB (CTBLLAVE) VALUES ('X')", {}, nullptr).ok());
  EXPECT_EQ(QueryText(*db_, "SELECT COUNT(*) FROM CTB"), "1");
  EXPECT_EQ(outer->Text(0), "A");
  EXPECT_EQ(Drain(*outer), (std::vector<std::string>{"B", "C"}));
}

// Counts what an engine tells of its work.
struct Counted : EngineObserver {
  void StatementBegun() override { ++statements; }
  void RoundTrip() override { ++round_trips; }
  int64_t statements = 0;
  int64_t round_trips = 0;
};

TEST_F(SqliteEngineTest, AnObserverIsToldOfEachStatementBegunWhileAttached) {
  Counted seen;
  Status st;
  auto db = OpenSqlite(dir_.File("t.db"), false, &st, kSqliteBusyTimeoutMs, &seen);
  ASSERT_NE(db, nullptr) << st.message();
  EXPECT_GT(seen.statements, 0) << "the opening's own reading of the schema";
  seen.statements = 0;
  const std::string sql = "UPDATE CPT SET VALOR = ? WHERE CODIGO = ?";
  ASSERT_TRUE(db->Exec(sql, {Value::RealNumber(1), Value::TextValue("A")}).ok());
  ASSERT_TRUE(db->Exec(sql, {Value::RealNumber(2), Value::TextValue("B")}).ok());
  EXPECT_EQ(QueryText(*db, "SELECT COUNT(*) FROM CPT"), "3");
  EXPECT_EQ(seen.statements, 3) << "a statement prepared once counts at each beginning";
  EXPECT_EQ(seen.round_trips, 0);

  db->SetObserver(nullptr);
  ASSERT_TRUE(db->Exec(sql, {Value::RealNumber(3), Value::TextValue("C")}).ok());
  EXPECT_EQ(seen.statements, 3);

  // Attached later, through a wrapper, to an engine opened without one.
  Counted later;
  // db_ keeps ownership; the wrapper gets a plain pointer. The update goes to db_ itself, so the
  // count of 1 shows that SetObserver() reached the wrapped engine.
  EngineWrapper wrapper(db_.get());
  wrapper.SetObserver(&later);
  ASSERT_TRUE(db_->Exec(sql, {Value::RealNumber(4), Value::TextValue("C")}).ok());
  EXPECT_EQ(later.statements, 1);
  // `later` is gone at the end of this test, before db_, which must not be left telling it of
  // statements.
  db_->SetObserver(nullptr);
}

// The engine counts nothing of its own accord: the environment variable that
// asks the command to count names no file that an engine writes.
TEST_F(SqliteEngineTest, TheEngineReadsNoCountingSettingOfTheEnvironment) {
  const std::string file = dir_.File("count.txt");
  setenv("TAVLO_STATEMENT_COUNT", file.c_str(), 1);
  Status st;
  auto db = OpenSqlite(dir_.File("t.db"), false, &st);
  // Unset before the first ASSERT that could leave the test, so that the variable does not stay
  // set for other tests in the process.
  unsetenv("TAVLO_STATEMENT_COUNT");
  ASSERT_NE(db, nullptr) << st.message();
  ASSERT_TRUE(db->Exec("UPDATE CPT SET VALOR = 5").ok());
  // Closed before the file is looked for, so that something written at closing would be found too.
  db.reset();
  EXPECT_FALSE(std::ifstream(file).good());
}

// The engine goes before the first row is asked for, so the result set itself must keep alive
// whatever it reads from.
TEST_F(SqliteEngineTest, ResultSetOutlivesItsEngine) {
  std::unique_ptr<ResultSet> rows;
  ASSERT_TRUE(db_->Query("SELECT CODIGO FROM CPT ORDER BY CODIGO", {}, &rows).ok());
  db_.reset();
  EXPECT_EQ(Drain(*rows), (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(SqliteEngineTest, RejectedStatementsGiveTheEngineText) {
  struct Case {
    const char* sql;
    const char* text;
    int code;
    Status::Code kind;
  } cases[] = {
      {"SELECT * FROM NOPE", "no such table: NOPE", SQLITE_ERROR, Status::Code::kOther},
      {"SELEC 1", "syntax error", SQLITE_ERROR, Status::Code::kOther},
      {"INSERT INTO CPT (CODIGO) VALUES ('A')", "UNIQUE constraint failed: CPT.CODIGO",
       SQLITE_CONSTRAINT_PRIMARYKEY, Status::Code::kConstraint},
      {"INSERT INTO CPT (CODIGO) VALUES ('ABCDE')", "CHECK constraint failed",
       SQLITE_CONSTRAINT_CHECK, Status::Code::kConstraint},
  };
  for (const Case& c : cases) {
    std::unique_ptr<ResultSet> rows;
    // An INSERT breaks a constraint only when it runs, so Query() has to run the statement and
    // report the failure itself, not leave it to Next().
    Status q = db_->Query(c.sql, {}, &rows);
    EXPECT_FALSE(q.ok()) << c.sql;
    EXPECT_EQ(rows, nullptr) << c.sql;
    EXPECT_NE(q.message().find(c.text), std::string::npos) << c.sql << ": " << q.message();
    EXPECT_EQ(q.number(), c.code) << c.sql;
    EXPECT_EQ(q.code(), c.kind) << c.sql;
    Status e = db_->Exec(c.sql, {}, nullptr);
    EXPECT_EQ(e.message(), q.message());
    EXPECT_EQ(e.number(), q.number());
    EXPECT_EQ(e.code(), q.code());
  }
  // A mark without a parameter is an error, not a NULL; a statement that gives rows is accepted by
  // Exec().
  EXPECT_FALSE(db_->Exec("SELECT ?", {}, nullptr).ok());
  EXPECT_TRUE(db_->Exec("SELECT 1", {}, nullptr).ok());
}

TEST_F(SqliteEngineTest, RollbackUndoesAndCommitKeeps) {
  ASSERT_TRUE(db_->Begin().ok());
  ASSERT_TRUE(db_->Exec("DELETE FROM CPT", {}, nullptr).ok());
  ASSERT_TRUE(db_->Rollback().ok());
  EXPECT_EQ(QueryText(*db_, "SELECT COUNT(*) FROM CPT"), "3");
  ASSERT_TRUE(db_->Begin().ok());
  ASSERT_TRUE(db_->Exec("DELETE FROM CPT WHERE CODIGO = 'A'", {}, nullptr).ok());
  ASSERT_TRUE(db_->Commit().ok());
  Status st;
  auto other = OpenSqlite(dir_.File("t.db"), false, &st);
  ASSERT_NE(other, nullptr) << st.message();
  EXPECT_EQ(QueryText(*other, "SELECT COUNT(*) FROM CPT"), "2");
}

TEST_F(SqliteEngineTest, ColumnsOfATable) {
  std::vector<std::string> hsl = db_->Columns("hsl");
  EXPECT_EQ(hsl, (std::vector<std::string>{"EMPLEADO", "F_AUMENTO", "SALARIO"}));
  EXPECT_TRUE(db_->Columns("NOPE").empty());
}

TEST_F(SqliteEngineTest, SecondWriterWaitsForTheFirst) {
  Status st;
  auto second = OpenSqlite(dir_.File("t.db"), false, &st);
  ASSERT_NE(second, nullptr) << st.message();
  ASSERT_TRUE(db_->Begin().ok());
  ASSERT_TRUE(db_->Exec("DELETE FROM CPT WHERE CODIGO = 'A'", {}, nullptr).ok());
  Status waited;
  auto start = std::chrono::steady_clock::now();
  std::chrono::steady_clock::duration took{};
  std::thread t([&] {
    waited = second->Begin();
    took = std::chrono::steady_clock::now() - start;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(db_->Commit().ok());
  t.join();
  EXPECT_TRUE(waited.ok()) << waited.message();
  // Without a wait Begin() would return almost at once; the first connection holds the lock for
  // about 300 ms, and 250 leaves some slack.
  EXPECT_GE(took, std::chrono::milliseconds(250));
  EXPECT_EQ(QueryText(*second, "SELECT COUNT(*) FROM CPT"), "2");
  EXPECT_TRUE(second->Rollback().ok());
}

TEST_F(SqliteEngineTest, LockedDatabaseFailsAfterTheBusyTimeout) {
  Status st;
  auto second = OpenSqlite(dir_.File("t.db"), false, &st, /*busy_timeout_ms=*/100);
  ASSERT_NE(second, nullptr) << st.message();
  // Nothing is written after this Begin(), so the second connection can fail only because Begin()
  // itself takes the write lock.
  ASSERT_TRUE(db_->Begin().ok());
  auto start = std::chrono::steady_clock::now();
  Status s = second->Begin();
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(s.ok());
  EXPECT_TRUE(s.IsBusy());
  EXPECT_EQ(s.number(), SQLITE_BUSY);
  EXPECT_EQ(s.message(), "database is locked");
  // It waited out the timeout; how much longer depends on the machine's load.
  EXPECT_GE(took, std::chrono::milliseconds(90));
  EXPECT_TRUE(db_->Rollback().ok());
}

// Opening a database that another connection holds whole waits for its lock
// once, the bound, and fails busy; the settings made at the opening wait for
// nothing more.
TEST_F(SqliteEngineTest, OpeningAHeldDatabaseWaitsForItsLockOnce) {
  ASSERT_TRUE(db_->Exec("BEGIN EXCLUSIVE", {}, nullptr).ok());
  // The wait must fall between 2000 and 4000 ms: one wait with up to two seconds to spare passes,
  // two waits do not.
  constexpr int kBoundMs = 2000;
  Status st;
  auto start = std::chrono::steady_clock::now();
  auto second = OpenSqlite(dir_.File("t.db"), false, &st, kBoundMs);
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(second, nullptr);
  EXPECT_TRUE(st.IsBusy()) << st.message();
  EXPECT_GE(took, std::chrono::milliseconds(kBoundMs));
  // Twice the bound would be a second wait.
  EXPECT_LT(took, std::chrono::milliseconds(2 * kBoundMs));
  EXPECT_TRUE(db_->Exec("ROLLBACK", {}, nullptr).ok());
}

// A wait for another connection's lock looks at the signals as it goes: one
// noted ends it long before its bound.
TEST_F(SqliteEngineTest, ASignalEndsTheWaitForALock) {
  Status st;
  // An hour, so that a wait which did not look at signals would be plain to see: the status
  // checked below is the same as after a timeout.
  auto second = OpenSqlite(dir_.File("t.db"), false, &st, /*busy_timeout_ms=*/3'600'000);
  ASSERT_NE(second, nullptr) << st.message();
  ASSERT_TRUE(db_->Begin().ok());
  // Only noted, not raised, and before the wait starts, so one thread is enough.
  NoteInterrupt(SIGTERM);
  Status s = second->Begin();
  // The note belongs to the process, not to a connection; left in place, it would end later waits
  // too.
  ClearInterrupt();
  EXPECT_TRUE(s.IsBusy()) << s.message();
  EXPECT_EQ(s.message(), "database is locked");
  EXPECT_TRUE(db_->Rollback().ok());
}

// Extended codes fall into the kind of their primary code; no code, not even
// SQLITE_OK, makes an error read as ok.
TEST(SqliteStatusTest, EachResultCodeHasItsKind) {
  using Code = Status::Code;
  // An extended code holds its primary code in the low byte: SQLITE_BUSY_SNAPSHOT is 517, and 517
  // & 0xFF is 5, SQLITE_BUSY.
  struct Case {
    int result;
    Code kind;
  } cases[] = {
      {SQLITE_BUSY, Code::kBusy},
      {SQLITE_BUSY_SNAPSHOT, Code::kBusy},
      {SQLITE_LOCKED_SHAREDCACHE, Code::kLocked},
      {SQLITE_CONSTRAINT_NOTNULL, Code::kConstraint},
      {SQLITE_CONSTRAINT_CHECK, Code::kConstraint},
      {SQLITE_MISMATCH, Code::kData},
      {SQLITE_TOOBIG, Code::kData},
      {SQLITE_IOERR_WRITE, Code::kIOError},
      {SQLITE_FULL, Code::kNoSpace},
      {SQLITE_READONLY_DBMOVED, Code::kReadOnly},
      {SQLITE_CORRUPT, Code::kCorrupt},
      {SQLITE_NOTADB, Code::kCorrupt},
      {SQLITE_CANTOPEN_ISDIR, Code::kCannotOpen},
      {SQLITE_AUTH, Code::kNotAllowed},
      {SQLITE_MISUSE, Code::kInvalidUse},
      {SQLITE_RANGE, Code::kInvalidUse},
      {SQLITE_ERROR, Code::kOther},
      {SQLITE_OK, Code::kOther},
      {SQLITE_DONE, Code::kOther},
  };
  for (const Case& c : cases) {
    Status s = SqliteError(c.result, "text");
    EXPECT_FALSE(s.ok()) << c.result;
    EXPECT_EQ(s.code(), c.kind) << c.result;
    EXPECT_EQ(s.number(), c.result);
    EXPECT_EQ(s.message(), "text");
  }
}

TEST(SqliteOpenTest, RefusesWhatIsNoDatabase) {
  TempDir dir;
  Status st;
  EXPECT_EQ(OpenSqlite(dir.File("missing.db"), false, &st), nullptr);
  EXPECT_NE(st.message().find(dir.File("missing.db")), std::string::npos) << st.message();
  EXPECT_FALSE(testing::FileExists(dir.File("missing.db")));
  EXPECT_TRUE(st.IsNotFound());

  // The temporary stream closes at the end of this statement, so the text is in the file before
  // the engine opens it.
  std::ofstream(dir.File("junk.db")) << "this is not a database, only some text in a file\n";
  EXPECT_EQ(OpenEngine(dir.File("junk.db"), false, &st), nullptr);
  EXPECT_NE(st.message().find(dir.File("junk.db")), std::string::npos) << st.message();
  EXPECT_TRUE(st.IsCorrupt()) << st.message();
  EXPECT_EQ(st.number(), SQLITE_NOTADB);

  auto created = OpenEngine(dir.File("new.db"), true, &st);
  ASSERT_NE(created, nullptr) << st.message();
  EXPECT_EQ(created->Kind(), "sqlite");
  EXPECT_NE(OpenSqlite(":memory:", false, &st), nullptr);
}

// Operations: Begin, Exec, Query, Next, Next, Next (end), Commit. Each gives
// '.' when it works, 'x' for the injected fault, 'e' for the end of the rows,
// '-' when there are no rows to ask and 'f' for a commit the engine refused.
std::string FaultPattern(int64_t fail_at, bool persistent, int64_t* ops, bool* fired) {
  auto db = NewDatabase(":memory:");
  // Operations are counted from 1, so a fail_at of 0 injects nothing. The wrapper only borrows db,
  // which is declared first and so outlives it.
  FaultyEngine f(db.get(), fail_at, persistent);
  std::string out;
  out += f.Begin().ok() ? '.' : 'x';
  out += f.Exec("INSERT INTO CPT (CODIGO) VALUES ('A'), ('B')", {}, nullptr).ok() ? '.' : 'x';
  std::unique_ptr<ResultSet> rows;
  Status q = f.Query("SELECT CODIGO FROM CPT", {}, &rows);
  out += q.ok() ? '.' : 'x';
  for (int i = 0; i < 3; ++i) {
    if (rows == nullptr) {
      out += '-';
      continue;
    }
    Found row = rows->Next();
    out += row ? '.' : (row.status.ok() ? 'e' : 'x');
  }
  Status c = f.Commit();
  // The engine refuses the commit when Begin() was the operation that failed: no transaction is
  // open, the INSERT stood by itself, and there is nothing to commit.
  out += c.ok() ? '.' : (c.message() == "injected fault" ? 'x' : 'f');
  *ops = f.operations();
  *fired = f.fired();
  if (!c.ok()) f.Rollback();
  return out;
}

TEST(FaultyEngineTest, FailsTheNthOperationAndWithPersistenceAllAfter) {
  // With fail_at 2, once, the INSERT fails, the table stays empty and the three Next() calls give
  // 'e'. With 5, once, the second Next() fails and so does the third: a result set that failed
  // stays failed.
  struct Case {
    int64_t fail_at;
    bool persistent;
    const char* pattern;
  } cases[] = {
      {0, false, ".....e."}, {1, false, "x....ef"}, {2, false, ".x.eee."},
      {3, false, "..x---."}, {5, false, "....xx."}, {7, false, ".....ex"},
      {2, true, ".xx---x"},  {5, true, "....xxx"},  {99, true, ".....e."},
  };
  for (const Case& c : cases) {
    int64_t ops = 0;
    bool fired = false;
    EXPECT_EQ(FaultPattern(c.fail_at, c.persistent, &ops, &fired), c.pattern)
        << c.fail_at << " " << c.persistent;
    EXPECT_EQ(fired, std::string(c.pattern).find('x') != std::string::npos) << c.fail_at;
  }
}

}  // namespace
}  // namespace tavlo
