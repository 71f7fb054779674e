// A signal ends `tavlo run` wherever it waits, and a wait for another program
// is bounded and named: at the destination question (a terminal), for a lock
// that another session holds on the server, and for a print command that
// never ends. Each test sends its signal once it sees the run waiting (the
// question on the terminal, the run's lock request on the server, a file the
// print command writes when it starts), never after a time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/e2e.h"
#include "tests/run_outputs.h"

namespace tavlo::testing {
namespace {

using Clock = std::chrono::steady_clock;

// A generous bound for what should take a moment: a busy machine only makes
// the test wait longer, and a run that ignores its signal fails instead of
// hanging the test.
constexpr auto kGiveUp = std::chrono::seconds(120);

// `tavlo` started with `args` and `env` ("NAME=VALUE"), standard input from
// /dev/null, its output into files; or at a terminal of its own (forkpty).
class Started {
 public:
  Started(const std::vector<std::string>& args, const std::vector<std::string>& env,
          bool terminal) {
    out_ = dir_.File("out");
    err_ = dir_.File("err");
    pid_ = terminal ? forkpty(&master_, nullptr, nullptr, nullptr) : fork();
    if (pid_ != 0) return;
    if (!terminal) {
      int in = open("/dev/null", O_RDONLY);
      int out = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int err = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
    }
    for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(var);
    for (const std::string& setting : env) putenv(const_cast<char*>(setting.c_str()));
    ExecTavlo(args);
  }
  ~Started() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  pid_t pid() const { return pid_; }

