// The SQLite engine on a disk that goes bad: a read or a write that meets an
// I/O error rolls the run's whole transaction back, as SQLite does, and the
// engine's later statements fail rather than go in outside it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "tavlo/engine.h"
#include "tests/testing/testing.h"

namespace tavlo {
namespace {

using testing::TempDir;

// A file system that fails every read while `failing_reads` is set, and
// every write while `failing_writes` is.
struct FailingDisk {
  static inline sqlite3_vfs* real = nullptr;
  static inline sqlite3_vfs vfs{};
  static inline std::atomic<bool> failing_writes{false};
  static inline std::atomic<bool> failing_reads{false};
  static inline std::atomic<int> failed_reads{0};

  struct File {
    sqlite3_file base;
    sqlite3_file* real;
  };
  static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

  static int Read(sqlite3_file* f, void* buf, int n, sqlite3_int64 at) {
    if (failing_reads) {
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
      failed_reads = 0;
    }
    ~Installed() {
      failing_writes = false;
      failing_reads = false;
      sqlite3_vfs_unregister(&vfs);
      sqlite3_vfs_register(real, 1);
    }
  };
};

class SqliteDiskTest : public ::testing::Test {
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
};

// A read that meets a bad disk ends the run's transaction: SQLite rolled it
// back, so the run's later statements fail with the read's error instead of
// going in outside it, whether the read fails at its first row or a later one.
TEST_F(SqliteDiskTest, AReadThatEndsTheTransactionStopsTheRun) {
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
      Found row;
      while ((row = rows->Next())) {
      }
      s = row.status;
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
TEST_F(SqliteDiskTest, AWriteThatEndsTheTransactionStopsTheRun) {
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

}  // namespace
}  // namespace tavlo
