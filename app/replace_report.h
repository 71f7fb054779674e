// What a rerun with --replace changed against the novelties it replaced: the
// employees added and removed, those whose value or hours changed (old and
// new), and the old and new totals; the comparison of app/compare.h, said in
// lines.
//
// Thread safety: pure functions.
// Failure contract: none.
#ifndef TAVLO_APP_REPLACE_REPORT_H_
#define TAVLO_APP_REPLACE_REPORT_H_

#include <string>

#include "app/compare.h"

namespace tavlo::app {

// The report's lines, each ending in a newline; employees in code order.
// Every amount, the totals too, is the exact sum of its novelties rounded
// once to the cent; the change of a total is the difference of the two
// totals shown.
// A dry run's report compares with the novelties it would replace.
std::string ReplaceReport(const RunNovelties& before, const RunNovelties& after, bool dry_run);

}  // namespace tavlo::app

#endif  // TAVLO_APP_REPLACE_REPORT_H_
