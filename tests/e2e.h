// Helpers of the end-to-end tests: a demo database made by the real command,
// and a dump of every table to compare databases with.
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
inline std::vector<std::string> DumpTables(const std::string& path) {
  Status st;
  std::unique_ptr<Engine> db = OpenSqlite(path, /*create=*/false, &st);
  EXPECT_NE(db, nullptr) << st.message;
  std::vector<std::string> dump;
  if (db == nullptr) return dump;
  size_t count = 0;
  const TableDesc* const* tables = AllTables(&count);
  for (size_t t = 0; t < count; ++t) {
    std::string order;
    for (size_t f = 0; f < tables[t]->field_count; ++f) {
      order += (f == 0 ? " ORDER BY " : ", ") + std::to_string(f + 1);
    }
    dump.push_back(std::string("== ") + tables[t]->name);
    if (db->Columns(tables[t]->name).empty()) continue;
    for (std::string& row :
         QueryRows(*db, std::string("SELECT * FROM ") + tables[t]->name + order)) {
      dump.push_back(std::move(row));
    }
  }
  return dump;
}

inline std::unique_ptr<Engine> OpenFile(const std::string& path) {
  Status st;
  std::unique_ptr<Engine> db = OpenSqlite(path, /*create=*/false, &st);
  EXPECT_NE(db, nullptr) << st.message;
  return db;
}

// Makes the demo company of `employees` in a new file; fails the test if the
// command does not succeed.
inline void MakeDemo(const std::string& path, int employees, int seed) {
  CommandResult r = RunTavlo(
      {"init", "--db", path, "--demo", std::to_string(employees), "--seed", std::to_string(seed)});
  ASSERT_EQ(r.exit_code, 0) << r.err;
}

}  // namespace tavlo::testing

#endif  // TAVLO_TESTS_E2E_H_
