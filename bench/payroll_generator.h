// A payroll of N employees for the benchmark: one payroll type, one class,
// a year of pay and hours in ACU for five concepts each (24 half-month
// periods), two salary rows, some earlier spells, and the concept PRIM with
// its variables for the second semester of 2026 on the average-salary way.
//
// Thread safety: works on the engine given, on the calling thread.
// Failure contract: returns the first engine error; the data is then partial
// and the caller throws the database away.
#ifndef TAVLO_BENCH_PAYROLL_GENERATOR_H_
#define TAVLO_BENCH_PAYROLL_GENERATOR_H_

#include <cstdint>

#include "tavlo/engine.h"

namespace tavlo::bench {

Status GeneratePayroll(Engine& db, int64_t employees, uint64_t seed);

}  // namespace tavlo::bench

#endif  // TAVLO_BENCH_PAYROLL_GENERATOR_H_
