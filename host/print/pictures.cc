#include "tavlo/pictures.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <system_error>

#include "tavlo/calendar.h"

namespace tavlo {
namespace {

constexpr int kMaxWidth = 255;
constexpr int kMaxDecimals = 99;
constexpr int kDateWidth = 10;
constexpr int kTimeWidth = 8;
constexpr Real kHundredthsPerDay = 8640000.0;

// A finite number as its shortest round-trip digits: |value| = 0.digits x 10^point.
// Zero has no digits. A double has at most 17 significant digits.
struct Decimal {
  bool negative = false;
  char digits[24];
  int count = 0;
  int point = 0;
};

// Exact powers of ten as doubles.
constexpr Real kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The shortest digits of `a` > 0 when it is the double nearest to a decimal
// m / 10^k of at most 15 digits with at most 4 decimals, as most amounts,
// days and hours are: then that decimal is the shortest one that reads back
// to `a` (two decimals of 15 digits or fewer never share a double), with no
// digit conversion of the double. False for any other number.
bool ShortDecimal(Real a, Decimal* d) {
  constexpr Real kMax = 1e15;
  constexpr int kMaxScale = 4;
  for (int k = 0; k <= kMaxScale; ++k) {
    const Real scaled = a * kPowersOfTen[k];
    if (!(scaled < kMax)) return false;
    const Real m = std::nearbyint(scaled);
    if (m < 1 || m / kPowersOfTen[k] != a) continue;
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<uint64_t>(m));
    d->count = static_cast<int>(r.ptr - buf);
    std::memcpy(d->digits, buf, static_cast<size_t>(d->count));
    d->point = d->count - k;
    while (d->count > 0 && d->digits[d->count - 1] == '0') --d->count;
    return true;
  }
  return false;
}

Decimal ShortestDecimal(Real value) {
  Decimal d;
  d.negative = std::signbit(value);
  if (value == 0) return d;
  if (ShortDecimal(std::fabs(value), &d)) return d;
  char buf[64];
  const auto r =
      std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
  const std::string_view s(buf, r.ptr - buf);  // "d.ddde+XX"
  const size_t e = s.find('e');
  for (size_t i = 0; i < e; ++i) {
    if (s[i] != '.') d.digits[d.count++] = s[i];
  }
  int exp = 0;
  std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exp);
  d.point = exp + 1;
  while (d.count > 0 && d.digits[d.count - 1] == '0') --d.count;
  return d;
}

char DigitAt(const Decimal& d, long i) { return i >= 0 && i < d.count ? d.digits[i] : '0'; }

// Room for |value| with the most decimals a picture takes: a double's
// integer part has at most 309 digits, plus a carry, the point and 99
// decimals.
constexpr size_t kFixedRoom = 320 + kMaxDecimals;

// |value| with `decimals` decimals, rounded half away from zero on the
// shortest digits, so that 2.675 rounds up although the double is below it.
// Written into `room`; the text returned lies inside it.
std::string_view FixedDigits(const Decimal& d, int decimals, char (&room)[kFixedRoom]) {
  // room[0] is kept for a carry out of the first digit.
  char* const first = room + 1;
  char* end = first;
  for (long i = 0; i < d.point; ++i) *end++ = DigitAt(d, i);
  if (end == first) *end++ = '0';
  for (long i = d.point; i < d.point + decimals; ++i) *end++ = DigitAt(d, i);
  char* begin = first;
  if (DigitAt(d, d.point + decimals) >= '5') {
    char* c = end - 1;
    for (; c >= first && *c == '9'; --c) *c = '0';
    if (c < first) {
      *--begin = '1';
    } else {
      ++*c;
    }
  }
  while (begin + 1 < end - decimals && *begin == '0') ++begin;
  if (decimals > 0) {
    std::memmove(end - decimals + 1, end - decimals, static_cast<size_t>(decimals));
    end[-decimals] = '.';
    ++end;
  }
  return std::string_view(begin, static_cast<size_t>(end - begin));
}

std::string Hashes(int width) { return std::string(width, '#'); }