  // Whether it has not ended yet.
  bool Running() {
    if (!ended_ && waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
    return !ended_;
  }

  // At a terminal: reads what it shows until `want` has come.
  bool Shows(const std::string& want) {
    const auto deadline = Clock::now() + kGiveUp;
    while (seen_.find(want) == std::string::npos) {
      if (Clock::now() > deadline || !ReadSome()) return false;
    }
    return true;
  }

  // Waits for the end (killing it past kGiveUp); its exit status, -1 when it
  // did not exit by itself.
  int End() {
    const auto deadline = Clock::now() + kGiveUp;
    int& status = status_;
    while (!ended_ && waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      if (master_ >= 0) {
        ReadSome();
      } else {
        usleep(10000);
      }
    }
    ended_ = true;
    while (master_ >= 0 && ReadSome()) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Its standard error (or, at a terminal, all it showed).
  std::string err() const { return master_ >= 0 ? seen_ : ReadFile(err_); }
  std::string out() const { return master_ >= 0 ? seen_ : ReadFile(out_); }

 private:
  bool ReadSome() {
    pollfd p = {master_, POLLIN, 0};
    if (poll(&p, 1, 100) == 0) return true;
    char buf[4096];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    seen_.append(buf, static_cast<size_t>(n));
    return true;
  }

  TempDir dir_;
  std::string out_, err_;
  pid_t pid_ = -1;
  int master_ = -1;
  bool ended_ = false;
  int status_ = 0;
  std::string seen_;
};

struct SignalCase {
  int sig;
  const char* name;
  int exit_code;
};

constexpr SignalCase kSignals[] = {{SIGINT, "SIGINT", 130}, {SIGTERM, "SIGTERM", 143}};

std::vector<std::string> RunArgs(const TestDatabase& db, std::vector<std::string> extra) {
  std::vector<std::string> args = {"run",           "--db", db.db(),   "--concept", "PRIM",
                                   "--period",      "24",   "--class", "01",        "--output",
                                   db.File("prima")};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

using WaitsTest = EngineTest;
TAVLO_ON_EVERY_ENGINE(WaitsTest);

// The question waits for a line; a signal ends it, and the run, at once.
TEST_P(WaitsTest, ASignalEndsTheDestinationQuestion) {
  MakeDemo(db_.db(), 20, 7);
  std::vector<std::string> before = Dump(db_);
  for (const SignalCase& c : kSignals) {
    SCOPED_TRACE(c.name);
    Started run(RunArgs(db_, {}), {}, /*terminal=*/true);
    ASSERT_TRUE(run.Shows("empty to cancel): ")) << run.err();
    kill(run.pid(), c.sig);
    EXPECT_EQ(run.End(), c.exit_code) << run.err();
    EXPECT_NE(run.err().find(std::string("empty to cancel): \r\ntavlo: interrupted (") + c.name +
                             "); nothing was written\r\n"),
              std::string::npos)
        << run.err();
    EXPECT_EQ(Dump(db_), before);
  }
}

// Another session holds the run's key on the server: the run waits for it,
// and a signal cancels that wait on the server rather than after its lock
// timeout.
TEST_P(WaitsTest, ASignalEndsTheWaitForALockOnTheServer) {
  if (!IsPostgres()) GTEST_SKIP() << "a lock on the server";
  MakeDemo(db_.db(), 20, 7);
  std::unique_ptr<Engine> holder = db_.Open();
  std::unique_ptr<Engine> watcher = db_.Open();
  ASSERT_TRUE(holder->Begin().ok());
  ASSERT_TRUE(holder
                  ->Exec("SELECT pg_advisory_xact_lock(hashtextextended(concat_ws(chr(31), "
                         "'tavlo run', 'PRIM', 'QUIN', '01', '2026', '12', '2', '1'), 0))")
                  .ok());
  for (const SignalCase& c : kSignals) {
    SCOPED_TRACE(c.name);
    Started run(RunArgs(db_, {"--destination", "Archivo"}), {}, /*terminal=*/false);
    const std::string waiting =
        "SELECT COUNT(*) FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid"
        " WHERE NOT l.granted AND a.datname = current_database()";
    while (QueryText(*watcher, waiting) != "1") usleep(10000);
    kill(run.pid(), c.sig);
    EXPECT_EQ(run.End(), c.exit_code) << run.err();
    EXPECT_EQ(run.err(), std::string("tavlo: interrupted (") + c.name + "); nothing was written\n");
    EXPECT_EQ(run.out(), "");
  }
  ASSERT_TRUE(holder->Rollback().ok());
  EXPECT_EQ(QueryText(*watcher, "SELECT COUNT(*) FROM NVN"), "0");
}

// A server that takes the connection and never answers: a signal ends the
// wait for it rather than the connection's own bound.
TEST(ServerWaitTest, ASignalEndsTheWaitForTheServerToAnswer) {
  TempDir dir;
  const std::string path = dir.File(".s.PGSQL.5432");
  int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  Started run({"run", "--db", "postgresql:///nomina?host=" + dir.path(), "--concept", "PRIM",
               "--period", "24", "--class", "01", "--destination", "Archivo"},
              {}, /*terminal=*/false);
  // The run is waiting once its connection is taken.
  int taken = -1;
  while (taken < 0 && run.Running()) {
    pollfd p = {listener, POLLIN, 0};
    if (poll(&p, 1, 100) == 1) taken = accept(listener, nullptr, nullptr);
  }
  ASSERT_GE(taken, 0) << run.err();
  kill(run.pid(), SIGINT);
  EXPECT_EQ(run.End(), 130) << run.err();
  EXPECT_EQ(run.err(), "tavlo: interrupted (SIGINT); nothing was written\n");
  close(taken);
  close(listener);
}

// A print command that never ends: the run, committed already, ends it at a
// signal or past the bound, names it, and exits 4 (an output not written).
TEST_P(WaitsTest, APrintCommandThatNeverEndsIsEndedAndNamed) {
  if (IsPostgres()) GTEST_SKIP() << "the print command is the same on both engines";
  MakeDemo(db_.db(), 20, 7);
  const std::string bin = db_.File("bin"), started = db_.File("lp.started");
  std::filesystem::create_directory(bin);
  std::ofstream(bin + "/lp") << "#!/bin/sh\n: > " << Quote(started) << "\nexec sleep 100000\n";
  std::filesystem::permissions(bin + "/lp", std::filesystem::perms::owner_all);
  const std::string path = "PATH=" + bin + ":" + std::getenv("PATH");
  struct Case {
    const char* name;
    std::vector<std::string> env;
    int sig;  // sent once lp has started; 0: none
    std::string said;
  } cases[] = {
      {"SIGTERM", {path, "PRINTER=hall"}, SIGTERM, "the print command lp was ended at SIGTERM"},
      {"bound",
       {path, "PRINTER=hall", "TAVLO_COMMAND_TIMEOUT=1"},
       0,
       "the print command lp did not finish within 1 second (TAVLO_COMMAND_TIMEOUT)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(started);
    Started run(RunArgs(db_, {"--destination", "Archivo", "--print", "--replace"}), c.env,
                /*terminal=*/false);
    if (c.sig != 0) {
      const auto deadline = Clock::now() + kGiveUp;
      while (!FileExists(started) && Clock::now() < deadline) usleep(10000);
      ASSERT_TRUE(FileExists(started));
      kill(run.pid(), c.sig);
    }
    EXPECT_EQ(run.End(), 4) << run.err();
    EXPECT_NE(run.err().find("tavlo: not written: printing to hall failed: " + c.said + "\n"),
              std::string::npos)
        << run.err();
    EXPECT_NE(run.out().find("novelties written: "), std::string::npos) << run.out();
  }
}

}  // namespace
}  // namespace tavlo::testing
