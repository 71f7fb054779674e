// The demo company of `tavlo init --demo N`: a payroll of N employees with
// their salary histories, earlier spells, pay and hours for the second
// semester of 2026, and the concept PRIM with its variables, ready to run.
//
// The first employees are the payroll's special cases (no salary, inactive,
// another class, excluded, fixed contract, union members with earlier spells,
// salary changes, hires inside and after the semester...); the others are
// drawn at random from the seed.
//
// Thread safety: uses only the engine given.
// Failure contract: returns the engine's first error; the caller owns the
// transaction and rolls it back.
#ifndef TAVLO_APP_DEMO_H_
#define TAVLO_APP_DEMO_H_

#include <cstdint>
#include <string>

#include "tavlo/engine.h"

namespace tavlo::app {

struct DemoSummary {
  int64_t employees = 0;
  int64_t pay_records = 0;  // rows of ACU
  std::string concept_code;
  std::string periods;  // e.g. "24 (QUIN), 12 (MENS)"
};

// REQUIRES: the schema exists and its tables are empty; employees >= 1.
Status FillDemo(Engine& db, int64_t employees, uint64_t seed, DemoSummary* summary);

}  // namespace tavlo::app

#endif  // TAVLO_APP_DEMO_H_
