/*
 * Finds a program on PATH and runs it without a shell: pipes and arguments are prepared, the
 * process is forked, its input is written, its standard error is collected, and it is waited for.
 * The parent closes its copies of the child's pipe ends before any of this traffic, since end of
 * file and broken-pipe detection depend on it. One deadline, set once the input is written, covers
 * both the reading and the waiting.
 */
#include "host/base/child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace tavlo {
namespace {

// The exit status of a program that could not be executed.
constexpr int kNotStarted = 127;
// Tested before each append of up to 512 bytes, so the text kept can reach 1,999 + 512 = 2,511
// bytes.
constexpr size_t kKeptSaid = 2000;

void CloseIfOpen(int fd) {
  if (fd >= 0) close(fd);
}

// Writes `text` to `fd`, SIGPIPE blocked: a program that quits early must not
// end the command.
void Feed(int fd, std::string_view text) {
  sigset_t pipe_set, old_set;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_set, &old_set);
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.remove_prefix(static_cast<size_t>(n));
  }
  // Closing the write end is what gives the program its end of file.
  close(fd);
  const struct timespec zero = {0, 0};
  // A SIGPIPE raised by the writes is still pending here; it must be consumed before the old mask
  // returns, or it would be delivered then. The zero timeout keeps this from waiting when there is
  // none.
  while (sigtimedwait(&pipe_set, nullptr, &zero) == SIGPIPE) {
  }
  pthread_sigmask(SIG_SETMASK, &old_set, nullptr);
}

}  // namespace

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const size_t colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    if (dir.empty()) dir.assign(1, '.');
    const std::string file = dir + "/" + name;
    struct stat st;
    // A folder can pass the X_OK test too, hence the check for a regular file.
    if (stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(file.c_str(), X_OK) == 0) {
      return file;
    }
    if (colon == std::string_view::npos) return "";
    rest.remove_prefix(colon + 1);
  }
}

bool EnvironmentSet(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0';
}

ChildOutcome RunChild(const ChildCommand& command) {
  ChildOutcome outcome;
  // Everything the child needs is made before the fork.
  std::string program = command.argv.empty() ? "" : command.argv[0];
  if (program.find('/') == std::string::npos) {
    // Not found: execv fails, rather than run a file of the current folder.
    program = FindOnPath(program);
  }
  std::vector<char*> argv;
  for (const std::string& a : command.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int in_pipe[2] = {-1, -1};
  int err_pipe[2] = {-1, -1};
  // Close-on-exec keeps the pipe ends out of the new program; the copies dup2 makes on the
  // standard streams do not inherit the flag.
  if ((command.stdin_fd < 0 && command.feed_input && pipe2(in_pipe, O_CLOEXEC) != 0) ||
      (command.keep_stderr && pipe2(err_pipe, O_CLOEXEC) != 0)) {
    outcome.start_errno = errno;
    for (int fd : {in_pipe[0], in_pipe[1]}) CloseIfOpen(fd);
    return outcome;
  }
  const int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = command.stdin_fd >= 0 ? command.stdin_fd
                   : in_pipe[0] >= 0     ? in_pipe[0]
                                         : devnull;
    if (in >= 0) dup2(in, STDIN_FILENO);
    if (devnull >= 0) dup2(devnull, STDOUT_FILENO);
    const int err = err_pipe[1] >= 0 ? err_pipe[1] : devnull;
    if (err >= 0) dup2(err, STDERR_FILENO);
    execv(program.c_str(), argv.data());
    // _exit, not exit: the parent's exit handlers and unflushed stdio buffers were copied by the
    // fork and must not run or be written twice.
    _exit(kNotStarted);
  }
  // Saved at once, because the closes below may change errno.
  const int fork_errno = errno;
  CloseIfOpen(in_pipe[0]);
  CloseIfOpen(err_pipe[1]);
  CloseIfOpen(devnull);
  if (pid < 0) {
    CloseIfOpen(in_pipe[1]);
    CloseIfOpen(err_pipe[0]);
    outcome.start_errno = fork_errno;
    return outcome;
  }
  if (in_pipe[1] >= 0) Feed(in_pipe[1], command.input);
  // What the program says, read until it closes its standard error or the
  // bound; then it is waited for what is left of the bound.
  const bool bounded = command.timeout_seconds >= 0;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(command.timeout_seconds);
  auto left_ms = [&deadline, bounded] {
    if (!bounded) return -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
  };
  if (err_pipe[0] >= 0) {
    char buf[512];
    // Output past the kept size is still read and dropped, so a talkative program does not block
    // on a full pipe.
    while (PollUnlessInterrupted(err_pipe[0], POLLIN, left_ms()) == 1) {
      ssize_t got = read(err_pipe[0], buf, sizeof(buf));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      if (outcome.said.size() < kKeptSaid) outcome.said.append(buf, static_cast<size_t>(got));
    }
    close(err_pipe[0]);
  }
  // Rounded up to whole seconds: 1,200 ms left gives 2, 1 ms gives 1, and 0 stays 0.
  const int left = bounded ? (left_ms() + 999) / 1000 : -1;
  outcome.end = WaitForChild(pid, left, &outcome.status);
  return outcome;
}

}  // namespace tavlo
