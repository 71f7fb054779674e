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

namespace tavlo::app {

struct NoveltyAmount {
  double value = 0;
  double hours = 0;
};

// Employee code -> its value and hours in the run, summed.
using RunNovelties = std::map<std::string, NoveltyAmount>;

Status ReadNovelties(Engine& db, const RunKey& key, RunNovelties* out);

// The report's lines, each ending in a newline; employees in code order.
std::string ReplaceReport(const RunNovelties& before, const RunNovelties& after);

}  // namespace tavlo::app

#endif  // TAVLO_APP_REPLACE_REPORT_H_
