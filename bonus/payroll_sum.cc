/*
 * Runs O_SALPRO for the current employee and labels the sum for the explanation.
 */
#include "bonus/payroll_sum.h"

#include "bonus/day_count.h"
#include "tavlo/routines.h"

namespace tavlo {

Real SumOf(Frame& f, const Fixed<4>& grouping, Real start, Real end, Byte kind, const char* role) {
  const EmpRecord& e = f.h.EMP;
  Real sum = O_SALPRO(e.SAL_A.View(), e.SAL_B.View(), e.EMPLEADO.View(), grouping.View(),
                      WholeDay(start), WholeDay(end), kind, 0, 0, 0);
  ExplainedEmployee* x = Explained(f.h);
  // The label goes on the last entry, so it must directly follow the O_SALPRO call.
  if (x != nullptr && !x->sums.empty()) x->sums.back().role = role;
  return sum;
}

}  // namespace tavlo
