// The employee loop: selects the employees of the run's payroll type and
// class, walks them in surname order and hands each one to the computation.
//
// Thread safety: works on the frame of the calling thread's run.
// Failure contract: a rejected statement or a failed first trace append stops
// the run (Stop()); nothing else is reported.
#ifndef TAVLO_BONUS_EMPLOYEE_LOOP_H_
#define TAVLO_BONUS_EMPLOYEE_LOOP_H_

#include "frame/frame.h"

namespace tavlo {

void EmployeeLoop(Frame& f);
void UpdateProgress(Frame& f);

}  // namespace tavlo

#endif  // TAVLO_BONUS_EMPLOYEE_LOOP_H_
