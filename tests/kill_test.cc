// All or nothing: `tavlo run` killed (SIGKILL) at random moments of a run on
// a demo company of 3,000 employees leaves the novelties and the trace lines
// exactly as they were, and the database whole. Half the runs are new runs,
// half replace a recorded run, so a kill may also fall between the deletion
// of the old novelties and the writing of the new ones.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "tests/testing/dump.h"
#include "tests/testing/testing.h"

namespace tavlo::testing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kKills = 20;

// Starts the built `tavlo` with `args`, its output thrown away.
pid_t StartTavlo(const std::vector<std::string>& args) {
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(TAVLO_BINARY));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(TAVLO_BINARY, argv.data());
    _exit(127);
  }
  return pid;
}

constexpr int kKilled = -1;

// Kills `pid` after `delay`; kKilled, or its exit code when it ended before.
int KillAfter(pid_t pid, Clock::duration delay) {
  std::this_thread::sleep_for(delay);
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) != pid) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return kKilled;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class KillTest : public ::testing::TestWithParam<std::string> {
 protected:
  std::vector<std::string> RunArgs(const std::string& run_number, bool replace) {
    std::vector<std::string> args = {
        "run",     "--db", database_.db(), "--concept",         "PRIM",         "--period", "24",
        "--class", "01",   "--output",     database_.File("p"), "--run-number", run_number};
    if (replace) args.push_back("--replace");
    return args;
  }

  std::vector<std::string> NoveltiesAndTrace(Engine& db) { return Dump(db, {"NVN", "RRU"}); }

  TestDatabase database_{GetParam()};
};

TEST_P(KillTest, AKilledRunLeavesNoveltiesAndTraceAsTheyWere) {
  CommandResult init = RunTavlo({"init", "--db", database_.db(), "--demo", "3000", "--seed", "5"});
  ASSERT_EQ(init.exit_code, 0) << init.err;
  const bool sqlite = GetParam() == "sqlite";
  {
    // The trace on: every employee on SQLite, one on the way on PostgreSQL
    // (whose runs are slower), so that trace lines are written all along.
    std::unique_ptr<Engine> db = database_.Open();
    ASSERT_NE(db, nullptr);
    Exec(*db, "UPDATE CVR SET VALOR = '1' WHERE CONCEPTO = 'PRIM' AND VARIABLE = 'DEBUG'");
    if (!sqlite) {
      Exec(*db,
           "INSERT INTO CVR SELECT 'PRIM', 'DebugEmp', '', EMPLEADO FROM EMP"
           " WHERE CLASE_NOM = '01' ORDER BY APELLIDO, EMPLEADO LIMIT 1 OFFSET 1000");
    }
  }
  // Run 1 recorded, for the runs that replace it; its time sets the moments.
  Clock::time_point start = Clock::now();
  CommandResult first = RunTavlo(RunArgs("1", false));
  Clock::duration run_time = Clock::now() - start;
  ASSERT_EQ(first.exit_code, 0) << first.err;

  std::unique_ptr<Engine> db = database_.Open();
  const std::vector<std::string> before = NoveltiesAndTrace(*db);
  const std::string last_line = QueryText(*db, "SELECT MAX(ID) FROM RRU");
  ASSERT_GT(before.size(), 2000u);
  db.reset();

  std::random_device device;
  const unsigned seed = device();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int64_t> moment(0, run_time.count());
  int killed = 0, mid_transaction = 0;
  for (int i = 0; i < kKills; ++i) {
    SCOPED_TRACE("kill " + std::to_string(i));
    bool replace = i % 2 == 1;
    pid_t pid = StartTavlo(RunArgs(replace ? "1" : "2", replace));
    ASSERT_GT(pid, 0);
    int status = KillAfter(pid, Clock::duration(moment(random)));
    if (sqlite && FileExists(database_.db() + "-journal")) ++mid_transaction;

    db = database_.Open();
    ASSERT_NE(db, nullptr);
    if (sqlite) {
      EXPECT_EQ(QueryRows(*db, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    }
    if (status == kKilled) {
      ++killed;
      ASSERT_EQ(NoveltiesAndTrace(*db), before);
    } else {
      // Ended before its kill: committed whole. Undone for the next kill.
      ASSERT_EQ(status, 0);
      Exec(*db, "DELETE FROM NVN WHERE ENVIO = '2'; DELETE FROM RRU WHERE ID > " + last_line);
      ASSERT_EQ(NoveltiesAndTrace(*db), before);
    }
    db.reset();
  }
  EXPECT_GE(killed, kKills * 3 / 4);
  if (sqlite) {
    EXPECT_GE(mid_transaction, 3);
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, KillTest, ::testing::ValuesIn(TestEngines()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace tavlo::testing
