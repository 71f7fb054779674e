/*
 * Runs small system programs to check which standard streams a child receives, how its exit status
 * comes back and what happens at the time bound, then checks the PATH search and the environment
 * test. The last test changes PATH for the whole process and puts it back before it ends.
 */
#include "host/base/child.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace tavlo {
namespace {

// The exit code of a program that ended by itself, or -1 when a signal ended it; a failed start or
// a wait cut short also fails the calling test.
int ExitCode(const ChildOutcome& o) {
  EXPECT_EQ(o.start_errno, 0);
  EXPECT_EQ(o.end, ChildEnd::kExited);
  return WIFEXITED(o.status) ? WEXITSTATUS(o.status) : -1;
}

TEST(RunChildTest, TheStandardStreamsAreTheOnesGiven) {
  const std::string file = testing::TempDir() + "/child_stdin.txt";
  std::ofstream(file) << "from the file";
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::string big(1 << 20, 'x');  // more than a pipe holds
  struct Case {
    const char* what;
    int stdin_fd;
    bool feed;
    std::string_view input;
    std::string said;
  } cases[] = {
      {"nothing given: /dev/null", -1, false, "", ""},
      {"an open file", fd, false, "", "from the file"},
      {"a text fed through a pipe", -1, true, "fed\ntext", "fed\ntext"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChildCommand command;
    // Its standard output goes nowhere; what it reads comes back on standard error.
    command.argv = {"sh", "-c", "echo lost; cat >&2"};
    command.stdin_fd = c.stdin_fd;
    command.feed_input = c.feed;
    command.input = c.input;
    command.keep_stderr = true;
    // Far more than the script needs, so a slow machine does not reach the bound.
    command.timeout_seconds = 600;
    ChildOutcome o = RunChild(command);
    EXPECT_EQ(ExitCode(o), 0);
    EXPECT_EQ(o.said, c.said);
  }
  // RunChild leaves a given descriptor open, so closing it falls to the test.
  close(fd);
  // A program that quits without reading its input does not end the caller
  // with SIGPIPE.
  ChildCommand quits;
  // The 1 MiB text cannot fit in the pipe, so the write is still under way when the program exits
  // and then fails with a broken pipe.
  quits.argv = {"true"};
  quits.feed_input = true;
  quits.input = big;
  EXPECT_EQ(ExitCode(RunChild(quits)), 0);
}

TEST(RunChildTest, ANameIsLookedUpOnPathAndOneNotThereEndsWith127) {
  ChildCommand three;
  three.argv = {"sh", "-c", "exit 3"};
  EXPECT_EQ(ExitCode(RunChild(three)), 3);
  ChildCommand absent;
  absent.argv = {"tavlo-no-such-program"};
  // The fork itself succeeds, so start_errno stays 0 and the failure shows just as the child's
  // exit status.
  EXPECT_EQ(ExitCode(RunChild(absent)), 127);
}

TEST(RunChildTest, AProgramStillRunningAtTheBoundIsKilled) {
  ChildCommand sleeper;
  sleeper.argv = {"sleep", "100000"};
  sleeper.keep_stderr = true;
  // With a bound of 0 the deadline has passed by the first poll, so the kill comes without a real
  // delay.
  sleeper.timeout_seconds = 0;
  ChildOutcome o = RunChild(sleeper);
  EXPECT_EQ(o.start_errno, 0);
  EXPECT_EQ(o.end, ChildEnd::kTimedOut);
  EXPECT_TRUE(WIFSIGNALED(o.status) && WTERMSIG(o.status) == SIGKILL);
}

TEST(FindOnPathTest, TheFirstExecutableRegularFileOnPath) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(testing::TempDir()) / "child_path";
  // Leftovers of an earlier run could change which entry is found.
  fs::remove_all(root);
  for (const char* d : {"a", "b", "c"}) fs::create_directories(root / d);
  auto make = [](const fs::path& p, fs::perms perms) {
    std::ofstream(p) << "#!/bin/sh\n";
    fs::permissions(p, perms);
  };
  // The first two folders each hold a "tool" that must be passed over, one for its permissions and
  // one for its type, so the search has to reach the third.
  make(root / "a" / "tool", fs::perms::owner_read | fs::perms::owner_write);  // not executable
  fs::create_directories(root / "b" / "tool");                                // a folder
  make(root / "c" / "tool", fs::perms::owner_all);
  const char* old = std::getenv("PATH");
  // Copied, because the pointer from getenv may no longer hold the old value after setenv.
  const std::string kept = old != nullptr ? old : "";
  const std::string path =
      (root / "a").string() + ":" + (root / "b").string() + ":" + (root / "c").string();
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(FindOnPath("tool"), (root / "c" / "tool").string());
  EXPECT_EQ(FindOnPath("tavlo-no-such-program"), "");
  setenv("PATH", kept.c_str(), 1);

  // A variable set to an empty text counts as not set, the same as one that is absent.
  setenv("TAVLO_CHILD_TEST", "", 1);
  EXPECT_FALSE(EnvironmentSet("TAVLO_CHILD_TEST"));
  setenv("TAVLO_CHILD_TEST", "x", 1);
  EXPECT_TRUE(EnvironmentSet("TAVLO_CHILD_TEST"));
  unsetenv("TAVLO_CHILD_TEST");
  EXPECT_FALSE(EnvironmentSet("TAVLO_CHILD_TEST"));
}

}  // namespace
}  // namespace tavlo
