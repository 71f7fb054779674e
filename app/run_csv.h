// The report's lines for a spreadsheet and for the electronic payroll:
// the file of `tavlo run --csv FILE` and the "lines" of `run --json`.
//
// The file has a header row, in the messages' language, and one row per
// detail line of the report, in report order:
//
//   Employee, Name, Hire date, Days paid, Hours, Exact value, Value in pesos,
//   Cost centre, Observation, Bonus element: days, Bonus element: payment,
//   Bonus element: non-salary payment
//
// Every figure is the run's own: the exact value as computed (the shortest
// digits that read back to it), the value in whole pesos as the report shows
// it, the days paid, and for a line with a novelty its hours (NVN.HORAS) and
// the electronic payroll's bonus element: its days (the days paid), its
// payment (NVN.VALOR to the cent) and its non-salary payment (0: the legal
// service bonus is reported as a payment, not as a non-salary one). A line
// without a novelty leaves the hours and the element empty; the line of an
// employee without salary leaves every figure empty.
//
// Two conventions: a comma between fields, a decimal point and dates
// YYYY-MM-DD; or, the Spanish one, a semicolon, a decimal comma and dates
// DD/MM/YYYY. Numbers never have thousands separators or quotes, so that a
// spreadsheet set to the convention's locale reads them as numbers and
// dates. Texts are always in double quotes (a quote inside doubled); a text
// that starts with '=', '+', '-', '@', a tab or a carriage return gets a
// leading apostrophe, so that no spreadsheet takes it for a formula. UTF-8,
// no byte-order mark, lines ending in LF.
//
// Thread safety: pure functions, except StageReportLines(), which works on
// the run it is given on its host's thread.
// Failure contract: StageReportLines() names a file it cannot write in
// RunState::failures and never publishes it; nothing throws.
#ifndef TAVLO_APP_RUN_CSV_H_
#define TAVLO_APP_RUN_CSV_H_

#include <string>
#include <vector>

#include "tavlo/host.h"

namespace tavlo::app {

// Whether the file follows the Spanish convention: `decimal_comma`
// (--decimal-comma), or a locale of Spanish: the first of LC_ALL,
// LC_MESSAGES and LANG that is set names a language "es".
bool SpanishConvention(bool decimal_comma);

// The header row and the rows of `lines`, each ending in a newline.
std::string ReportLinesHeader(bool spanish);
std::string ReportLineRow(const ReportLine& line, bool spanish);

// The lines as a JSON array of objects, one per line:
//   {"employee", "name", "hire_date" ("YYYY-MM-DD" or null), "days_paid",
//    "hours", "value", "report_value", "cost_centre", "observation",
//    "bonus_element": {"days", "payment", "non_salary_payment"}}
// where a figure the row leaves empty is null, and "bonus_element" is null
// for a line without a novelty.
std::string ReportLinesJson(const std::vector<ReportLine>& lines);

// Writes the run's lines (RunState::lines) to `file` under a temporary name,
// staged to be put in place with the run's other outputs after the commit.
void StageReportLines(RunState& run, const std::string& file, bool spanish);

}  // namespace tavlo::app

#endif  // TAVLO_APP_RUN_CSV_H_
