// Another program run by the command (the print command, the clipboard tool,
// the desktop's viewer): looked up on PATH, started without a shell with its
// standard streams given, waited for within a bound and killed (SIGKILL) and
// reaped at the bound or at a signal (interrupt.h). Also the two questions
// asked of the environment before one is run.
//
// Thread safety: reentrant. RunChild forks; the child only calls
// async-signal-safe functions (dup2, open, execv, _exit), so that a process
// with other threads may call it. While it writes the input, SIGPIPE is
// blocked on the calling thread and a pending one taken away.
// Failure contract: RunChild returns what happened and never fails silently:
// start_errno when the pipe or the fork could not be made (the program did not
// run); a program that cannot be executed ends with status 127.
#ifndef TAVLO_HOST_BASE_CHILD_H_
#define TAVLO_HOST_BASE_CHILD_H_

#include <string>
#include <string_view>
#include <vector>

#include "tavlo/interrupt.h"

namespace tavlo {

// The first regular executable file `name` in the folders of PATH (an empty
// folder is the current one; "/usr/local/bin:/usr/bin:/bin" when PATH is not
// set), as a path; "" when there is none.
std::string FindOnPath(const std::string& name);

// Whether environment variable `name` is set to something not empty.
bool EnvironmentSet(const char* name);

struct ChildCommand {
  // argv[0] is a path, or, without a slash, a name looked up on PATH.
  std::vector<std::string> argv;
  // The program's standard input: this open descriptor (which stays open),
  // else `input` written through a pipe when feed_input, else /dev/null.
  int stdin_fd = -1;
  bool feed_input = false;
  std::string_view input;
  // Its standard error read back into ChildOutcome::said (the first 2,000
  // bytes or so, read until it closes it or the bound); else /dev/null. Its
  // standard output goes to /dev/null.
  bool keep_stderr = false;
  // The bound in seconds from when the input is written (-1: none).
  int timeout_seconds = -1;
};

struct ChildOutcome {
  int start_errno = 0;  // not 0: the program did not run, the errno of pipe or fork
  ChildEnd end = ChildEnd::kExited;
  int status = 0;  // the wait status (<sys/wait.h>) when it ended by itself
  std::string said;
};

// Runs the program of `command` and waits for it as said above.
ChildOutcome RunChild(const ChildCommand& command);

}  // namespace tavlo

#endif  // TAVLO_HOST_BASE_CHILD_H_
