// The bonus value of the current employee: absence days, days paid,
// GLO.W_VLR_LIQ, the computed fields of the detail line and the run total
// TO_PRIM. An employee without a base (a zero divisor, a value that is not a
// number) gets 0 and the observation "Sin Base de Liquidacion".
//
// Returns true when the value is greater than zero: the employee then gets a
// novelty (WriteNovelty), after its detail line is printed.
//
// Thread safety: works on the frame of the calling thread's run.
// Failure contract: none reported; it reads and writes nothing but the frame
// and the host's globals.
// REQUIRES: the frame's work area exists; the salary base SAL_PRO_LIQ and
// the bonus days DIAS_PRIMA of the employee are set.
#ifndef TAVLO_BONUS_BONUS_VALUE_H_
#define TAVLO_BONUS_BONUS_VALUE_H_

#include "frame/frame.h"

namespace tavlo {

bool ComputeBonusValue(Frame& f);

}  // namespace tavlo

#endif  // TAVLO_BONUS_BONUS_VALUE_H_
