/*
 * Turns the first word of the command line into a call of one subcommand, and that call's result
 * into the exit status of the process. One constant table ties each name to its help texts and its
 * handler; dispatch, the help command and the spelling hint all read it, so a new row reaches all
 * three. Main sets the language, answers the top-level options, looks up the name and hands the
 * remaining arguments to the handler. Error messages here go through Complain to standard error,
 * while help that was asked for goes to standard output.
 */
#include "app/commands.h"

#include <cstdio>
#include <string_view>

#include "app/export.h"
#include "app/help.h"
#include "app/host_messages.h"
#include "app/import.h"
#include "app/suggest.h"
#include "app/tr.h"
#include "tavlo/shown_text.h"

#ifndef TAVLO_VERSION
#error "TAVLO_VERSION must name the project version"
#endif

namespace tavlo::app {

// The table is built on the first call and lives until the program ends, so the reference returned
// here and the pointers FindCommand takes into it stay valid. Nothing may make it mutable and
// append to it later, since a growing vector would move its rows.
const std::vector<Command>& Commands() {
  // Each row fills Command by position: name, operands, summary, description, options function,
  // handler. Four of the fields are plain C strings, so two texts swapped by mistake would still
  // compile.
  static const std::vector<Command> kCommands = {
      {"init", "", N_("create the payroll tables, optionally with a demo company"),
       N_("Creates the payroll tables in a new or empty database and refuses one that has tables. "
          "With --demo it adds a company of N employees with the concept PRIM and its variables "
          "for the second semester of 2026, the periods 24 (type QUIN) and 12 (type MENS), salary "
          "histories, earlier spells, pay, hours and absences."),
       InitOptionHelp, InitCommand},
      {"run", "", N_("compute the service bonus of a payroll and write its report"),
       N_("Computes the service bonus of concept CPT for period CPR and class CLASS, records each "
          "positive value as a novelty in NVN, all in one transaction, and writes the report. A "
          "run "
          "whose novelties are recorded already is refused unless --replace is given. At the end "
          "it prints the number of novelties written, their total value and hours, and every file "
          "written."),
       RunOptionHelp, RunCommand},
      {"import", "FILE.csv...", N_("load CSV files into the payroll tables"), kImportDescription,
       ImportOptionHelp, ImportCommand},
      {"export", "DIR", N_("write every payroll table as a CSV file"), kExportDescription,
       ExportOptionHelp, ExportCommand},
      {"trace", "", N_("print the trace lines of the last traced run"),
       N_("Prints the lines that the last traced run wrote into the trace table RRU, in the order "
          "they were written, one a line with trailing blanks cut: those of a run with --trace or "
          "--trace-employee, or of one traced through the concept variables DEBUG and DebugEmp. "
          "With --employee only the lines of that employee's trace."),
       TraceOptionHelp, TraceCommand},
      {"explain", "", N_("show how the run computes one employee's bonus, and why"),
       N_("Computes the run of concept CPT for period CPR and class CLASS as a dry run (rolled "
          "back: nothing is recorded, no file written, nothing printed) and shows, for the "
          "employee EMPLEADO, what the run computed and why: who the employee is; the bonus "
          "period, its days on the 360-day calendar, the earlier spells, the minimum and the "
          "absences; the salary base, fixed or averaged, with every pay row summed; and the "
          "value with its formula and the novelty the run writes, or the reason there is "
          "none. Dates and amounts are in the form of the messages' language. A run recorded "
          "already is explained as it would be computed again."),
       ExplainOptionHelp, ExplainCommand},
      {"totals", "", N_("total a recorded run's novelties per cost centre, for the ledger"),
       N_("Totals the novelties that a recorded run wrote into NVN per cost centre (COD_1, or the "
          "code --by names): the count, the value and the hours of each centre, each the exact "
          "sum of its novelties rounded once to the cent, and the grand total, the run's. Where "
          "the payroll books the bonus month by month as a provision (the concepts of a "
          "grouping, named by the concept variable Agrup_Cpt_PV or --provision-grouping), it "
          "shows the provision booked from F_IniSem to F_FinalSem beside the bonus, per employee "
          "and per centre, and the adjustment (the bonus less the provision), also for the "
          "employees of the run's type and class with a provision and no bonus. A table, or JSON "
          "with --json; --csv also writes the totals per centre for the ledger."),
       TotalsOptionHelp, TotalsCommand},
      {"compare", "", N_("compare the novelties of two recorded runs, employee by employee"),
       N_("Compares the novelties of two recorded runs: the first named by its key as run takes "
          "it, the second by the same key with any --with- option in place (this December against "
          "last "
          "June, run 2 against run 1). For each employee whose novelty changed it shows the old "
          "and new value and hours, the difference of the value and its percent of the old one; "
          "the employees added and removed; then how many stayed the same and the old and new "
          "totals, each the exact sum of its novelties rounded once. --over shows only the "
          "changes larger than an amount or a percent. A table, or JSON with --json; --csv also "
          "writes the employees shown."),
       CompareOptionHelp, CompareCommand},
      {"help", "[COMMAND]", N_("show the usage, or the options of one command"),
       N_("Shows the usage of every command, or, given a COMMAND, what it does and every option "
          "it takes with its meaning and default."),
       nullptr, HelpCommand},
  };
  return kCommands;
}

// A linear scan with an exact, case-sensitive match: "run" is found, "Run" and "ru" are not. A
// null result is an ordinary answer that callers must test before they use it; both callers here
// turn it into a usage error.
const Command* FindCommand(const std::string& name) {
  for (const Command& c : Commands()) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

// The three signal statuses follow the shell's custom of 128 plus the signal number: SIGHUP is 1,
// so 129; SIGINT is 2, so 130; SIGTERM is 15, so 143. A status added to the enum needs a row here
// as well, because nothing ties the two lists together at compile time.
const std::vector<ExitMeaning>& ExitStatuses() {
  static const std::vector<ExitMeaning> kStatuses = {
      {kExitOk, N_("the run finished (also with no employees); help and --version")},
      {kExitStopped,
       N_("the run was stopped (the reason is on standard error) or cancelled at the destination "
          "question (\"tavlo: cancelled: nothing was written\"); nothing was written; import and "
          "export: the database failed on other than a value (import loaded nothing)")},
      {kExitUsage,
       N_("bad command line, a database that cannot be opened, a table or column missing, an "
          "unknown concept, period or payroll type; import: a file or a value refused (nothing was "
          "loaded); export: a value unfit for its column (no file written)")},
      {kExitRefused, N_("refused: the run's novelties exist already (see --replace)")},
      {kExitOutputFailed,
       N_("the run finished and was committed, but an output (text file, page image, index, "
          "print) could not be written; each is named on standard error")},
      {kExitCommitUnknown,
       N_("PostgreSQL: the connection broke (or the server fell silent) while the run was being "
          "committed, so the server may have committed it; run the same command again to find "
          "out: it exits 3 (\"the run is recorded already\") when the run was committed, and "
          "otherwise runs it")},
      {kExitNotRecorded,
       N_("totals and compare: the run named (or the run compared with) is not recorded: NVN "
          "holds no novelty of it")},
      {kExitHangUp,
       N_("SIGHUP before the commit: the run was rolled back and no output was written (\"tavlo: "
          "interrupted (SIGHUP); nothing was written\")")},
      {kExitInterrupted, N_("SIGINT (Ctrl-C) before the commit: the same")},
      {kExitTerminated, N_("SIGTERM before the commit: the same")},
  };
  return kStatuses;
}

// The macro comes from the build and must expand to a string literal, since it is returned as a C
// string; the #error above stops a build that leaves it undefined.
const char* Version() { return TAVLO_VERSION; }

// Whatever a message holds from data or files, no control character of it
// reaches the terminal: each shows escaped (tavlo/shown_text.h).
void Complain(const std::string& message) {
  // The message is an argument of the format and not the format itself, so a percent sign in a
  // file name or a database text prints as it stands.
  std::fprintf(stderr, "tavlo: %s\n", ShownText(message, kShownWhole).c_str());
}

// Returns the status so that a caller can report and leave in one statement, as in "return
// UsageError(...)". The hint takes a line of its own, without the "tavlo: " prefix.
int UsageError(const std::string& message) {
  Complain(message);
  std::fputs(Tr("Try 'tavlo help' for the usage.\n"), stderr);
  return kExitUsage;
}

void ComplainHeld(const Status& st) {
  Complain(Format(Tr("another process holds the database (%s); nothing was written, try again "
                     "when it is done"),
                  st.message()));
}

// Splits failures by what the user can do about them: a busy database may open on a later try and
// gives 1, while other failures to open give 2, the same status as a bad command line. The busy
// case must be tested first, because the general branch would report it as an ordinary failure to
// open.
int ComplainNotOpened(const Status& st) {
  if (st.IsBusy()) {
    ComplainHeld(st);
    return kExitStopped;
  }
  Complain(HostMessage(st.message()));
  return kExitUsage;
}

// The candidates come from the table at the time of the call, so the hint cannot name a command
// that does not exist. An empty answer from Nearest means that no name is close enough, and the
// message then leaves the question out. The text is only built here; the caller prints it.
std::string UnknownCommand(const std::string& name) {
  std::vector<std::string> names;
  for (const Command& c : Commands()) names.push_back(c.name);
  std::string near = Nearest(name, names);
  return near.empty() ? Format(Tr("unknown command %s"), name)
                      : Format(Tr("unknown command %s; did you mean %s?"), name, near);
}

// Main also calls this with an empty list for "--help" and "-h", so both print the same text as a
// bare "help". Two or more words are refused before the lookup: "help run import" fails even
// though both commands exist.
int HelpCommand(const Args& args) {
  if (args.empty()) {
    std::fputs(UsageText().c_str(), stdout);
    return kExitOk;
  }
  if (args.size() > 1) return UsageError(Tr("help takes one command at most"));
  const Command* c = FindCommand(args[0]);
  if (c == nullptr) return UsageError(UnknownCommand(args[0]));
  std::fputs(CommandHelp(*c).c_str(), stdout);
  return kExitOk;
}

// The order of the tests matters. The language is set before any text is printed, and argc is
// checked before argv[1] is read. Top-level options are then compared ahead of the table lookup,
// and what is left must be a subcommand or an error.
int Main(int argc, char** argv) {
  UseUserLanguage();
  if (argc < 2) {
    // With no command at all the usage is an error message: it goes to standard error with status
    // 2, where "help" prints the same text on standard output with status 0. A script that
    // captures the output therefore does not take it for a result.
    std::fputs(UsageText().c_str(), stderr);
    return kExitUsage;
  }
  std::string name = argv[1];
  // The handler gets only what follows the subcommand's name: for "tavlo export out" the list
  // holds the one word "out".
  Args args(argv + 2, argv + argc);
  if (name == "--help" || name == "-h") return HelpCommand({});
  if (name == "--version") {
    std::printf("tavlo %s\n", Version());
    return kExitOk;
  }
  const Command* c = FindCommand(name);
  // An unknown word with a leading dash is reported as an option and matched against the two long
  // top-level options, so "--versoin" is not compared with command names.
  if (c == nullptr && name.starts_with("-")) {
    return UsageError(UnknownOption(name, Nearest(name, {"--help", "--version"})));
  }
  if (c == nullptr) return UsageError(UnknownCommand(name));
  // The option wins wherever it stands, even after arguments the command would refuse, because
  // this loop ends before the handler parses anything. Asking for help thus never opens a
  // database. Only the exact word "--help" counts here; "-h" after a command is passed on to it.
  for (const std::string& arg : args) {
    if (arg == "--help") {
      std::fputs(CommandHelp(*c).c_str(), stdout);
      return kExitOk;
    }
  }
  return c->run(args);
}

}  // namespace tavlo::app
