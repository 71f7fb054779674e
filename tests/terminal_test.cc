// `tavlo run` at a terminal, on each engine: it asks for the destination, and
// an empty answer cancels the run with nothing written.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "tests/e2e.h"

namespace tavlo::testing {
namespace {

// Reads from `fd` until `want` has come (or, with an empty `want`, until the
// other side closes). A busy machine only makes it wait longer: it gives up
// after a minute.
bool ReadUntil(int fd, const std::string& want, std::string* seen) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (!want.empty() && seen->find(want) != std::string::npos) return true;
    pollfd p = {fd, POLLIN, 0};
    int ready = poll(&p, 1, 100);
    if (ready == 0) continue;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return want.empty();
    seen->append(buf, static_cast<size_t>(n));
  }
  return false;
}

using TerminalTest = EngineTest;
TAVLO_ON_EVERY_ENGINE(TerminalTest);

TEST_P(TerminalTest, AnEmptyDestinationCancelsTheRun) {
  MakeDemo(db_.db(), 60, 7);
  std::vector<std::string> before = Dump(db_);
  std::vector<std::string> args = {TAVLO_BINARY, "run",  "--db",     db_.db(),
                                   "--concept",  "PRIM", "--period", "24",
                                   "--class",    "01",   "--output", db_.File("prima")};
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(TAVLO_BINARY, argv.data());
    _exit(127);
  }
  std::string seen;
  EXPECT_TRUE(ReadUntil(master, "empty to cancel): ", &seen)) << seen;
  ASSERT_EQ(write(master, "\n", 1), 1);
  ReadUntil(master, "", &seen);
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  ASSERT_TRUE(WIFEXITED(status)) << seen;
  EXPECT_EQ(WEXITSTATUS(status), 0) << seen;
  EXPECT_NE(seen.find("novelties written: 0"), std::string::npos) << seen;
  EXPECT_EQ(Dump(db_), before);
}

}  // namespace
}  // namespace tavlo::testing
