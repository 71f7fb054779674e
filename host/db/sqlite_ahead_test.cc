// The SQLite engine's statements sent ahead: what a Query() gives after its
// statement was sent ahead is what it gives without, whatever happens in
// between.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tavlo/engine.h"
#include "tests/testing/testing.h"

namespace tavlo {
namespace {

using testing::TempDir;

// Every cell of every row as each accessor reads it, so that two result sets
// can be told apart by any difference a caller could see; `after`, when
// given, is called after each row with the count of rows read.
std::vector<std::string> Cells(ResultSet& rows, const std::function<void(int)>& after = nullptr) {
  std::vector<std::string> out;
  std::string names;
  for (int i = 0; i < rows.ColumnCount(); ++i) names += rows.ColumnName(i) + "|";
  out.push_back(names);
  int read = 0;
  while (rows.Next()) {
    std::string row;
    for (int i = 0; i < rows.ColumnCount(); ++i) {
      char number[64];
      std::snprintf(number, sizeof number, "%.17g", rows.Real(i));
      // The kind first: reading a number's text must not change it.
      Value::Kind kind = rows.StoredKind(i);
      row += std::to_string(static_cast<int>(kind)) + (rows.IsNull(i) ? "n" : "v") + ":" +
             rows.Text(i) + ":" + number + ":" + std::to_string(rows.Integer(i)) + "|";
    }
    out.push_back(row);
    if (after) after(++read);
  }
  out.push_back(rows.status().ok() ? "ok" : "error " + rows.status().message());
  return out;
}

std::vector<std::string> Cells(Engine& db, const std::string& sql,
                               const std::vector<Value>& params = {}) {
  std::unique_ptr<ResultSet> rows;
  Status s = db.Query(sql, params, &rows);
  if (!s.ok()) return {"failed " + s.message()};
  return Cells(*rows);
}

// The threads of this process.
int Threads() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

// A file system that fails every read of a database file made by any thread
// but `reader`'s while `failing` is set: a disk that goes bad under the
// statements sent ahead alone; every read by any thread while `failing_reads`
// is, and every write while `failing_writes` is.
struct FailingDisk {
  static inline sqlite3_vfs* real = nullptr;
  static inline sqlite3_vfs vfs{};
  static inline std::atomic<bool> failing{false};
  static inline std::atomic<bool> failing_writes{false};
  static inline std::atomic<bool> failing_reads{false};
  static inline std::atomic<int> failed_reads{0};
  static inline std::thread::id reader;

  struct File {
    sqlite3_file base;
    sqlite3_file* real;
  };
  static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

  static int Read(sqlite3_file* f, void* buf, int n, sqlite3_int64 at) {
    if (failing_reads || (failing && std::this_thread::get_id() != reader)) {
      ++failed_reads;
      return SQLITE_IOERR_READ;
    }
    return Real(f)->pMethods->xRead(Real(f), buf, n, at);
  }
  static int Close(sqlite3_file* f) {
    int rc = Real(f)->pMethods->xClose(Real(f));
    sqlite3_free(Real(f));
    return rc;
  }
  static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
    static const sqlite3_io_methods methods = {
        1,
        Close,
        Read,
        [](sqlite3_file* f, const void* b, int n, sqlite3_int64 at) {
          if (failing_writes) return SQLITE_IOERR_WRITE;
          return Real(f)->pMethods->xWrite(Real(f), b, n, at);
        },
        [](sqlite3_file* f, sqlite3_int64 size) {
          return Real(f)->pMethods->xTruncate(Real(f), size);
        },
        [](sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); },
        [](sqlite3_file* f, sqlite3_int64* size) {
          return Real(f)->pMethods->xFileSize(Real(f), size);
        },
        [](sqlite3_file* f, int lock) { return Real(f)->pMethods->xLock(Real(f), lock); },
        [](sqlite3_file* f, int lock) { return Real(f)->pMethods->xUnlock(Real(f), lock); },
        [](sqlite3_file* f, int* out) {
          return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
        },
        [](sqlite3_file* f, int op, void* arg) {
          return Real(f)->pMethods->xFileControl(Real(f), op, arg);
        },
        [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); },
        [](sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); },
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    File* file = reinterpret_cast<File*>(f);
    file->base.pMethods = nullptr;
    file->real = static_cast<sqlite3_file*>(sqlite3_malloc(real->szOsFile));
    int rc = real->xOpen(real, name, file->real, flags, out);
    if (rc != SQLITE_OK || file->real->pMethods == nullptr) {
      sqlite3_free(file->real);
      return rc;
    }
    file->base.pMethods = &methods;
    return rc;
  }

  // Makes it the default file system until the object goes.
  struct Installed {
    Installed() {
      real = sqlite3_vfs_find(nullptr);
      vfs = *real;
      vfs.zName = "failing";
      vfs.szOsFile = sizeof(File);
      vfs.xOpen = Open;
      vfs.pAppData = nullptr;
      sqlite3_vfs_register(&vfs, 1);
      reader = std::this_thread::get_id();
      failed_reads = 0;
    }
    ~Installed() {
      failing = false;
      failing_writes = false;
      failing_reads = false;
      sqlite3_vfs_unregister(&vfs);
      sqlite3_vfs_register(real, 1);
    }
  };
};

class SqliteAheadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = Open();
    ASSERT_TRUE(db_->ExecScript("CREATE TABLE T (K INTEGER PRIMARY KEY, A, B REAL, C TEXT);"
                                "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n "
                                "WHERE x < 3000) INSERT INTO T SELECT x, x * 3, x / 7.0, 'c' || x "
                                "FROM n;")
                    .ok());
  }
  std::unique_ptr<Engine> Open() {
    Status st;
    auto db = OpenSqlite(file_, true, &st);
    EXPECT_NE(db, nullptr) << st.message();
    return db;
  }
  // After a failure that rolled the run's transaction back: a later write
  // and the commit fail, and once the run rolls back none of its rows (C =
  // 'run') is in T.
  void ExpectTheRunStoppedAndKeptNothing() {
    EXPECT_FALSE(db_->Exec("INSERT INTO T VALUES (-2, 0, 0, 'run')", {}, nullptr).ok());
    EXPECT_FALSE(db_->Commit().ok());
    db_->Rollback();
    db_.reset();
    db_ = Open();
    EXPECT_EQ(testing::QueryText(*db_, "SELECT count(*) FROM T WHERE C = 'run'"), "0");
  }

  TempDir dir_;
  std::string file_ = dir_.File("t.db");
  std::unique_ptr<Engine> db_;
  std::vector<std::string> plain_;
};

// Each value keeps its stored type and reads as SQLite's own conversions read
// it: texts that are partly numbers, reals written as SQLite writes them,
// large integers, blobs, NULLs.
TEST_F(SqliteAheadTest, RowsSentAheadReadAsTheStatementsOwn) {
  ASSERT_TRUE(db_->ExecScript("CREATE TABLE V (A, B REAL);"
                              "INSERT INTO V VALUES (7, 7.0), (0.1, 1e20), (-0.5, 1.5e-7), "
                              "(9223372036854775807, -9223372036854775808), ('12abc', ' 3.5 '), "
                              "('1e3', ''), (x'414243', NULL), (NULL, 1e300), ('0x10', '-'), "
                              "(123456789.123456789, 2.5e15), ('9999999999999999999', 'NaN');")
                  .ok());
  const std::string sql = "SELECT A, B, A + 0 AS S, upper(A) AS U FROM V WHERE rowid > ?";
  const std::vector<Value> params{Value::Integer(0)};
  std::vector<std::string> plain = Cells(*db_, sql, params);
  ASSERT_EQ(plain.size(), 13u);
  ASSERT_TRUE(db_->Begin().ok());
  db_->Prefetch(sql, params);
  EXPECT_EQ(Cells(*db_, sql, params), plain);
  // Sent ahead, then read again in another transaction.
  db_->Prefetch(sql, params);
  ASSERT_TRUE(db_->Commit().ok());
  EXPECT_EQ(Cells(*db_, sql, params), plain);
}

