// The bonus value of the current employee, its detail line and its novelty:
//
//   ComputeBonusValue  absence days, days paid, GLO.W_VLR_LIQ, the report
//                      fields, the run total; prints the line and writes the
//                      novelty for a positive value. An employee without a
//                      base (zero divisor, a value that is not a number) gets
//                      0 and the observation "Sin Base de Liquidacion".
//   WriteNovelty       one NVN row numbered SEC_NOV; grows the host counters.
//                      While the run batches NVN appends the row may go to
//                      the database with the rows after it.
//   FlushNovelties     sends the rows WriteNovelty kept.
//
// Thread safety: works on the frame of the calling thread's run.
// Failure contract: an NVN row that the engine refuses stops the run
// (Stop()) naming the row's employee and the engine's error; with batched
// appends the stop comes when the batch is sent.
// REQUIRES: the frame's work area and statement buffers exist; the host has
// an engine attached and its current EMP, TNM, CPT and CPR records set.
#ifndef TAVLO_BONUS_BONUS_VALUE_H_
#define TAVLO_BONUS_BONUS_VALUE_H_

#include "frame/frame.h"

namespace tavlo {

void ComputeBonusValue(Frame& f);
void WriteNovelty(Frame& f);
void FlushNovelties(Frame& f);

}  // namespace tavlo

#endif  // TAVLO_BONUS_BONUS_VALUE_H_
