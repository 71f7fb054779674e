// The daily salary base SAL_PRO_LIQ of the current employee: the current
// hourly salary times the hours of a day (fixed-salary way), or the average
// pay per hour of the payroll history with projection, falling back to the
// current salary blended with the previous one after a recent change
// (average way, TBC.TIPO_SAL "P"). The average way also fills the hours
// column of the detail line (RPT.H_SEM); the fixed-salary way blanks it.
//
// Thread safety: works on the frame of the calling thread's run.
// Failure contract: none reported; a zero hours base gives a base of 0 and marks
// the employee as having no base (Frame::no_base).
// REQUIRES: the frame's work area and statement buffers exist; the host has
// an engine attached and its current EMP, TNM, CPT and CPR records set.
#ifndef TAVLO_BONUS_SALARY_BASE_H_
#define TAVLO_BONUS_SALARY_BASE_H_

#include "frame/frame.h"

namespace tavlo {

void ComputeSalaryBase(Frame& f);

}  // namespace tavlo

#endif  // TAVLO_BONUS_SALARY_BASE_H_