// The statement sent ahead runs on the run's own connection: it sees the
// rows the run wrote and has not committed, and an answer goes with the
// transaction it was read in.
TEST_F(SqliteAheadTest, RowsSentAheadAreTheTransactionsOwn) {
  const std::string sql = "SELECT count(*), sum(A), max(C) FROM T WHERE K > ?";
  const std::vector<Value> params{Value::Integer(10)};
  // The same statement, written so that it is not the one sent ahead.
  const std::string other = " " + sql;
  ASSERT_TRUE(db_->Begin().ok());
  ASSERT_TRUE(db_->Exec("INSERT INTO T VALUES (5000, 1, 1, 'z')", {}, nullptr).ok());
  db_->Prefetch(sql, params);
  std::vector<std::string> written = Cells(*db_, other, params);
  EXPECT_EQ(written[1].substr(0, 9), "1v:2991:2");
  EXPECT_EQ(Cells(*db_, sql, params), written);
  db_->Prefetch(sql, params);
  ASSERT_TRUE(db_->Rollback().ok());
  std::vector<std::string> undone = Cells(*db_, other, params);
  EXPECT_EQ(undone[1].substr(0, 9), "1v:2990:2");
  EXPECT_EQ(Cells(*db_, sql, params), undone);
}

// A statement sent ahead that fails, or whose table is gone when it is asked
// for, fails as it fails without being sent ahead, with the same text and
// code; the transaction goes on.
TEST_F(SqliteAheadTest, AStatementSentAheadFailsAsItFailsWithout) {
  struct Case {
    const char* sql;
    const char* between;  // run between the Prefetch() and the Query()
  } cases[] = {
      {"SELECT abs(-9223372036854775807 - K) FROM T WHERE K = 1", nullptr},
      {"SELECT K FROM T WHERE K = 1 UNION ALL SELECT abs(-9223372036854775807 - K) FROM T",
       nullptr},
      {"SELECT A FROM T WHERE K < 10", "DROP TABLE T"},
      {"SELECT A FROM T WHERE K < 10", "ALTER TABLE T RENAME TO T2"},
  };
  for (const Case& c : cases) {
    for (bool ahead : {false, true}) {
      db_.reset();
      std::remove(file_.c_str());
      SetUp();
      ASSERT_TRUE(db_->Begin().ok());
      if (ahead) db_->Prefetch(c.sql, {});
      if (c.between != nullptr) {
        ASSERT_TRUE(db_->Exec(c.between, {}, nullptr).ok());
      }
      std::vector<std::string> got = Cells(*db_, c.sql);
      std::unique_ptr<ResultSet> rows;
      Status s = db_->Query(c.sql, {}, &rows);
      got.push_back(s.message() + " " + std::to_string(s.number()));
      rows.reset();
      if (!ahead) {
        plain_ = got;
        continue;
      }
      EXPECT_EQ(got, plain_) << c.sql;
      EXPECT_TRUE(db_->Exec("CREATE TABLE AFTER (X)", {}, nullptr).ok()) << c.sql;
      EXPECT_TRUE(db_->Commit().ok()) << c.sql;
    }
  }
  EXPECT_EQ(plain_.back(), "no such table: T 1");
}

