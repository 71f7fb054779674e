/*
 * Converts between civil dates, day numbers, the table's byte-packed dates and ISO text. DayNumber
 * and Civil are inverse to each other, and the other date forms are converted through them. Day
 * number 0 means no date: DayNumber returns it for an impossible date, and Civil answers it with
 * an empty one. Today and TimeOfDay read the system clock in local time.
 */
#include "tavlo/calendar.h"

#include <time.h>

#include <cstdint>
#include <cstdio>
#include <limits>

namespace tavlo {
namespace {

// Days from 0000-03-01 to 0001-01-01, less one: day 1 is 0001-01-01.
constexpr int64_t kShift = 305;
constexpr int kMaxTableYear = 0xFFFF;

// Does not check bounds: the caller must know that s reaches from + count, as ParseIsoDate does by
// testing the length first. The result is stored only when all the characters are digits.
bool Digits(std::string_view s, size_t from, size_t count, int* out) {
  int v = 0;
  for (size_t i = from; i < from + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  *out = v;
  return true;
}

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValidDate(int year, int month, int day) {
  return day >= 1 && day <= DaysInMonth(year, month);
}

// Eras of 400 years counted from March 1st, so the leap day ends each year.
Long DayNumber(int year, int month, int day) {
  if (year < 1 || !IsValidDate(year, month, day)) return 0;
  // January and February count with the year before. For 2024-02-29, y is 2023, era 5, yoe 23, doy
  // 365 and doe 8765, so n is 730485 + 8765 - 305 = 738945.
  const int64_t y = static_cast<int64_t>(year) - (month <= 2);
  const int64_t era = y / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t n = era * 146097 + doe - kShift;
  if (n > std::numeric_limits<Long>::max()) return 0;
  return static_cast<Long>(n);
}

CivilDate Civil(Long day) {
  if (day < 1) return {};
  const int64_t z = static_cast<int64_t>(day) + kShift;
  const int64_t era = z / 146097;
  const int64_t doe = z - era * 146097;
  // The corrections take out the leap days before dividing by 365. Without them the last day of an
  // era, doe 146096, would give year 400 instead of 399.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  CivilDate c;
  c.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  c.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  c.year = static_cast<int>(yoe + era * 400 + (c.month <= 2));
  return c;
}

CivilDate CivilOfReal(Real day) {
  // The comparisons are false for not-a-number too.
  if (!(day >= 1.0) || !(day < 2147483648.0)) return {};
  return Civil(static_cast<Long>(day));
}

Long DayNumberOf(const TableDate& d) { return DayNumber(d.Year(), d.month, d.day); }

TableDate TableDateOf(Long day) {
  const CivilDate c = Civil(day);
  TableDate d;
  // The year has two bytes in the table, so a later year, like a day below 1, leaves the date at
  // its default.
  if (c.year < 1 || c.year > kMaxTableYear) return d;
  d.day = static_cast<uint8_t>(c.day);
  d.month = static_cast<uint8_t>(c.month);
  // Low byte and high byte are split: 2024 is stored as 232 and 7, since 7 x 256 + 232 = 2024.
  d.year_lo = static_cast<uint8_t>(c.year & 0xFF);
  d.year_hi = static_cast<uint8_t>(c.year >> 8);
  return d;
}

std::optional<Long> ParseIsoDate(std::string_view s) {
  int y, m, d;
  if (s.size() != 10 || s[4] != '-' || s[7] != '-' || !Digits(s, 0, 4, &y) ||
      !Digits(s, 5, 2, &m) || !Digits(s, 8, 2, &d)) {
    return std::nullopt;
  }
  // Well-formed text can still name no day: 2023-02-30 and any date in year 0000 give 0 and are
  // refused.
  const Long n = DayNumber(y, m, d);
  if (n == 0) return std::nullopt;
  return n;
}

std::string IsoDate(Long day) {
  const CivilDate c = Civil(day);
  if (c.year == 0) return "";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", c.year, c.month, c.day);
  return buf;
}

Long Today() {
  const time_t now = time(nullptr);
  struct tm tm;
  localtime_r(&now, &tm);
  return DayNumber(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

Long TimeOfDay() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm tm;
  localtime_r(&ts.tv_sec, &tm);
  // A leap second counts as the minute's last second.
  const Long sec = tm.tm_hour * 3600 + tm.tm_min * 60 + (tm.tm_sec > 59 ? 59 : tm.tm_sec);
  // Hundredths of a second since midnight by the local clock: 14:30:05.27 gives 52205 x 100 + 27 =
  // 5220527.
  return sec * 100 + static_cast<Long>(ts.tv_nsec / 10000000);
}

}  // namespace tavlo
