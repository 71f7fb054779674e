// Loading payroll tables from CSV files (csv.h): each file's name, without
// ".csv" and in any letter case, names its table; its header line names the
// columns, in any order and letter case. A column the header leaves out, and
// an unquoted empty field, take the column's default (no date for a date); a
// quoted empty field is an empty text. Every value is checked against its
// field (records.h) before it is sent: texts fit their width in bytes and are
// UTF-8, numbers and dates are numbers and dates (csv::ParseNumber,
// csv::ParseDate); a text holds no NUL byte, and a date variable of CVR
// (F_IniSem, F_FinalSem, F_IniAcu, F_InicialPr, F_FinalPr) is YYYY-MM-DD or
// a day number, as the run reads it (F_FinalPr may be empty). Rows go in
// with prepared inserts of many rows each.
//
// Thread safety: uses only the engine given, on the calling thread.
// Failure contract: the first fault stops the load and is returned, named by
// file, line and column ("emp.csv line 4, column F_ANTIGUEDAD: ..."); an
// invalid-use Status for a fault of the files, the engine's Status (with the
// file and line in front) for a row the database refuses. The caller owns the
// transaction and rolls it back.
#ifndef TAVLO_APP_IMPORT_H_
#define TAVLO_APP_IMPORT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "app/options.h"
#include "tavlo/engine.h"
#include "tavlo/status.h"

namespace tavlo::app {

struct LoadedFile {
  std::string name;   // the file's name, without its folder
  std::string table;  // upper case
  int64_t rows = 0;
  int64_t replaced = -1;  // the rows deleted first (--replace); -1 when none were
};

// What the help says of `tavlo import` (its options: options.h).
extern const char kImportDescription[];

// Loads every file of `paths` into `db`, in order; with `replace` the rows a
// file's table holds are deleted before its rows go in. A table given twice
// is refused before anything is loaded, and a second row of VSY, the company
// (one row), when it comes.
Status ImportFiles(Engine& db, const std::vector<std::string>& paths, bool replace,
                   std::vector<LoadedFile>* loaded);

}  // namespace tavlo::app

#endif  // TAVLO_APP_IMPORT_H_