// While the other thread steps a long statement, the caller's own statements,
// reads and writes, and the rows of a result set it holds open are right; the
// long statement's rows then are too.
TEST_F(SqliteAheadTest, TheCallersStatementsAreRightWhileAStatementIsSentAhead) {
  const std::string all = "SELECT K, A, B, C FROM T WHERE K >= ? AND K < ? ORDER BY C";
  const std::vector<Value> from{Value::Integer(1), Value::Integer(10000)};
  std::vector<std::string> expected = Cells(*db_, all, from);
  ASSERT_EQ(expected.size(), 3002u);
  ASSERT_TRUE(db_->Begin().ok());
  std::unique_ptr<ResultSet> open;
  ASSERT_TRUE(db_->Query("SELECT K, C FROM T ORDER BY K DESC", {}, &open).ok());
  db_->Prefetch(all, from);
  for (int k = 1; k <= 200; ++k) {
    ASSERT_TRUE(open->Next());
    EXPECT_EQ(open->Integer(0), 3001 - k);
    EXPECT_EQ(open->Text(1), "c" + std::to_string(3001 - k));
    ASSERT_TRUE(
        db_->AppendRows("T", {"K", "A", "B", "C"},
                        {Value::Integer(10000 + 2 * k), Value::Integer(k), Value::RealNumber(0.5),
                         Value::TextValue("n"), Value::Integer(10001 + 2 * k), Value::Integer(k),
                         Value::RealNumber(0.5), Value::TextValue("n")},
                        2)
            .ok());
    EXPECT_EQ(testing::QueryText(*db_, "SELECT count(*) FROM T WHERE C = 'n'"),
              std::to_string(2 * k));
  }
  // The rows appended are past the ones it reads.
  std::unique_ptr<ResultSet> rows;
  ASSERT_TRUE(db_->Query(all, from, &rows).ok());
  EXPECT_EQ(Cells(*rows), expected);
  EXPECT_EQ(Cells(*db_, all, from), expected);
  open.reset();
  ASSERT_TRUE(db_->Commit().ok());
}

// The answer is the statement sent ahead: it is begun once, and the
// statements the engine counts are those without it.
TEST_F(SqliteAheadTest, TheStatementSentAheadIsBegunOnceAndCounted) {
  db_.reset();
  const std::string count_file = dir_.File("count");
  setenv("TAVLO_STATEMENT_COUNT", count_file.c_str(), 1);
  db_ = Open();
  unsetenv("TAVLO_STATEMENT_COUNT");
  const std::string sql = "SELECT C FROM T WHERE K IN (?, ?) ORDER BY K";
  ASSERT_TRUE(db_->Begin().ok());
  db_->Prefetch(sql, {Value::Integer(3), Value::Integer(4)});
  EXPECT_EQ(Cells(*db_, sql, {Value::Integer(3), Value::Integer(4)}),
            (std::vector<std::string>{"C|", "3v:c3:0:0|", "3v:c4:0:0|", "ok"}));
  ASSERT_TRUE(db_->Commit().ok());
  db_.reset();
  std::ifstream in(count_file);
  long long begun = 0;
  in >> begun;
  // The open's own statement, BEGIN, the one sent ahead, COMMIT.
  EXPECT_EQ(begun, 4);
}

// Only a transaction that Begin() began, on a database file, sends a SELECT
// ahead; commit, rollback and closing the engine end what is in flight, and
// the thread goes with the engine.
TEST_F(SqliteAheadTest, OnlyTheRunsTransactionOnAFileSendsAhead) {
  const std::string sql = "SELECT * FROM T ORDER BY C";
  const int before = Threads();
  db_->Prefetch(sql, {});
  ASSERT_TRUE(db_->Exec("BEGIN", {}, nullptr).ok());
  db_->Prefetch(sql, {});
  ASSERT_TRUE(db_->Exec("COMMIT", {}, nullptr).ok());
  ASSERT_TRUE(db_->Begin().ok());
  db_->Prefetch("UPDATE T SET A = 0", {});
  db_->Prefetch("PRAGMA table_info(T)", {});
  EXPECT_EQ(Threads(), before);
  EXPECT_EQ(testing::QueryText(*db_, "SELECT count(*) FROM T WHERE A = 0"), "0");
  ASSERT_TRUE(db_->Rollback().ok());

  Status st;
  auto memory = OpenSqlite(":memory:", false, &st);
  ASSERT_NE(memory, nullptr);
  ASSERT_TRUE(memory->Begin().ok());
  memory->Prefetch("SELECT 1", {});
  EXPECT_EQ(Threads(), before);
  memory.reset();

  for (int end = 0; end < 3; ++end) {
    ASSERT_TRUE(db_->Begin().ok());
    db_->Prefetch(sql, {});
    db_->Prefetch("SELECT count(*) FROM T WHERE A > ?", {Value::Integer(3)});
    EXPECT_EQ(Threads(), before + 1);
    if (end == 0) {
      ASSERT_TRUE(db_->Exec("DELETE FROM T WHERE K > 10", {}, nullptr).ok());
      ASSERT_TRUE(db_->Commit().ok());
      EXPECT_EQ(testing::QueryText(*db_, "SELECT count(*) FROM T WHERE A > 3"), "9");
    } else if (end == 1) {
      ASSERT_TRUE(db_->Exec("DELETE FROM T WHERE K > 5", {}, nullptr).ok());
      ASSERT_TRUE(db_->Rollback().ok());
      EXPECT_EQ(testing::QueryText(*db_, "SELECT count(*) FROM T WHERE A > 3"), "9");
    } else {
      db_.reset();
    }
  }
  db_ = Open();
  EXPECT_EQ(testing::QueryText(*db_, "SELECT count(*) FROM T"), "10");
}

