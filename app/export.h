// Writing every payroll table to a folder as CSV files that ImportFiles()
// (import.h) reads back: one file a table, named after it in lower case
// ("emp.csv"), comma-separated, a header line of the columns in the table's
// order, rows sorted by all their columns. Dates are YYYY-MM-DD and a missing
// date an unquoted empty field; numbers are written in full, never with an
// exponent; a text is quoted when it is empty or holds a comma, a semicolon,
// a quote or a line break.
//
// Every cell is checked as the run reads it: a number column holds a number,
// a whole-number column a whole number, a date column a date, a text no NUL
// byte. Each file is written under a temporary name beside its own
// (".emp.csv.XXXXXX") and renamed into place only when every file is whole;
// a symbolic link at a file's name is refused before anything is written.
//
// Thread safety: uses only the engine given, on the calling thread.
// Failure contract: the first read, value or write that fails stops the
// export and is returned, naming the table and row (a data Status) or the
// file (an I/O Status); no file is put in place and the temporary ones go.
#ifndef TAVLO_APP_EXPORT_H_
#define TAVLO_APP_EXPORT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "app/options.h"
#include "tavlo/engine.h"
#include "tavlo/status.h"

namespace tavlo::app {

struct ExportedTable {
  std::string table;
  std::string path;
  int64_t rows = 0;
};

// What the help says of `tavlo export` (its options: options.h).
extern const char kExportDescription[];

// Writes every table of the schema from `db` into the folder `dir`, which is
// made when it is missing.
Status ExportTables(Engine& db, const std::string& dir, std::vector<ExportedTable>* written);

// A number as the export writes it: the shortest text that reads back as the
// same number, in plain decimal notation ("1200000", "0.6667").
std::string PlainNumber(double v);

}  // namespace tavlo::app

#endif  // TAVLO_APP_EXPORT_H_
