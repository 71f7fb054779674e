// A database that another process holds: a run waits a bounded time, then
// stops saying so and writes nothing; runs started at once either both go
// through, each as it goes alone, or one is told to wait or refused, never a
// mix of the two.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>

#include "tests/testing/dump.h"
#include "tests/testing/testing.h"

namespace tavlo::testing {
namespace {

using Clock = std::chrono::steady_clock;

class BusyTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (IsSkipped()) return;  // no server for this engine
    CommandResult init = RunTavlo({"init", "--db", database_.db(), "--demo", "300", "--seed", "4"});
    ASSERT_EQ(init.exit_code, 0) << init.err;
  }

  CommandResult Run(const std::string& clase, const std::string& output) {
    return RunTavlo({"run", "--db", database_.db(), "--concept", "PRIM", "--period", "24",
                     "--class", clase, "--output", database_.File(output)});
  }

  std::vector<std::string> Novelties(const std::string& clase) {
    std::unique_ptr<Engine> db = database_.Open();
    return QueryRows(*db, "SELECT SECUENCIA, EMPLEADO, VALOR, HORAS FROM NVN WHERE CLASE_NOM = '" +
                              clase + "' ORDER BY SECUENCIA");
  }

  bool sqlite() const { return GetParam() == "sqlite"; }

  TestDatabase database_{GetParam()};
};

TEST_P(BusyTest, ARunWaitsABoundedTimeThenStopsAndWritesNothing) {
  // The holders: a writer that has begun; on SQLite also one that holds the
  // file against readers too.
  std::vector<std::string> holds = {""};
  if (sqlite()) holds.push_back("BEGIN EXCLUSIVE");
  for (const std::string& hold : holds) {
    SCOPED_TRACE(hold.empty() ? "a writer" : hold);
    std::unique_ptr<Engine> holder = database_.Open();
    ASSERT_NE(holder, nullptr);
    const std::vector<std::string> before = Dump(*holder);
    if (hold.empty()) {
      ASSERT_TRUE(holder->Begin().ok());
      ASSERT_TRUE(holder->Exec("INSERT INTO RRU (LINEA) VALUES ('held')").ok());
      if (!sqlite()) {
        // On PostgreSQL a run locks only its own key: the holder takes the
        // lock of the run below (PRIM, QUIN, class 01, 2026-12 period 2, run 1).
        ASSERT_TRUE(holder
                        ->Exec("SELECT pg_advisory_xact_lock(hashtextextended(concat_ws(chr(31), "
                               "'tavlo run', 'PRIM', 'QUIN', '01', '2026', '12', '2', '1'), 0))")
                        .ok());
      }
    } else {
      ASSERT_TRUE(holder->Exec(hold).ok());
    }

    Clock::time_point start = Clock::now();
    CommandResult r = Run("01", "p");
    double waited = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_EQ(r.exit_code, 1);
    // The engine's own words: a writer holds off the run's begin; a holder
    // of the whole file holds off even the opening.
    std::string engine_text =
        !sqlite()      ? "canceling statement due to lock timeout"
        : hold.empty() ? "database is locked"
                       : "cannot open database " + database_.db() + ": database is locked";
    EXPECT_EQ(r.err, "tavlo: another process holds the database (" + engine_text +
                         "); nothing was written, try again when it is done\n");
    EXPECT_GT(waited, sqlite() ? 4.5 : 9.5);
    EXPECT_LT(waited, 15);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(FileExists(database_.File("p.syt")));

    ASSERT_TRUE(holder->Rollback().ok());
    holder.reset();
    EXPECT_EQ(Dump(*database_.Open()), before);
  }
}

TEST_P(BusyTest, RunsAtOnceNeverMix) {
  // Each class alone, for reference.
  std::map<std::string, std::vector<std::string>> alone;
  for (const char* clase : {"01", "02"}) {
    ASSERT_EQ(Run(clase, "alone").exit_code, 0);
    alone[clase] = Novelties(clase);
    ASSERT_FALSE(alone[clase].empty());
  }
  Exec(*database_.Open(), "DELETE FROM NVN; DELETE FROM RRU;");

  // Two classes at once: both go through, each as alone, or one is told to
  // wait and writes nothing.
  auto first = std::async(std::launch::async, [&] { return Run("01", "a"); });
  auto second = std::async(std::launch::async, [&] { return Run("02", "b"); });
  CommandResult results[2] = {first.get(), second.get()};
  const char* classes[2] = {"01", "02"};
  int done = 0;
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(classes[i]);
    if (results[i].exit_code == 0) {
      ++done;
      EXPECT_EQ(Novelties(classes[i]), alone[classes[i]]);
    } else {
      EXPECT_EQ(results[i].exit_code, 1) << results[i].err;
      EXPECT_NE(results[i].err.find("another process holds the database"), std::string::npos)
          << results[i].err;
      EXPECT_TRUE(Novelties(classes[i]).empty());
    }
  }
  EXPECT_GE(done, 1);

  // The same run twice at once: one goes through, the other is refused or
  // told to wait; the novelties are those of one run.
  Exec(*database_.Open(), "DELETE FROM NVN;");
  auto one = std::async(std::launch::async, [&] { return Run("01", "c"); });
  auto other = std::async(std::launch::async, [&] { return Run("01", "d"); });
  CommandResult same[2] = {one.get(), other.get()};
  EXPECT_EQ((same[0].exit_code == 0) + (same[1].exit_code == 0), 1) << same[0].err << same[1].err;
  for (const CommandResult& r : same) {
    if (r.exit_code == 0) continue;
    if (r.exit_code == 3) {
      EXPECT_EQ(r.err, "tavlo: the run is recorded already: " + std::to_string(alone["01"].size()) +
                           " novelties in NVN; use --replace to replace them\n");
    } else {
      EXPECT_EQ(r.exit_code, 1) << r.err;
      EXPECT_NE(r.err.find("another process holds the database"), std::string::npos) << r.err;
    }
  }
  EXPECT_EQ(Novelties("01"), alone["01"]);
}

INSTANTIATE_TEST_SUITE_P(Engines, BusyTest, ::testing::ValuesIn(TestEngines()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace tavlo::testing