// A statement sent ahead that meets a bad disk rolls the run's transaction
// back, as SQLite does for any read that fails so: the run's later
// statements then fail with its error instead of writing outside the
// transaction, until the run rolls back; nothing of the run is kept.
TEST_F(SqliteAheadTest, AReadSentAheadThatEndsTheTransactionStopsTheRun) {
  db_.reset();
  FailingDisk::Installed disk;
  db_ = Open();
  ASSERT_TRUE(db_->Begin().ok());
  ASSERT_TRUE(db_->Exec("INSERT INTO T VALUES (-1, 0, 0, 'run')", {}, nullptr).ok());
  FailingDisk::failing = true;
  db_->Prefetch("SELECT * FROM T WHERE K > ? ORDER BY C", {Value::Integer(0)});
  Status s;
  for (int k = 0; k < 100000 && s.ok(); ++k) {
    s = db_->Exec("UPDATE T SET A = A + 1 WHERE K = -1", {}, nullptr);
  }
  EXPECT_EQ(s.message(), "disk I/O error");
  EXPECT_EQ(s.number(), SQLITE_IOERR_READ);
  FailingDisk::failing = false;
  ExpectTheRunStoppedAndKeptNothing();
}

// The caller's own read that meets a bad disk ends the run's transaction as
// one sent ahead does: SQLite rolled it back, so the run's later statements
// fail with the read's error instead of going in outside it, whether the read
// fails at its first row or at a later one.
TEST_F(SqliteAheadTest, AReadOfTheCallersThatEndsTheTransactionStopsTheRun) {
  for (int read : {0, 1}) {
    SCOPED_TRACE(read);
    db_.reset();
    FailingDisk::Installed disk;
    db_ = Open();
    ASSERT_TRUE(db_->Begin().ok());
    ASSERT_TRUE(db_->Exec("INSERT INTO T VALUES (-1, 0, 0, 'run')", {}, nullptr).ok());
    std::unique_ptr<ResultSet> rows;
    Status s;
    if (read == 0) {
      FailingDisk::failing_reads = true;
      s = db_->Query("SELECT max(C) FROM T", {}, &rows);
    } else {
      ASSERT_TRUE(db_->Query("SELECT K FROM T ORDER BY K", {}, &rows).ok());
      FailingDisk::failing_reads = true;
      while (rows->Next()) {
      }
      s = rows->status();
    }
    FailingDisk::failing_reads = false;
    EXPECT_EQ(s.number(), SQLITE_IOERR_READ) << s.message();
    rows.reset();
    ExpectTheRunStoppedAndKeptNothing();
  }
}

// Rows of T, K from `from` on: `count` of them, one of them K = `clash`
// when it is not 0 (a key T holds already).
std::vector<Value> RowsOfT(int64_t from, int count, int64_t clash = 0) {
  std::vector<Value> values;
  for (int k = 0; k < count; ++k) {
    int64_t key = clash != 0 && k == count / 2 ? clash : from + k;
    values.push_back(Value::Integer(key));
    values.push_back(Value::Integer(k));
    values.push_back(Value::RealNumber(k / 4.0));
    values.push_back(Value::TextValue("r" + std::to_string(k)));
  }
  return values;
}

