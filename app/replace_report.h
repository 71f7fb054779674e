// What a rerun with --replace changed against the novelties it replaced: the
// employees added and removed, those whose value or hours changed (old and
// new), and the old and new totals.
//
// Thread safety: plain functions on the engine given.
// Failure contract: ReadNovelties() returns the engine's error; nothing
// throws.
#ifndef TAVLO_APP_REPLACE_REPORT_H_
#define TAVLO_APP_REPLACE_REPORT_H_

#include <map>
#include <string>

#include "app/run_setup.h"
#include "tavlo/engine.h"
#include "tavlo/exact_sum.h"

namespace tavlo::app {

// The value and hours of an employee's novelties, summed exactly.
struct NoveltyAmount {
  ExactSum value;
  ExactSum hours;
};

// Employee code -> its value and hours in the run.
using RunNovelties = std::map<std::string, NoveltyAmount>;

Status ReadNovelties(Engine& db, const RunKey& key, RunNovelties* out);

// The report's lines, each ending in a newline; employees in code order.
// Every amount, the totals too, is the exact sum of its novelties rounded
// once to the cent; the change of a total is the difference of the two
// totals shown.
// A dry run's report compares with the novelties it would replace.
std::string ReplaceReport(const RunNovelties& before, const RunNovelties& after, bool dry_run);

}  // namespace tavlo::app

#endif  // TAVLO_APP_REPLACE_REPORT_H_
