// A total of the current employee's payroll history: O_SALPRO over one
// concept grouping and a range of days, as the salary base and the earlier
// employment spells take it.
//
// Thread safety: works on the calling thread's host.
// Failure contract: none; O_SALPRO's result is returned as it is.
#ifndef TAVLO_BONUS_PAYROLL_SUM_H_
#define TAVLO_BONUS_PAYROLL_SUM_H_

#include "frame/frame.h"

namespace tavlo {

// O_SALPRO for the current employee over `grouping` from `start` to `end`,
// both cut to whole days; kind 0 pay, 1 hours. `role` names what the sum is
// for in an explanation (ExplainedSum::role).
Real SumOf(Frame& f, const Fixed<4>& grouping, Real start, Real end, Byte kind, const char* role);

}  // namespace tavlo

#endif  // TAVLO_BONUS_PAYROLL_SUM_H_