// A write that meets an I/O error rolls the whole transaction back, as SQLite
// does: the run's later statements then fail with its error instead of
// writing outside the transaction, and nothing of the run is kept; for one
// row (a statement of its own) and for a batch alike.
TEST_F(SqliteAheadTest, AWriteThatEndsTheTransactionStopsTheRun) {
  const std::vector<std::string> columns{"K", "A", "B", "C"};
  for (int rows : {1, 300}) {
    SCOPED_TRACE(rows);
    db_.reset();
    FailingDisk::Installed disk;
    db_ = Open();
    // A small cache spills to the file within a few rows.
    ASSERT_TRUE(db_->Exec("PRAGMA cache_size = 2", {}, nullptr).ok());
    ASSERT_TRUE(db_->Begin().ok());
    ASSERT_TRUE(db_->Exec("INSERT INTO T VALUES (-1, 0, 0, 'run')", {}, nullptr).ok());
    FailingDisk::failing_writes = true;
    Status s;
    for (int k = 0; k < 10000 && s.ok(); ++k) {
      s = db_->AppendRows("T", columns, RowsOfT(10000 + k * rows, rows), rows);
    }
    FailingDisk::failing_writes = false;
    EXPECT_EQ(s.number(), SQLITE_IOERR_WRITE) << s.message();
    EXPECT_FALSE(db_->Exec("INSERT INTO T VALUES (-2, 0, 0, 'run')", {}, nullptr).ok());
    EXPECT_FALSE(db_->AppendRows("T", columns, RowsOfT(-100, 2), 2).ok());
    EXPECT_FALSE(db_->Commit().ok());
    db_->Rollback();
    db_.reset();
    db_ = Open();
    EXPECT_EQ(testing::QueryText(*db_, "SELECT count(*) FROM T WHERE K < 0 OR K >= 10000"), "0");
  }
}

// Rows sent ahead go in as AppendRows() puts them: a statement after them
// sees them before their outcome is asked for; a refused batch reports what
// AppendRows() reports, leaves none of its rows and the transaction going on.
TEST_F(SqliteAheadTest, RowsSentAheadGoInAsAppendRowsPutsThem) {
  const std::vector<std::string> columns{"K", "A", "B", "C"};
  struct Case {
    const char* what;
    std::vector<Value> values;
    int rows;
  } cases[] = {
      {"taken", RowsOfT(5000, 700), 700},
      {"a key twice", RowsOfT(5000, 700, 1), 700},
      {"a text for the key",
       {Value::Integer(6000), Value::Integer(1), Value::Null(), Value::Null(),
        Value::TextValue("x"), Value::Integer(1), Value::Null(), Value::Null()},
       2},
  };
  for (const Case& c : cases) {
    std::vector<std::string> plain;
    for (bool ahead : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (ahead ? " ahead" : ""));
      db_.reset();
      std::remove(file_.c_str());
      SetUp();
      ASSERT_TRUE(db_->Begin().ok());
      ASSERT_TRUE(db_->Exec("INSERT INTO T VALUES (4000, 0, 0, 'before')", {}, nullptr).ok());
      Status s;
      std::string seen;
      if (ahead) {
        uint64_t ticket = 0;
        ASSERT_TRUE(db_->AppendRowsAhead("T", columns, c.values, c.rows, &ticket).ok());
        ASSERT_NE(ticket, 0u);
        seen = testing::QueryText(*db_, "SELECT count(*) FROM T");
        s = db_->RowsOutcome(ticket);
        EXPECT_EQ(db_->RowsOutcome(ticket).message(), "no rows are on their way");
      } else {
        s = db_->AppendRows("T", columns, c.values, c.rows);
        seen = testing::QueryText(*db_, "SELECT count(*) FROM T");
      }
      ASSERT_TRUE(db_->Exec("INSERT INTO T VALUES (4001, 0, 0, 'after')", {}, nullptr).ok());
      ASSERT_TRUE(db_->Commit().ok());
      std::vector<std::string> got{s.message(), std::to_string(s.number()), seen,
                                   testing::QueryText(*db_, "SELECT count(*) FROM T")};
      if (!ahead) plain = got;
      EXPECT_EQ(got, plain);
    }
  }
}