std::string Numeric(Real value, int width, int decimals, bool zero_fill) {
  if (!std::isfinite(value)) return Hashes(width);
  const Decimal d = ShortestDecimal(value);
  char room[kFixedRoom];
  const std::string_view body = FixedDigits(d, decimals, room);
  const bool minus = d.negative && body.find_first_of("123456789") != std::string_view::npos;
  const int len = static_cast<int>(body.size()) + (minus ? 1 : 0);
  if (len > width) return Hashes(width);
  std::string out(static_cast<size_t>(width), zero_fill ? '0' : ' ');
  std::memcpy(out.data() + (width - body.size()), body.data(), body.size());
  if (minus) out[zero_fill ? 0 : width - len] = '-';
  return out;
}

std::string Date(Real value) {
  if (std::isnan(value)) return Hashes(kDateWidth);
  if (!(value >= 1.0)) return std::string(kDateWidth, ' ');
  const CivilDate c = CivilOfReal(value);
  if (c.year < 1 || c.year > 9999) return Hashes(kDateWidth);
  std::string out = "00.00.0000";
  auto put = [&out](size_t at, int digits, int v) {
    for (int i = digits - 1; i >= 0; --i, v /= 10) out[at + i] = static_cast<char>('0' + v % 10);
  };
  put(0, 2, c.day);
  put(3, 2, c.month);
  put(6, 4, c.year);
  return out;
}

std::string Time(Real value) {
  if (!(value >= 0.0) || !(value < kHundredthsPerDay)) return Hashes(kTimeWidth);
  const unsigned t = static_cast<unsigned>(value);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02u.%02u.%02u", t / 360000, t / 6000 % 60, t / 100 % 60);
  return buf;
}

enum class Kind { kUnknown, kNumber, kDate, kTime, kPage, kText };

struct Picture {
  Kind kind = Kind::kUnknown;
  int width = 0;
  int decimals = 0;
  bool zero_fill = false;
  std::string_view prefix;  // the literal text before a page number
};

// Reads 1 to 3 digits at `*pos`; false when there are none.
bool ReadCount(std::string_view p, size_t* pos, int* out) {
  int v = 0;
  size_t start = *pos;
  while (*pos < p.size() && *pos - start < 3 && p[*pos] >= '0' && p[*pos] <= '9') {
    v = v * 10 + (p[(*pos)++] - '0');
  }
  *out = v;
  return *pos > start;
}

Picture NumberPicture(std::string_view p) {
  Picture pic;
  size_t i = 1;
  if (i < p.size() && p[i] == '-') ++i;
  if (i + 1 < p.size() && p[i] == '0' && p[i + 1] >= '0' && p[i + 1] <= '9') {
    pic.zero_fill = true;
    ++i;
  }
  if (!ReadCount(p, &i, &pic.width) || pic.width < 1 || pic.width > kMaxWidth) return {};
  if (i < p.size() && p[i] == '.') {
    ++i;
    if (!ReadCount(p, &i, &pic.decimals) || pic.decimals > kMaxDecimals) return {};
  }
  if (i != p.size()) return {};
  pic.kind = Kind::kNumber;
  return pic;
}

Picture ParsePicture(std::string_view p) {
  Picture pic;
  if (p.empty()) return pic;
  if (p == "D6." || p == "d6." || p == "D6" || p == "d6") {
    pic.kind = Kind::kDate;
    pic.width = kDateWidth;
  } else if (p == "t4." || p == "t4") {
    pic.kind = Kind::kTime;
    pic.width = kTimeWidth;
  } else if (p[0] == 'n' || p[0] == 'N') {
    pic = NumberPicture(p);
  } else if (p[0] == 's' || p[0] == 'S') {
    size_t i = 1;
    if (ReadCount(p, &i, &pic.width) && i == p.size()) pic.kind = Kind::kText;
  } else if (const size_t at = p.find_first_of("<#"); at != std::string_view::npos) {
    const std::string_view digits = p.substr(at);
    const int width = static_cast<int>(digits.size());
    if (digits.find_first_not_of("<#") == std::string_view::npos && width <= kMaxWidth) {
      pic.kind = Kind::kPage;
      pic.width = width;
      pic.prefix = p.substr(0, at);
    }
  }
  return pic;
}

// The first `count` characters of a UTF-8 text (a character is a lead byte
// and the continuation bytes after it).
std::string_view FirstCharacters(std::string_view s, int count) {
  size_t i = 0;
  for (int n = 0; n < count && i < s.size(); ++n) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  }
  return s.substr(0, i);
}

