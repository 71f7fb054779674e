// The subcommands of `tavlo`, one table of them, and the exit statuses.
//
//   0  the run finished (also with no employees or a cancelled device dialog)
//   1  the run was stopped; nothing was written
//   2  bad command line, a database that cannot be opened, a table or column
//      missing, or an unknown concept, period or payroll type
//   3  refused: the run's novelties exist already (see --replace)
//   4  the run was committed but an output could not be written
//
// Thread safety: a command runs on the calling thread and uses its Host.
// Failure contract: every command reports on standard error and returns its
// exit status; nothing throws.
#ifndef TAVLO_APP_COMMANDS_H_
#define TAVLO_APP_COMMANDS_H_

#include <string>
#include <vector>

namespace tavlo::app {

enum ExitStatus : int {
  kExitOk = 0,
  kExitStopped = 1,
  kExitUsage = 2,
  kExitRefused = 3,
  kExitOutputFailed = 4,
};

using Args = std::vector<std::string>;

int InitCommand(const Args& args);
int RunCommand(const Args& args);
int HelpCommand(const Args& args);

// The usage text of the command.
const char* UsageText();

// Dispatches argv[1] to its subcommand.
int Main(int argc, char** argv);

// Writes "tavlo: " + message + a newline on standard error.
void Complain(const std::string& message);
// Complain(), then the hint at `tavlo help`; returns kExitUsage.
int UsageError(const std::string& message);

}  // namespace tavlo::app

#endif  // TAVLO_APP_COMMANDS_H_
