#include "bonus/day_count.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tavlo/calendar.h"

namespace tavlo {
namespace {

struct DayCase {
  int y1, m1, d1, y2, m2, d2;
  Long bonus;       // the end taken as the 30th of its month
  Long commercial;  // both days as they are
};

TEST(DayCountTest, CountsOnTheCommercialCalendar) {
  const DayCase cases[] = {
      {2024, 1, 1, 2024, 6, 30, 180, 180},  // a first semester
      {2024, 1, 1, 2024, 6, 29, 180, 179},  // any end day of June gives 180
      {2024, 1, 1, 2024, 6, 1, 180, 151},
      {2024, 7, 1, 2024, 12, 31, 180, 181},  // the 31st counts as 31 in the full count
      {2024, 1, 31, 2024, 6, 30, 150, 150},  // the 31st of January counts no day of it
      {2024, 2, 1, 2024, 6, 30, 150, 150},
      {2024, 3, 1, 2024, 3, 31, 30, 31},  // one month, 1st to the 31st
      {2024, 3, 1, 2024, 3, 30, 30, 30},
      {2023, 2, 1, 2023, 2, 28, 30, 28},  // February ends on the 28th
      {2024, 2, 1, 2024, 2, 29, 30, 29},
      {2024, 2, 28, 2024, 3, 1, 33, 4},  // across the end of February
      {2023, 12, 15, 2024, 6, 30, 196, 196},
      {2024, 6, 30, 2024, 6, 30, 1, 1},
      {2024, 6, 30, 2024, 1, 1, -149, -178},  // reversed: negative, not guarded
  };
  for (const DayCase& c : cases) {
    Real s = DayNumber(c.y1, c.m1, c.d1);
    Real e = DayNumber(c.y2, c.m2, c.d2);
    SCOPED_TRACE(testing::Message() << c.y1 << "-" << c.m1 << "-" << c.d1 << " to " << c.y2 << "-"
                                    << c.m2 << "-" << c.d2);
    EXPECT_EQ(BonusDays(s, e), c.bonus);
    EXPECT_EQ(CommercialDays(s, e), c.commercial);
  }
}

TEST(DayCountTest, FractionalDaysAreCutTowardZero) {
  Real s = DayNumber(2024, 3, 1);
  // 2024-03-01 plus 0.9 is still the 1st; minus 0.5 is the 29th of February.
  EXPECT_EQ(CommercialDays(s + 0.9, s + 30.99), 31);
  EXPECT_EQ(CommercialDays(s - 0.5, s), 3);
  EXPECT_EQ(WholeDay(12.99), 12);
  EXPECT_EQ(WholeDay(-12.99), -12);
  EXPECT_EQ(WholeDay(NAN), 0);
  EXPECT_EQ(WholeDay(1e30), 2147483647);
}

}  // namespace
}  // namespace tavlo
