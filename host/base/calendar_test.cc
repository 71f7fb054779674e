/*
 * Pins down a calendar that counts 1 January of year 1 as day 1 and gives an impossible date the
 * number 0. Known day numbers and the leap rules come first, then a walk over consecutive days;
 * the table form, real numbers and ISO text follow, checked largely against DayNumber. The clock
 * test alone depends on the machine it runs on.
 */
#include "tavlo/calendar.h"

#include <gtest/gtest.h>

#include <limits>

namespace tavlo {
namespace {

// Fills the bytes without any check, so that impossible dates can be built too. The year is split
// into low and high byte: 2024 is 0x07E8, stored as 0xE8 and 0x07.
TableDate Stored(int day, int month, int year) {
  TableDate d;
  d.day = static_cast<uint8_t>(day);
  d.month = static_cast<uint8_t>(month);
  d.year_lo = static_cast<uint8_t>(year & 0xFF);
  d.year_hi = static_cast<uint8_t>(year >> 8);
  return d;
}

// The numbers can be worked out by hand: 400 years hold 400 * 365 = 146000 days and 97 leap days
// (100 - 4 + 1), so 31 December 400 is day 146097.
TEST(CalendarTest, DayNumbersOfKnownDates) {
  const struct {
    int year, month, day;
    Long number;
  } cases[] = {
      {1, 1, 1, 1},          {1, 1, 31, 31},           {1, 2, 1, 32},        {1, 12, 31, 365},
      {2, 1, 1, 366},        {4, 12, 31, 4 * 365 + 1},  // year 4 is a leap year
      {400, 12, 31, 146097},                            // one full 400-year cycle
      {401, 1, 1, 146098},   {1970, 1, 1, 719163},     {2000, 1, 1, 730120}, {2024, 2, 29, 738945},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DayNumber(c.year, c.month, c.day), c.number) << c.year << "-" << c.month;
    const CivilDate back = Civil(c.number);
    EXPECT_EQ(back.year, c.year);
    EXPECT_EQ(back.month, c.month);
    EXPECT_EQ(back.day, c.day);
  }
}

TEST(CalendarTest, LeapYearsAndMonthEnds) {
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_FALSE(IsLeapYear(2023));
  EXPECT_EQ(DaysInMonth(1900, 2), 28);
  EXPECT_EQ(DaysInMonth(2000, 2), 29);
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
  EXPECT_EQ(DaysInMonth(2024, 4), 30);
  EXPECT_EQ(DaysInMonth(2024, 12), 31);
  // A month outside the year has no days, so a loop up to DaysInMonth runs zero times.
  EXPECT_EQ(DaysInMonth(2024, 13), 0);
  // The day after Feb 28 of a common year is Mar 1; after the 31st, the 1st.
  EXPECT_EQ(DayNumber(1900, 3, 1) - DayNumber(1900, 2, 28), 1);
  // 2000 is divisible by 400 and keeps its 29 February, which makes the step two days; 1900 above
  // does not.
  EXPECT_EQ(DayNumber(2000, 3, 1) - DayNumber(2000, 2, 28), 2);
  EXPECT_EQ(DayNumber(2024, 2, 1) - DayNumber(2024, 1, 31), 1);
  EXPECT_EQ(DayNumber(2025, 1, 1) - DayNumber(2024, 1, 1), 366);
}

TEST(CalendarTest, ImpossibleDatesAreNoDate) {
  EXPECT_EQ(DayNumber(1900, 2, 29), 0);
  EXPECT_EQ(DayNumber(2023, 2, 29), 0);
  EXPECT_EQ(DayNumber(2024, 4, 31), 0);
  EXPECT_EQ(DayNumber(2024, 0, 1), 0);
  EXPECT_EQ(DayNumber(2024, 1, 0), 0);
  EXPECT_EQ(DayNumber(0, 12, 31), 0);
  EXPECT_EQ(DayNumber(-1, 1, 1), 0);
  // The way back agrees: day 0 and negative days give zero fields, not a date before year 1.
  EXPECT_EQ(Civil(0).year, 0);
  EXPECT_EQ(Civil(-5).month, 0);
}

// The expected number grows by exactly one per calendar day, so a skipped or repeated number fails
// on the day it happens. ASSERT stops there, as every later day would be off as well.
TEST(CalendarTest, EveryDayRoundTripsOverFourCenturies) {
  Long expected = DayNumber(1899, 12, 31);
  for (int y = 1900; y <= 2300; ++y) {
    for (int m = 1; m <= 12; ++m) {
      for (int d = 1; d <= DaysInMonth(y, m); ++d) {
        ASSERT_EQ(DayNumber(y, m, d), ++expected) << y << "-" << m << "-" << d;
        const CivilDate c = Civil(expected);
        ASSERT_TRUE(c.year == y && c.month == m && c.day == d) << expected;
      }
    }
  }
}

TEST(CalendarTest, TableDates) {
  EXPECT_EQ(DayNumberOf(Stored(29, 2, 2024)), DayNumber(2024, 2, 29));
  EXPECT_EQ(DayNumberOf(Stored(1, 1, 1)), 1);
  EXPECT_EQ(DayNumberOf(TableDate{}), 0);
  // Impossible stored dates are no date.
  EXPECT_EQ(DayNumberOf(Stored(29, 2, 1900)), 0);
  EXPECT_EQ(DayNumberOf(Stored(31, 6, 2024)), 0);
  EXPECT_EQ(DayNumberOf(Stored(1, 13, 2024)), 0);
  EXPECT_EQ(DayNumberOf(Stored(0, 1, 2024)), 0);
  EXPECT_EQ(DayNumberOf(Stored(1, 1, 0)), 0);

  const TableDate d = TableDateOf(DayNumber(2024, 12, 31));
  EXPECT_EQ(d.day, 31);
  EXPECT_EQ(d.month, 12);
  EXPECT_EQ(d.Year(), 2024);
  EXPECT_EQ(d.year_lo, 2024 & 0xFF);
  EXPECT_EQ(d.year_hi, 2024 >> 8);
  EXPECT_TRUE(TableDateOf(0).IsZero());
  EXPECT_TRUE(TableDateOf(-1).IsZero());
  // Past the stored year's 16 bits there is no table date.
  EXPECT_TRUE(TableDateOf(DayNumber(65536, 1, 1)).IsZero());
  EXPECT_EQ(TableDateOf(DayNumber(65535, 12, 31)).Year(), 65535);
}

TEST(CalendarTest, RealDayNumbersAreCutTowardZero) {
  const Long day = DayNumber(2024, 3, 1);
  EXPECT_EQ(CivilOfReal(day + 0.999).day, 1);
  // 0.999 is cut to 0, which is no date, instead of being rounded up to day 1.
  EXPECT_EQ(CivilOfReal(0.999).year, 0);
  EXPECT_EQ(CivilOfReal(-1.5).year, 0);
  // Neither 1e300 nor NaN has an integer value to cast to, and such a cast is undefined in C++, so
  // both must come out as no date.
  EXPECT_EQ(CivilOfReal(1e300).year, 0);
  EXPECT_EQ(CivilOfReal(std::numeric_limits<Real>::quiet_NaN()).year, 0);
}

TEST(CalendarTest, IsoDates) {
  EXPECT_EQ(ParseIsoDate("2024-02-29"), DayNumber(2024, 2, 29));
  EXPECT_EQ(ParseIsoDate("0001-01-01"), 1);
  EXPECT_EQ(IsoDate(DayNumber(2024, 2, 29)), "2024-02-29");
  EXPECT_EQ(IsoDate(1), "0001-01-01");
  EXPECT_EQ(IsoDate(0), "");
  // Near misses: wrong lengths, separators and blanks, a letter O for a zero, and signs that a
  // lenient number parser would take as part of a field.
  for (const char* bad :
       {"", "2023-02-29", "1900-02-29", "2024-04-31", "2024-13-01", "2024-00-10", "0000-01-01",
        "2024-1-01", "2024-01-1", "2024/01/01", "20240101", " 2024-01-01", "2024-01-01 ",
        "2024-01-01T00", "2O24-01-01", "+024-01-01", "2024--1-01"}) {
    EXPECT_EQ(ParseIsoDate(bad), std::nullopt) << '"' << bad << '"';
  }
}

TEST(CalendarTest, ClockIsPlausible) {
  EXPECT_GT(Today(), DayNumber(2020, 1, 1));
  const Long t = TimeOfDay();
  EXPECT_GE(t, 0);
  // The time of day counts hundredths of a second, so it stays below 8,640,000.
  EXPECT_LT(t, 24 * 60 * 60 * 100);
}

}  // namespace
}  // namespace tavlo