// A refusal nobody asked for is not committed without its rows; rows on
// their way when the engine goes are not committed at all.
TEST_F(SqliteAheadTest, RowsSentAheadAreNeverCommittedHalfDone) {
  const std::vector<std::string> columns{"K", "A", "B", "C"};
  uint64_t ticket = 0;
  ASSERT_TRUE(db_->Begin().ok());
  ASSERT_TRUE(db_->AppendRowsAhead("T", columns, RowsOfT(5000, 300, 7), 300, &ticket).ok());
  ASSERT_NE(ticket, 0u);
  Status s = db_->Commit();
  EXPECT_EQ(s.message(), "UNIQUE constraint failed: T.K");
  ASSERT_TRUE(db_->Rollback().ok());
  EXPECT_EQ(testing::QueryText(*db_, "SELECT count(*) FROM T"), "3000");

  ASSERT_TRUE(db_->Begin().ok());
  ASSERT_TRUE(db_->AppendRowsAhead("T", columns, RowsOfT(5000, 3000), 3000, &ticket).ok());
  db_.reset();
  db_ = Open();
  EXPECT_EQ(testing::QueryText(*db_, "SELECT count(*) FROM T"), "3000");

  // Outside a transaction the rows go in at once.
  ASSERT_TRUE(db_->AppendRowsAhead("T", columns, RowsOfT(5000, 3), 3, &ticket).ok());
  EXPECT_EQ(ticket, 0u);
  EXPECT_EQ(testing::QueryText(*db_, "SELECT count(*) FROM T"), "3003");
}

// A result set whose next rows the other thread steps while the caller reads
// the ones before gives what it gives without: the same rows, cells and end,
// whether the caller asks for fewer rows than are left or more, writes
// meanwhile, or ends the steps half-way (a savepoint, a commit).
TEST_F(SqliteAheadTest, RowsSteppedAheadReadAsTheStatementsOwn) {
  ASSERT_TRUE(db_->ExecScript("CREATE TABLE U (X);"
                              "UPDATE T SET A = '12abc' WHERE K % 10 = 0;"
                              "UPDATE T SET B = NULL WHERE K % 10 = 1;")
                  .ok());
  struct Case {
    const char* what;
    int every;  // rows read between two hints
    size_t rows;
    const char* between;  // run after each hint, when not null
  } cases[] = {
      {"blocks", 500, 500, nullptr},
      {"more than is left", 2900, 1000, nullptr},
      {"fewer than are read", 7, 3, nullptr},
      {"a write between", 100, 100, "INSERT INTO U VALUES (1)"},
      {"a savepoint between", 300, 300, "SAVEPOINT s; RELEASE s"},
      {"a commit between", 1000, 1000, "COMMIT; BEGIN"},
  };
  const int before = Threads();
  for (const char* sql : {"SELECT K, A, B, C, A + 0.5 AS D FROM T ORDER BY K",
                          "SELECT C, B, A FROM T WHERE K > 3 ORDER BY C DESC"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " " + sql);
      std::vector<std::string> plain;
      for (bool ahead : {false, true}) {
        ASSERT_TRUE(db_->Begin().ok());
        std::unique_ptr<ResultSet> rows;
        ASSERT_TRUE(db_->Query(sql, {}, &rows).ok());
        std::vector<std::string> current;  // the current row, read again after the hint
        std::vector<std::string> got = Cells(*rows, [&](int read) {
          if (read % c.every != 0) return;
          if (ahead) rows->ReadAhead(c.rows);
          if (c.between != nullptr) {
            ASSERT_TRUE(db_->ExecScript(c.between).ok());
          }
          current.push_back(rows->Text(0) + "|" + rows->Text(1) + "|" +
                            std::to_string(rows->Real(2)));
        });
        got.insert(got.end(), current.begin(), current.end());
        rows.reset();
        db_->Rollback();
        if (!ahead) {
          plain = got;
          ASSERT_GT(plain.size(), 2000u);
          continue;
        }
        EXPECT_EQ(got, plain);
        EXPECT_EQ(Threads(), before + 1);
      }
    }
  }
  EXPECT_EQ(testing::QueryText(*db_, "SELECT count(*) FROM U"), "0");
}

