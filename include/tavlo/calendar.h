// Day numbers and table dates.
//
// A day number counts days on the proleptic Gregorian calendar with
// 0001-01-01 as day 1; 0 means "no date". A table date becomes a day number and
// back only through these functions, never by a cast.
//
// Thread safety: pure functions, except Today() and TimeOfDay(), which read the
// clock.
// Failure contract: a table date that is not a real calendar date converts to 0;
// a day number below 1 converts to the zero table date.
#ifndef TAVLO_CALENDAR_H_
#define TAVLO_CALENDAR_H_

#include <optional>
#include <string>
#include <string_view>

#include "tavlo/types.h"

namespace tavlo {

struct CivilDate {
  int year = 0;
  int month = 0;
  int day = 0;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
bool IsValidDate(int year, int month, int day);

// REQUIRES: IsValidDate(year, month, day) and year >= 1; else 0.
Long DayNumber(int year, int month, int day);
// REQUIRES: day >= 1; else {0, 0, 0}.
CivilDate Civil(Long day);

// A REAL day number cut toward zero, then Civil().
CivilDate CivilOfReal(Real day);

Long DayNumberOf(const TableDate& d);
TableDate TableDateOf(Long day);

// "YYYY-MM-DD" <-> day number. Parse returns nullopt for anything else
// (including impossible dates); the empty text is not a date either.
std::optional<Long> ParseIsoDate(std::string_view s);
// Day 0 gives the empty text.
std::string IsoDate(Long day);

// Today's day number and the time of day in hundredths of a second since
// midnight, local time.
Long Today();
Long TimeOfDay();

}  // namespace tavlo

#endif  // TAVLO_CALENDAR_H_
