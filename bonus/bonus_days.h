// The bonus period and bonus days of the current employee on the 360-day
// calendar, and the minimum-days rule: a fixed contract type always goes on
// to the salary base; any other employee only with more days than the
// minimum, which an employee of union relation "4" or "1" may reach with
// earlier employment spells. An employee whose exclusion code equals the
// company's (a non-blank one) is passed over.
//
// Thread safety: works on the frame of the calling thread's run.
// Failure contract: none reported; the routines it calls may stop the run.
// REQUIRES: the frame's work area and statement buffers exist; the host has
// an engine attached and its current EMP, TNM, CPT and CPR records set.
#ifndef TAVLO_BONUS_BONUS_DAYS_H_
#define TAVLO_BONUS_BONUS_DAYS_H_

#include "frame/frame.h"

namespace tavlo {

void ComputeBonusDays(Frame& f);

}  // namespace tavlo

#endif  // TAVLO_BONUS_BONUS_DAYS_H_
