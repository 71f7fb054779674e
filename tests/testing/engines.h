// Test databases on either engine: an SQLite file, or a schema of its own on
// the PostgreSQL server that TAVLO_PG_URL names (scripts/pg_server.sh starts
// one), and a dump of tables to compare a database with itself.
//
// Thread safety: a ScratchDatabase belongs to the thread that made it.
// Failure contract: setup errors fail the test (ADD_FAILURE); the database is
// then null.
#ifndef TAVLO_TESTS_TESTING_ENGINES_H_
#define TAVLO_TESTS_TESTING_ENGINES_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tavlo/engine.h"
#include "tavlo/records.h"
#include "tavlo/schema.h"
#include "tests/testing/testing.h"

namespace tavlo::testing {

// The server of the PostgreSQL tests; empty when none is set.
inline std::string PgServerUrl() {
  const char* url = std::getenv("TAVLO_PG_URL");
  return url == nullptr ? "" : url;
}

// "sqlite", and "postgresql" when a server is set.
inline std::vector<std::string> TestEngines() {
  std::vector<std::string> kinds = {"sqlite"};
  if (!PgServerUrl().empty()) kinds.push_back("postgresql");
  return kinds;
}

inline std::string WithUrlParam(const std::string& url, const std::string& param) {
  return url + (url.find('?') == std::string::npos ? "?" : "&") + param;
}

// A new, empty database of `kind`: a file in `dir`, or a schema on the
// server. With `schema` the payroll tables are made in it.
class ScratchDatabase {
 public:
  ScratchDatabase(const std::string& kind, const TempDir& dir, const std::string& name,
                  bool schema = true) {
    Status st;
    if (kind == "sqlite") {
      where_ = dir.File(name + ".db");
      db_ = OpenSqlite(where_, /*create=*/true, &st);
    } else {
      static std::atomic<int> serial{0};
      pg_schema_ = "tavlo_" + name + "_" + std::to_string(getpid()) + "_" +
                   std::to_string(serial++);
      admin_ = OpenPostgres(PgServerUrl(), &st);
      if (admin_ == nullptr) {
        ADD_FAILURE() << st.message;
        return;
      }
      st = admin_->ExecScript("DROP SCHEMA IF EXISTS " + pg_schema_ + " CASCADE; CREATE SCHEMA " +
                              pg_schema_);
      if (!st.ok) {
        ADD_FAILURE() << st.message;
        return;
      }
      where_ = WithUrlParam(PgServerUrl(), "options=-csearch_path%3D" + pg_schema_);
      db_ = OpenPostgres(where_, &st);
    }
    if (db_ == nullptr) {
      ADD_FAILURE() << "open " << where_ << ": " << st.message;
      return;
    }
    if (schema) {
      st = db_->ExecScript(SchemaScript(db_->Kind()));
      if (!st.ok) ADD_FAILURE() << "schema: " << st.message;
    }
  }
  ~ScratchDatabase() {
    db_.reset();
    if (admin_ != nullptr) admin_->ExecScript("DROP SCHEMA IF EXISTS " + pg_schema_ + " CASCADE");
  }
  ScratchDatabase(const ScratchDatabase&) = delete;
  ScratchDatabase& operator=(const ScratchDatabase&) = delete;

  Engine* engine() { return db_.get(); }
  // What `tavlo run --db` takes: the file or the URL.
  const std::string& where() const { return where_; }
  // A second connection to the same database.
  std::unique_ptr<Engine> Reopen() const {
    Status st;
    std::unique_ptr<Engine> db = OpenEngine(where_, /*create=*/false, &st);
    EXPECT_NE(db, nullptr) << st.message;
    return db;
  }

 private:
  std::string where_;
  std::string pg_schema_;
  std::unique_ptr<Engine> admin_;
  std::unique_ptr<Engine> db_;
};

// Every row of `tables` (every table of the schema when empty), table by
// table, rows in the order of all their columns.
inline std::vector<std::string> Dump(Engine& db, std::vector<std::string> tables = {}) {
  if (tables.empty()) {
    size_t count = 0;
    const TableDesc* const* all = AllTables(&count);
    for (size_t t = 0; t < count; ++t) tables.push_back(all[t]->name);
  }
  std::vector<std::string> dump;
  for (const std::string& table : tables) {
    dump.push_back("== " + table);
    std::vector<std::string> columns = db.Columns(table);
    if (columns.empty()) continue;
    std::string sql = "SELECT * FROM " + table;
    for (size_t c = 0; c < columns.size(); ++c) {
      sql += (c == 0 ? " ORDER BY " : ", ") + std::to_string(c + 1);
    }
    for (std::string& row : QueryRows(db, sql)) dump.push_back(std::move(row));
  }
  return dump;
}

}  // namespace tavlo::testing

#endif  // TAVLO_TESTS_TESTING_ENGINES_H_
