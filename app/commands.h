// The subcommands of `tavlo`: one table of them, with what the help and the
// manual page say of each, and the table of exit statuses.
//
// Thread safety: a command runs on the calling thread and uses its Host; the
// tables are constant.
// Failure contract: every command reports on standard error and returns its
// exit status (ExitStatuses()); nothing throws.
#ifndef TAVLO_APP_COMMANDS_H_
#define TAVLO_APP_COMMANDS_H_

#include <string>
#include <vector>

#include "app/options.h"

namespace tavlo::app {

enum ExitStatus : int {
  kExitOk = 0,
  kExitStopped = 1,
  kExitUsage = 2,
  kExitRefused = 3,
  kExitOutputFailed = 4,
  kExitCommitUnknown = 5,
  kExitNotRecorded = 6,    // totals and compare: NVN holds no novelty of the run
  kExitHangUp = 129,       // SIGHUP
  kExitInterrupted = 130,  // SIGINT
  kExitTerminated = 143,   // SIGTERM
};

using Args = std::vector<std::string>;

int InitCommand(const Args& args);
int RunCommand(const Args& args);
int ImportCommand(const Args& args);
int ExportCommand(const Args& args);
int TraceCommand(const Args& args);
int ExplainCommand(const Args& args);
int TotalsCommand(const Args& args);
int CompareCommand(const Args& args);
int HelpCommand(const Args& args);

struct Command {
  const char* name;
  const char* operands;  // what follows the options in the synopsis; "" for none
  const char* summary;   // one line
  const char* description;
  std::vector<OptionHelp> (*options)();  // null: the command has none
  int (*run)(const Args& args);
};

// Every subcommand, in the order the help lists them.
const std::vector<Command>& Commands();

// The subcommand called `name`, or null.
const Command* FindCommand(const std::string& name);

struct ExitMeaning {
  int status;
  const char* meaning;
};

// Every exit status of the command.
const std::vector<ExitMeaning>& ExitStatuses();

// The version of the command and its libraries, "X.Y.Z".
const char* Version();

// Dispatches argv[1] to its subcommand.
int Main(int argc, char** argv);

// Writes "tavlo: " + message + a newline on standard error.
void Complain(const std::string& message);
// Complain(), then the hint at `tavlo help`; returns kExitUsage.
int UsageError(const std::string& message);
// Complain() that another process held the database (the busy status `st`)
// longer than the engine waits, and nothing was written.
void ComplainHeld(const Status& st);
// Tells why the database could not be opened (`st`) and returns the exit
// status: ComplainHeld() and kExitStopped for a database another process
// holds, the engine's text and kExitUsage otherwise.
int ComplainNotOpened(const Status& st);
// "unknown command X", with the nearest command when one is near enough.
std::string UnknownCommand(const std::string& name);

}  // namespace tavlo::app

#endif  // TAVLO_APP_COMMANDS_H_
