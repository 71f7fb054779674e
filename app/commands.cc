#include "app/commands.h"

#include <cstdio>
#include <string_view>

namespace tavlo::app {
namespace {

struct Command {
  const char* name;
  int (*run)(const Args& args);
};

const Command kCommands[] = {
    {"init", InitCommand},   {"run", RunCommand}, {"help", HelpCommand},
    {"--help", HelpCommand}, {"-h", HelpCommand},
};

}  // namespace

const char* UsageText() {
  return "usage:\n"
         "  tavlo init --db DB [--demo N] [--seed S]\n"
         "  tavlo run  --db DB --concept CPT --period CPR --class CLASS [--type TNM]\n"
         "             [--run-number ENVIO] [--user NAME] [--company NAME]\n"
         "             [--destination Pantalla|Disco|Archivo|MetaFile] [--output BASE]\n"
         "             [--print | --no-print] [--printer NAME] [--copies N]\n"
         "             [--font FACE,SIZE[,COLOR[,STYLE]]] [--landscape] [--replace]\n"
         "  tavlo help\n"
         "\n"
         "DB is an SQLite file or a postgresql:// URL.\n"
         "init creates the payroll schema in a new or empty database; --demo N fills it\n"
         "with a demo company of N employees (the same seed gives the same data).\n"
         "run computes the service bonus of concept CPT for period CPR and class CLASS,\n"
         "records the novelties in NVN and writes the report.\n"
         "\n"
         "exit status: 0 done, 1 run stopped (nothing written), 2 bad command line or\n"
         "database, 3 the run's novelties exist already (use --replace), 4 done but an\n"
         "output could not be written.\n";
}

void Complain(const std::string& message) { std::fprintf(stderr, "tavlo: %s\n", message.c_str()); }

int UsageError(const std::string& message) {
  Complain(message);
  std::fputs("Try 'tavlo help' for the usage.\n", stderr);
  return kExitUsage;
}

int HelpCommand(const Args&) {
  std::fputs(UsageText(), stdout);
  return kExitOk;
}

int Main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(UsageText(), stderr);
    return kExitUsage;
  }
  std::string_view name = argv[1];
  Args args(argv + 2, argv + argc);
  for (const Command& c : kCommands) {
    if (name == c.name) return c.run(args);
  }
  return UsageError("unknown command " + std::string(name));
}

}  // namespace tavlo::app
