// Helpers of the end-to-end tests: a demo database made by the real command,
// the dump of every table to compare databases with (dump.h), and the engines
// to run the tests on.
//
// Thread safety: none; each test uses its own objects.
// Failure contract: setup and query errors fail the test.
#ifndef TAVLO_TESTS_E2E_H_
#define TAVLO_TESTS_E2E_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tavlo/engine.h"
#include "tests/testing/dump.h"
#include "tests/testing/testing.h"

namespace tavlo::testing {

// Opens the SQLite file at `path`; fails the test when it cannot.
inline std::unique_ptr<Engine> OpenFile(const std::string& path) {
  Status st;
  std::unique_ptr<Engine> db = OpenSqlite(path, /*create=*/false, &st);
  EXPECT_NE(db, nullptr) << st.message();
  return db;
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
