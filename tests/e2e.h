// Helpers of the end-to-end tests: a demo database made by the real command,
// a dump of every table to compare databases with, and the engines to run the
// tests on.
//
// Thread safety: none; each test uses its own objects.
// Failure contract: setup and query errors fail the test.
#ifndef TAVLO_TESTS_E2E_H_
#define TAVLO_TESTS_E2E_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tavlo/engine.h"
#include "tavlo/records.h"
#include "tests/testing/testing.h"

namespace tavlo::testing {

// Every row of every table of the schema, table by table, in a fixed order.
inline std::vector<std::string> DumpTables(Engine& db) {
  std::vector<std::string> dump;
  size_t count = 0;
  const TableDesc* const* tables = AllTables(&count);
  for (size_t t = 0; t < count; ++t) {
    std::string order;
    for (size_t f = 0; f < tables[t]->field_count; ++f) {
      order += (f == 0 ? " ORDER BY " : ", ") + std::to_string(f + 1);
    }
    dump.push_back(std::string("== ") + tables[t]->name);
    if (db.Columns(tables[t]->name).empty()) continue;
    for (std::string& row :
         QueryRows(db, std::string("SELECT * FROM ") + tables[t]->name + order)) {
      dump.push_back(std::move(row));
    }
  }
  return dump;
}

inline std::vector<std::string> DumpTables(const TestDatabase& db) {
  std::unique_ptr<Engine> engine = db.Open();
  return engine == nullptr ? std::vector<std::string>() : DumpTables(*engine);
}

inline std::unique_ptr<Engine> OpenFile(const std::string& path) {
  Status st;
  std::unique_ptr<Engine> db = OpenSqlite(path, /*create=*/false, &st);
  EXPECT_NE(db, nullptr) << st.message;
  return db;
}

inline std::vector<std::string> DumpTables(const std::string& path) {
  std::unique_ptr<Engine> db = OpenFile(path);
  return db == nullptr ? std::vector<std::string>() : DumpTables(*db);
}

// Makes the demo company of `employees` in `db` (a file or a URL); fails the
// test if the command does not succeed.
inline void MakeDemo(const std::string& db, int employees, int seed) {
  CommandResult r = RunTavlo(
      {"init", "--db", db, "--demo", std::to_string(employees), "--seed", std::to_string(seed)});
  ASSERT_EQ(r.exit_code, 0) << r.err;
}

// A test of each engine of TestEngines(), on a database of its own.
class EngineTest : public ::testing::TestWithParam<std::string> {
 protected:
  // Runs `sql` (several statements) on the test's database.
  void Change(const std::string& sql) {
    if (std::unique_ptr<Engine> e = db_.Open()) Exec(*e, sql);
  }
  // The first column of the first row of `sql` on the test's database.
  std::string Count(const std::string& sql) {
    std::unique_ptr<Engine> e = db_.Open();
    return e == nullptr ? "" : QueryText(*e, sql);
  }
  bool IsPostgres() const { return GetParam() == "postgresql"; }

  TestDatabase db_{GetParam()};
};

// Instantiates the value-parametrised `suite` on every test engine.
#define TAVLO_ON_EVERY_ENGINE(suite)                                           \
  INSTANTIATE_TEST_SUITE_P(Engines, suite, ::testing::ValuesIn(TestEngines()), \
                           [](const auto& info) { return info.param; })

}  // namespace tavlo::testing

#endif  // TAVLO_TESTS_E2E_H_
