// A dump of tables, to compare a database with itself before and after, or
// two databases with each other.
//
// Thread safety: uses only the engine or database given.
// Failure contract: open and query errors fail the test (ADD_FAILURE).
#ifndef TAVLO_TESTS_TESTING_DUMP_H_
#define TAVLO_TESTS_TESTING_DUMP_H_

#include <string>
#include <vector>

#include "tavlo/engine.h"
#include "tavlo/records.h"
#include "tests/testing/testing.h"

namespace tavlo::testing {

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

// The same of the test's database, opened for the dump.
inline std::vector<std::string> Dump(const TestDatabase& db, std::vector<std::string> tables = {}) {
  std::unique_ptr<Engine> engine = db.Open();
  return engine == nullptr ? std::vector<std::string>() : Dump(*engine, std::move(tables));
}

}  // namespace tavlo::testing

#endif  // TAVLO_TESTS_TESTING_DUMP_H_