std::string_view TrimBlanks(std::string_view s) {
  s = TrimRight(s);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

// A number as the numeric pictures write it; nullopt for anything else. The
// '#' characters of a number too wide for its picture read back as
// not-a-number, so that the number shows as '#' again in any other picture.
std::optional<Real> ReadNumber(std::string_view text) {
  const std::string_view s = TrimBlanks(text);
  if (!s.empty() && s.find_first_not_of('#') == std::string_view::npos) {
    return std::numeric_limits<Real>::quiet_NaN();
  }
  size_t i = s.empty() || s[0] != '-' ? 0 : 1;
  bool digit = false, point = false;
  for (; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9') {
      digit = true;
    } else if (s[i] == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  if (!digit) return std::nullopt;
  // Up to 15 digits with up to 22 decimals: the digits as a whole number and
  // the power of ten are exact doubles, so their quotient is the correctly
  // rounded value, as from_chars gives it.
  uint64_t whole = 0;
  int digits = 0, decimals = 0;
  bool after_point = false;
  for (size_t k = s[0] == '-' ? 1 : 0; k < s.size(); ++k) {
    if (s[k] == '.') {
      after_point = true;
      continue;
    }
    if (whole != 0 || s[k] != '0') ++digits;
    whole = whole * 10 + static_cast<uint64_t>(s[k] - '0');
    if (after_point) ++decimals;
    if (digits > 15 || decimals > 22) break;
  }
  if (digits <= 15 && decimals <= 22) {
    const Real v = static_cast<Real>(whole) / kPowersOfTen[decimals];
    return s[0] == '-' ? -v : v;
  }
  Real v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

// A "DD.MM.YYYY" text as its day number; nullopt for anything else.
std::optional<Long> ReadDate(std::string_view text) {
  const std::string_view s = TrimBlanks(text);
  if (s.size() != 10 || s[2] != '.' || s[5] != '.') return std::nullopt;
  int v[3] = {0, 0, 0};
  const size_t from[3] = {0, 3, 6}, len[3] = {2, 2, 4};
  for (int k = 0; k < 3; ++k) {
    for (size_t i = from[k]; i < from[k] + len[k]; ++i) {
      if (s[i] < '0' || s[i] > '9') return std::nullopt;
      v[k] = v[k] * 10 + (s[i] - '0');
    }
  }
  const Long day = DayNumber(v[2], v[1], v[0]);
  if (day == 0) return std::nullopt;
  return day;
}

}  // namespace

std::string FormatNumber(std::string_view picture, Real value) {
  const Picture pic = ParsePicture(picture);
  switch (pic.kind) {
    case Kind::kNumber:
      return Numeric(value, pic.width, pic.decimals, pic.zero_fill);
    case Kind::kDate:
      return Date(value);
    case Kind::kTime:
      return Time(value);
    case Kind::kPage:
      return std::string(pic.prefix) + Numeric(value, pic.width, 0, false);
    case Kind::kText:
      return FormatText(picture, PlainReal(value));
    case Kind::kUnknown:
      break;
  }
  return PlainReal(value);
}

std::string FormatText(std::string_view picture, std::string_view text) {
  const Picture pic = ParsePicture(picture);
  switch (pic.kind) {
    case Kind::kText:
      return std::string(FirstCharacters(text, pic.width));
    case Kind::kDate:
      if (const auto day = ReadDate(text)) return Date(*day);
      break;
    case Kind::kNumber:
    case Kind::kTime:
    case Kind::kPage:
      if (const auto v = ReadNumber(text)) return FormatNumber(picture, *v);
      break;
    case Kind::kUnknown:
      break;
  }
  return std::string(text);
}

Real DeformatNumber(std::string_view text) { return ReadNumber(text).value_or(0.0); }

Long DeformatDate(std::string_view text) { return ReadDate(text).value_or(0); }

std::string PlainReal(Real value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  const Decimal d = ShortestDecimal(value);
  if (d.count == 0) return "0";
  const std::string_view digits(d.digits, static_cast<size_t>(d.count));
  std::string s = d.negative ? "-" : "";
  const long n = d.count;
  if (d.point <= 0) {
    s += "0.";
    s.append(-d.point, '0');
    s += digits;
  } else if (d.point >= n) {
    s += digits;
    s.append(d.point - n, '0');
  } else {
    s.append(digits.substr(0, d.point));
    s += '.';
    s.append(digits.substr(d.point));
  }
  return s;
}

}  // namespace tavlo
