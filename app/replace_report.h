// What a rerun with --replace changed against the novelties it replaced: the
// employees added and removed, those whose value or hours changed (old and
// new), and the old and new totals; the comparison of app/compare.h, said in
// lines.
//
// Thread safety: plain functions.
// Failure contract: CompareReplaced() returns the engine's error; nothing
// throws.
#ifndef TAVLO_APP_REPLACE_REPORT_H_
#define TAVLO_APP_REPLACE_REPORT_H_

#include <string>
#include <vector>

#include "app/compare.h"

namespace tavlo::app {

// The comparison of a replacement: its counts and totals, and the employees
// that it changed (added, removed or changed, in code order); the unchanged
// are only counted, so that what is held grows with the changes alone.
struct Replaced {
  Comparison counts;
  std::vector<EmployeeChange> changes;
};

// Compares the replaced novelties with the new ones, both read in code order
// (QueryNovelties()), in one pass.
Status CompareReplaced(ResultSet& before, ResultSet& after, Replaced* out);

// The report's lines, each ending in a newline; employees in code order.
// Every amount, the totals too, is the exact sum of its novelties rounded
// once to the cent; the change of a total is the difference of the two
// totals shown.
// A dry run's report compares with the novelties it would replace.
std::string ReplaceReport(const Replaced& r, bool dry_run);

}  // namespace tavlo::app

#endif  // TAVLO_APP_REPLACE_REPORT_H_
