// What the commands that read a recorded run share: opening the payroll,
// finding the run by its key as `tavlo run` finds it, naming it, laying out a
// table of figures, and writing a CSV file whole.
//
// Thread safety: works on the calling thread's Host.
// Failure contract: the functions returning an exit status have said why on
// standard error; WriteWholeFile(), WriteFault() and RefuseLink() return an
// I/O error naming the file; nothing throws.
#ifndef TAVLO_APP_RECORDED_RUN_H_
#define TAVLO_APP_RECORDED_RUN_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/run_setup.h"
#include "tavlo/engine.h"
#include "tavlo/exact_sum.h"

namespace tavlo::app {

// A run whose novelties NVN holds, and its key as the run's summary names it.
struct RecordedRun {
  RunKey key;
  std::string concept_code;
  std::string type;
  std::string class_nom;
  std::string year;
  std::string month;
  std::string period;  // the code of CPR given
  std::string prd;     // NVN's PRD
  std::string run_number;
  int64_t novelties = 0;
};

// Opens `db` and checks its tables as `tavlo run` does. kExitOk and *out, or
// the exit status after saying why.
int OpenPayroll(const std::string& db, std::unique_ptr<Engine>* out);

// Finds the run of `o` as `tavlo run` would record it (the concept, the
// period, its payroll type or `o.type`, the class and the run number),
// through ThisHost() attached to `db`. kExitOk and *out when NVN holds
// novelties of it; kExitUsage for an unknown code; kExitNotRecorded when NVN
// holds none.
int FindRecordedRun(const RunOptions& o, Engine& db, RecordedRun* out);

// "concept PRIM, period 24 (2026-12, period 2), type QUIN, class 01, run
// number 1".
std::string RunLabel(const RecordedRun& r);

// The run's key as the JSON object of `tavlo run --json` has it.
std::string RunJson(const RecordedRun& r);

// A cell of the table a command prints for the data: control characters
// escaped, an empty text shown "(no code)".
std::string ShownCode(const std::string& code);

// `rows` as columns of text, each cell padded to its column's width (UTF-8
// characters counted), right-aligned where `right` says so, two blanks
// between columns, each row a line.
std::string TextTable(const std::vector<std::vector<std::string>>& rows,
                      const std::vector<bool>& right);

// The headings of a table kept as one message, "employee|value": split at
// each '|'.
std::vector<std::string> Headings(const char* message);

// One CSV record of `fields` (RFC 4180), ending in CRLF.
std::string CsvRecord(const std::vector<std::string>& fields);

// Writes `content` into `path` under a temporary name beside it, then puts
// it in place: the file is whole or as it was. A symbolic link at `path` is
// refused.
Status WriteWholeFile(const std::string& path, const std::string& content);

// The error of a file that cannot be written: "cannot write PATH: REASON".
Status WriteFault(const std::string& path, int error);

// An error when a symbolic link stands at `path`: a rename would replace the
// link, not write through it, and a link there is another's doing.
Status RefuseLink(const std::string& path);

// Makes a new file beside `path`, named .NAME.XXXXXX (created anew, O_EXCL:
// it never opens another's file nor follows a link), readable as the umask
// allows; its descriptor and, in *temporary, its name; -1 with errno set on
// failure.
int MakeBeside(const std::string& path, std::string* temporary);

}  // namespace tavlo::app

#endif  // TAVLO_APP_RECORDED_RUN_H_