// Rows being stepped ahead when their result set goes, or when the engine
// goes, leave nothing behind: the statement goes back, the transaction
// commits, the thread goes with the engine; a result set kept after its
// engine steps its own rows.
TEST_F(SqliteAheadTest, RowsSteppedAheadOutliveNeitherTheirReaderNorTheEngine) {
  const std::string sql = "SELECT K, C FROM T ORDER BY C";
  std::vector<std::string> plain = Cells(*db_, sql);
  const int before = Threads();
  for (int read : {0, 1, 100}) {
    SCOPED_TRACE(read);
    ASSERT_TRUE(db_->Begin().ok());
    std::unique_ptr<ResultSet> rows;
    ASSERT_TRUE(db_->Query(sql, {}, &rows).ok());
    for (int k = 0; k < read; ++k) ASSERT_TRUE(rows->Next());
    rows->ReadAhead(1000);
    rows.reset();
    ASSERT_TRUE(
        db_->Exec("INSERT INTO T VALUES (?, 0, 0, 'kept')", {Value::Integer(-1 - read)}, nullptr)
            .ok());
    ASSERT_TRUE(db_->Commit().ok());
  }
  EXPECT_EQ(testing::QueryText(*db_, "SELECT count(*) FROM T WHERE C = 'kept'"), "3");
  ASSERT_TRUE(db_->Exec("DELETE FROM T WHERE C = 'kept'", {}, nullptr).ok());

  ASSERT_TRUE(db_->Begin().ok());
  std::unique_ptr<ResultSet> rows;
  ASSERT_TRUE(db_->Query(sql, {}, &rows).ok());
  std::vector<std::string> got = Cells(*rows, [&](int read) {
    if (read == 10) rows->ReadAhead(2000);
    if (read == 20) db_.reset();
  });
  EXPECT_EQ(got, plain);
  EXPECT_EQ(Threads(), before);
}

// A step of the other thread's that meets a bad disk ends the rows after the
// ones stepped before it, with its error, and ends the run's transaction as
// any read that fails so does: the run's later statements fail with it, and
// nothing of the run is kept.
TEST_F(SqliteAheadTest, AStepAheadThatFailsEndsTheRowsAndTheRun) {
  ASSERT_TRUE(db_->ExecScript("UPDATE T SET A = '12abc' WHERE K % 10 = 0;"
                              "UPDATE T SET B = NULL WHERE K % 10 = 1;")
                  .ok());
  const std::string sql = "SELECT K, C, A, B FROM T ORDER BY K";
  std::vector<std::string> plain = Cells(*db_, sql);
  db_.reset();
  FailingDisk::Installed disk;
  db_ = Open();
  ASSERT_TRUE(db_->Begin().ok());
  ASSERT_TRUE(db_->Exec("UPDATE T SET C = 'run' WHERE K = 1", {}, nullptr).ok());
  plain[1] = "1v:1:1:1|3v:run:0:0|1v:3:3:3|0n::0:0|";
  std::unique_ptr<ResultSet> rows;
  ASSERT_TRUE(db_->Query(sql, {}, &rows).ok());
  std::vector<std::string> got = Cells(*rows, [&](int read) {
    if (read != 1) return;
    FailingDisk::failing = true;
    rows->ReadAhead(3000);
    // The rows before the bad page are the thread's.
    while (FailingDisk::failed_reads == 0) std::this_thread::yield();
  });
  ASSERT_GE(got.size(), 3u);
  EXPECT_LT(got.size(), plain.size());
  EXPECT_EQ(got.back(), "error disk I/O error");
  EXPECT_EQ(rows->status().number(), SQLITE_IOERR_READ);
  got.pop_back();
  EXPECT_EQ(got, std::vector<std::string>(plain.begin(), plain.begin() + got.size()));
  rows.reset();
  FailingDisk::failing = false;
  ExpectTheRunStoppedAndKeptNothing();
}

}  // namespace
}  // namespace tavlo
