/*
 * Turns REAL day numbers into whole days and counts the days between two of them on months of
 * thirty days.
 */
#include "bonus/day_count.h"

#include <cmath>
#include <limits>

#include "tavlo/calendar.h"

namespace tavlo {

Long WholeDay(Real day) {
  if (!std::isfinite(day)) return 0;
  Real cut = std::trunc(day);
  // Checked before the cast, which is undefined for a value out of range.
  if (cut >= static_cast<Real>(std::numeric_limits<Long>::max())) {
    return std::numeric_limits<Long>::max();
  }
  if (cut <= static_cast<Real>(std::numeric_limits<Long>::min())) {
    return std::numeric_limits<Long>::min();
  }
  return static_cast<Long>(cut);
}

Long CommercialDays(Real start, Real end) {
  CivilDate s = Civil(WholeDay(start));
  CivilDate e = Civil(WholeDay(end));
  return 360 * (e.year - s.year) + 30 * (e.month - s.month) + (e.day - s.day) + 1;
}

Long BonusDays(Real start, Real end) {
  CivilDate s = Civil(WholeDay(start));
  CivilDate e = Civil(WholeDay(end));
  // The day part is 30 - s.day + 1: from 31 January to June, 150 + 31 - 31 = 150.
  return 360 * (e.year - s.year) + 30 * (e.month - s.month) + 31 - s.day;
}

}  // namespace tavlo
