// The steps of `tavlo run` before the procedure is called: positioning the
// concept, period and payroll type, the globals, the output device and the
// novelties of an earlier run.
//
// Thread safety: works on the calling thread's Host.
// Failure contract: PositionRecords() and CountNovelties() return a Status
// whose message is short enough to show as it is; nothing throws.
// REQUIRES: ThisHost() has an engine attached.
#ifndef TAVLO_APP_RUN_SETUP_H_
#define TAVLO_APP_RUN_SETUP_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"
#include "tavlo/engine.h"
#include "tavlo/host.h"

namespace tavlo::app {

// Positions CPT, CPR and TNM of `h` on the run's concept, period and payroll
// type (the period's type unless options.type is given). Not found, with
// "unknown concept X" and the like, when a record is missing; the table's
// own error, with "cannot read TABLE: ...", when it cannot be read. A value
// of these rows that is unfit for its field (a text in a number column) is
// left noted in h.run.fault, cleared first, for the caller to refuse the run:
// the procedure starts with a clean note and does not read them again.
Status PositionRecords(const RunOptions& options, Host& h);

// The codes of the first column of the rows of `sql` (with `params` bound),
// in the rows' order, for a message: "01, 02", or the first ten then
// "and N more". Sets *count to the number of rows. NULL reads "(null)";
// trailing blanks are cut. The engine's error when the rows cannot be read.
Status ListCodes(Engine& db, const std::string& sql, const std::vector<Value>& params,
                 std::string* listed, int64_t* count);

// Sets GLO of `h` for the run; the company's name from VSY unless
// options.has_company. VSY's error, as "cannot read VSY: ...", when it cannot
// be read. REQUIRES: PositionRecords() succeeded.
Status SetGlobals(const RunOptions& options, Host& h);

// The name of the person running the command, cut to 20 bytes.
std::string LoginName();

// The current printer: $PRINTER, else $LPDEST, else the default destination
// of the print system's options files; empty when none is known.
std::string CurrentPrinter();

// Fills h.device from the options. At a terminal with no destination given,
// asks for one on `out`, reading the answer from `in`; an empty answer (or the
// end of input) cancels the device dialog. For "Disco" without --output the
// print file is the default base with ".pdf".
void SetDevice(const RunOptions& options, bool interactive, std::FILE* in, std::FILE* out, Host& h);

// What a finished batch run without --print says of a destination that
// shows or prints the report: "Pantalla" had no terminal to show it at,
// "Disco" wrote no print file. Empty otherwise.
std::string NothingPrintedNote(const Host& h);

// The condition that text column `column`, at most `width` bytes wide, holds
// `value` with trailing blanks ignored on both sides: "COL = ?", or
// "COL IN (?, ?, ...)" with the value and each padding of it up to the
// width, so that an index on the column is still of use. The parameters are
// appended to *params.
std::string BlankPaddedMatch(std::string_view column, std::string_view value, size_t width,
                             std::vector<Value>* params);

// The condition and parameters that pick the novelties of this run from NVN,
// each key text matched with trailing blanks ignored.
struct RunKey {
  std::string where;
  std::vector<Value> params;
  // The key's texts, trailing blanks cut: concept, type, class, year, month,
  // period, run number.
  std::vector<std::string> texts;
};
RunKey NoveltyKey(const Host& h);

// Sets *count to the number of novelties of this run in NVN.
Status CountNovelties(Engine& db, const RunKey& key, int64_t* count);

}  // namespace tavlo::app

#endif  // TAVLO_APP_RUN_SETUP_H_
