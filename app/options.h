// The command line of `tavlo init`, `tavlo run`, `tavlo trace`, `tavlo explain`,
// `tavlo totals`, `tavlo compare`, `tavlo import` and `tavlo export`: parsed into plain option
// sets, with every value checked against the field it goes into. Each
// command's options are one table, from which both the parser and the help
// (InitOptionHelp(), RunOptionHelp(), TraceOptionHelp()) are made.
//
// Thread safety: pure functions.
// Failure contract: Parse* return an invalid-use Status whose message is one
// short text naming the option at fault (the caller prefixes "tavlo: ").
#ifndef TAVLO_APP_OPTIONS_H_
#define TAVLO_APP_OPTIONS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tavlo/host.h"
#include "tavlo/status.h"

namespace tavlo::app {

struct InitOptions {
  std::string db;
  int64_t demo = 0;  // employees of the demo company; 0: schema only
  uint64_t seed = 1;
};

struct RunOptions {
  std::string db;
  std::string concept_code;
  std::string period;
  std::string class_nom;
  std::string type;  // empty: the period's payroll type
  std::string run_number = "1";
  std::string user;     // empty: the login name
  std::string company;  // used when has_company
  bool has_company = false;
  bool has_destination = false;
  bool has_output = false;  // --output given: device.output is the user's
  bool replace = false;
  bool json = false;     // the summary as one JSON object
  bool dry_run = false;  // compute and report, then roll back; write nothing
  TraceRequest trace;    // given: over CVR's DEBUG and DebugEmp
  // --csv: the file of the report's lines (empty: none); --decimal-comma:
  // written in the Spanish convention whatever the locale.
  std::string csv;
  bool decimal_comma = false;
  DeviceRequest device;
};

struct TraceOptions {
  std::string db;
  std::string employee;  // empty: every line
};

// `tavlo explain`: the run's key as `run` takes it (in `run`) and the
// employees to explain.
struct ExplainOptions {
  RunOptions run;
  std::vector<std::string> employees;  // in the order given, each once
  bool json = false;
};

// `tavlo totals`: the run's key in `run` (its db, concept, period, class,
// type and run number, as `tavlo run` takes them).
struct TotalsOptions {
  RunOptions run;
  std::string by = "COD_1";        // the NVN column of the centre: COD_1, COD_2 or COD_3
  std::string provision_grouping;  // empty: the concept variable Agrup_Cpt_PV
  bool json = false;
  std::string csv;  // the ledger's file; empty: none
};

// Which changes `tavlo compare --over` shows: those of the value by more
// than `amount` (pesos), or by more than `amount` percent of the old value.
struct Threshold {
  bool given = false;
  bool percent = false;
  double amount = 0;
};

// `tavlo compare`: the first run's key in `run`, the second's in `with`
// (the first's with any --with-* in place).
struct CompareOptions {
  RunOptions run;
  RunOptions with;
  Threshold over;
  bool json = false;
  std::string csv;  // empty: none
};

// `tavlo import`: the database and the CSV files to load into it.
struct ImportOptions {
  std::string db;
  bool replace = false;
  std::vector<std::string> paths;  // in the order given
};

// `tavlo export`: the database and the folder to write its tables to.
struct ExportOptions {
  std::string db;
  std::string dir;
};

// What the help says of one option.
struct OptionHelp {
  std::string name;      // "--period"
  std::string value;     // what its value is called ("CPR"); empty for a flag
  std::string meaning;   // one or two sentences
  std::string fallback;  // what holds when it is not given; empty when nothing
  bool required = false;
};

// The options of each command, in the order the help lists them.
std::vector<OptionHelp> InitOptionHelp();
std::vector<OptionHelp> RunOptionHelp();
std::vector<OptionHelp> TraceOptionHelp();
std::vector<OptionHelp> ExplainOptionHelp();
std::vector<OptionHelp> TotalsOptionHelp();
std::vector<OptionHelp> CompareOptionHelp();
std::vector<OptionHelp> ImportOptionHelp();
std::vector<OptionHelp> ExportOptionHelp();

// The largest demo company `init --demo` makes.
inline constexpr int64_t kMaxDemoEmployees = 1000000;

Status ParseInit(const std::vector<std::string>& args, InitOptions* out);
Status ParseRun(const std::vector<std::string>& args, RunOptions* out);
Status ParseTrace(const std::vector<std::string>& args, TraceOptions* out);
Status ParseExplain(const std::vector<std::string>& args, ExplainOptions* out);
Status ParseTotals(const std::vector<std::string>& args, TotalsOptions* out);
Status ParseCompare(const std::vector<std::string>& args, CompareOptions* out);
Status ParseImport(const std::vector<std::string>& args, ImportOptions* out);
Status ParseExport(const std::vector<std::string>& args, ExportOptions* out);

// The canonical spelling of a destination given in any letter case, or the
// empty text when it is none of Pantalla, Disco, Archivo, MetaFile.
std::string CanonicalDestination(std::string_view name);

}  // namespace tavlo::app

#endif  // TAVLO_APP_OPTIONS_H_
