/*
 * Keeps the last noted signal number in one flag and lets waits on a descriptor or a child process
 * end early once it is set. Both waits loop over short sleeps and check the flag and a
 * steady-clock deadline between them. The flag stays set until cleared, so later waits are cut
 * short too.
 */
#include "tavlo/interrupt.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string_view>

namespace tavlo {
namespace {

volatile std::sig_atomic_t g_interrupt = 0;

constexpr int kDefaultCommandSeconds = 60;

using Clock = std::chrono::steady_clock;

// The milliseconds left until `deadline`, at least 0; -1 without a bound.
int LeftMs(bool bounded, Clock::time_point deadline) {
  if (!bounded) return -1;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

void NoteInterrupt(int sig) { g_interrupt = sig; }

int PendingInterrupt() { return g_interrupt; }

void ClearInterrupt() { g_interrupt = 0; }

const char* SignalName(int sig) {
  switch (sig) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

int PollUnlessInterrupted(int fd, short events, int timeout_ms) {
  const bool bounded = timeout_ms >= 0;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (PendingInterrupt() != 0) return -1;
    int left = LeftMs(bounded, deadline);
    if (left == 0) return 0;
    // Without a bound `left` is -1 and the slice is a full one. A signal that lands between the
    // check above and poll() is noticed after one slice at most.
    int slice = left < 0 || left > kInterruptSliceMs ? kInterruptSliceMs : left;
    pollfd p = {fd, events, 0};
    int n = poll(&p, 1, slice);
    if (n > 0) return 1;
    if (n < 0 && errno != EINTR) return -1;
  }
}

ChildEnd WaitForChild(pid_t pid, int timeout_seconds, int* status) {
  const bool bounded = timeout_seconds >= 0;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(timeout_seconds);
  *status = 0;
  ChildEnd end = ChildEnd::kExited;
  for (;;) {
    // Asked before the flag and the deadline, so a child that has already ended counts as exited
    // even with a timeout of 0.
    pid_t r = waitpid(pid, status, WNOHANG);
    if (r == pid || (r < 0 && errno != EINTR)) return ChildEnd::kExited;
    if (PendingInterrupt() != 0) {
      end = ChildEnd::kInterrupted;
      break;
    }
    int left = LeftMs(bounded, deadline);
    if (left == 0) {
      end = ChildEnd::kTimedOut;
      break;
    }
    // A short sleep, which a signal cuts shorter.
    poll(nullptr, 0, left >= 0 && left < 10 ? left : 10);
  }
  kill(pid, SIGKILL);
  // Reaps the killed child, so that no zombie stays behind.
  while (waitpid(pid, status, 0) < 0 && errno == EINTR) {
  }
  return end;
}

int CommandTimeoutSeconds() {
  const char* text = std::getenv("TAVLO_COMMAND_TIMEOUT");
  if (text == nullptr || *text == '\0') return kDefaultCommandSeconds;
  std::string_view t(text);
  int seconds = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), seconds);
  // The whole text must be a number: "90s" stops the parse at the "s" and gives the default of 60.
  if (ec != std::errc() || end != t.data() + t.size() || seconds < 1 || seconds > 86400) {
    return kDefaultCommandSeconds;
  }
  return seconds;
}

}  // namespace tavlo
