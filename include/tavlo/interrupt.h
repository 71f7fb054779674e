// The request of a signal to end the process: a signal handler notes it, and
// the code that waits (for a person, the database, another program) or that
// is about to commit a run asks for it.
//
// Every wait of the command is cut into short slices that look at the flag,
// so that a signal is acted on within kInterruptSliceMs however the signal
// and the wait fall; the waits here end at a signal and say so.
//
// Thread safety: NoteInterrupt() is async-signal-safe; the flag is one for the
// process.
// Failure contract: none; the waits report what ended them.
#ifndef TAVLO_INTERRUPT_H_
#define TAVLO_INTERRUPT_H_

#include <sys/types.h>

namespace tavlo {

// Notes that signal `sig` asked the process to end. Callable from a handler.
void NoteInterrupt(int sig);
// The signal noted, or 0 when none was since the last ClearInterrupt().
int PendingInterrupt();
void ClearInterrupt();
// "SIGINT", "SIGTERM", "SIGHUP", or "a signal" for another.
const char* SignalName(int sig);

// The longest slice of a wait between two looks at the flag.
inline constexpr int kInterruptSliceMs = 100;

// Waits until `fd` is ready for `events` (poll(2)), a signal is noted, or
// `timeout_ms` milliseconds pass (-1: no bound). Returns 1 when ready, 0 on
// the timeout, -1 at a signal (PendingInterrupt() != 0) or a failure of
// poll (errno says).
int PollUnlessInterrupted(int fd, short events, int timeout_ms);

// How a wait for a child process ended.
enum class ChildEnd { kExited, kTimedOut, kInterrupted };

// Waits for child `pid` to end, at most `timeout_seconds` (-1: no bound), and
// its status into *status. On the timeout or at a signal the child is killed
// (SIGKILL) and reaped before it returns.
ChildEnd WaitForChild(pid_t pid, int timeout_seconds, int* status);

// The seconds the command waits for another program it runs (the print
// command, the desktop viewer): TAVLO_COMMAND_TIMEOUT when it is a whole
// number from 1 to 86400, else 60.
int CommandTimeoutSeconds();

}  // namespace tavlo

#endif  // TAVLO_INTERRUPT_H_
