// The 360-day commercial calendar of the bonus: twelve months of thirty days.
//
//   CommercialDays(S, E)  days from S to E, both included, each date's day of
//                         the month taken as it is (the 31st counts as 31).
//   BonusDays(S, E)       the same, with E taken as the 30th of its month
//                         whatever its day: a semester always counts 180.
//
// Day numbers held as REAL are cut toward zero to whole days first.
//
// Thread safety: pure functions.
// Failure contract: none; a day number below 1 counts as the zero date
// (year, month and day 0), as the formula then gives.
#ifndef TAVLO_BONUS_DAY_COUNT_H_
#define TAVLO_BONUS_DAY_COUNT_H_

#include "tavlo/types.h"

namespace tavlo {

Long CommercialDays(Real start, Real end);
Long BonusDays(Real start, Real end);

// A REAL day number as whole days, cut toward zero; 0 for a value that is not
// a finite number, and the LONG limits for one beyond them.
Long WholeDay(Real day);

}  // namespace tavlo

#endif  // TAVLO_BONUS_DAY_COUNT_H_
