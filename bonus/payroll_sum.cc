/*
 * Binds O_SALPRO to the current EMP record, cutting both dates to whole days and passing zero for
 * the last three arguments.
 */
#include "bonus/payroll_sum.h"

#include "bonus/day_count.h"
#include "tavlo/routines.h"

namespace tavlo {

Real SumOf(Frame& f, const Fixed<4>& grouping, Real start, Real end, Byte kind) {
  const EmpRecord& e = f.h.EMP;
  return O_SALPRO(e.SAL_A.View(), e.SAL_B.View(), e.EMPLEADO.View(), grouping.View(),
                  WholeDay(start), WholeDay(end), kind, 0, 0, 0);
}

}  // namespace tavlo
