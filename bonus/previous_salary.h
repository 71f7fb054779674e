// The previous salary of the current employee: the salary of the latest
// salary-history row dated before the last salary change, published as an
// hourly salary in GLO.W_SALH_ANT (0 when there is none).
//
// Thread safety: works on the frame of the calling thread's run.
// Failure contract: a rejected statement stops the run (Stop()) with the
// statement on the clipboard; nothing else is reported.
// REQUIRES: the frame's work area and statement buffers exist; the host has
// an engine attached and its current EMP, TNM, CPT and CPR records set.
#ifndef TAVLO_BONUS_PREVIOUS_SALARY_H_
#define TAVLO_BONUS_PREVIOUS_SALARY_H_

#include "frame/frame.h"

namespace tavlo {

void LookupPreviousSalary(Frame& f);

}  // namespace tavlo

#endif  // TAVLO_BONUS_PREVIOUS_SALARY_H_
