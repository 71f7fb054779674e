#include "frame/shown_figure.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "tavlo/calendar.h"
#include "tavlo/pictures.h"

namespace tavlo {
namespace {

constexpr uint64_t kPowers[] = {1,
                                10,
                                100,
                                1000,
                                10000,
                                100000,
                                1000000,
                                10000000,
                                100000000,
                                1000000000,
                                10000000000ULL,
                                100000000000ULL,
                                1000000000000ULL,
                                10000000000000ULL,
                                100000000000000ULL,
                                1000000000000000ULL};

// The width and decimals of "nW" or "nW.D" (W and D of one or two digits);
// false for any other picture.
bool WidthAndDecimals(std::string_view p, int* width, int* decimals) {
  if (p.size() < 2 || p[0] != 'n') return false;
  size_t i = 1;
  int w = 0, d = 0;
  while (i < p.size() && p[i] >= '0' && p[i] <= '9' && i < 3) w = w * 10 + (p[i++] - '0');
  if (w == 0 || (i > 1 && p[1] == '0')) return false;
  if (i < p.size()) {
    if (p[i] != '.' || i + 2 != p.size() || p[i + 1] < '0' || p[i + 1] > '9') return false;
    d = p[i + 1] - '0';
  }
  *width = w;
  *decimals = d;
  return true;
}

// The number a text of the digits `shown` with `decimals` decimals reads
// back as, a minus before it when `negative` and it is not zero; not-a-number
// when that text is wider than `width` (at most 15).
Real Shown(uint64_t shown, int decimals, int width, bool negative) {
  if (shown >= kPowers[15]) return std::numeric_limits<Real>::quiet_NaN();
  int digits = 1;
  while (digits < 15 && shown >= kPowers[digits]) ++digits;
  const int whole_digits = digits > decimals ? digits - decimals : 1;
  const bool minus = negative && shown != 0;
  const int length = whole_digits + (decimals > 0 ? decimals + 1 : 0) + (minus ? 1 : 0);
  if (length > width) return std::numeric_limits<Real>::quiet_NaN();
  const Real v = static_cast<Real>(shown) / static_cast<Real>(kPowers[decimals]);
  return minus ? -v : v;
}

}  // namespace

Real ShownValue(std::string_view picture, Real value) {
  if (!std::isfinite(value)) value = 0;
  int width = 0, decimals = 0;
  const Real a = std::fabs(value);
  if (WidthAndDecimals(picture, &width, &decimals) && width <= 15 && a < 1e15) {
    // The picture rounds the shortest digits of the number. When the number
    // is the double nearest to m / 10^k (at most 15 digits, at most 4
    // decimals), those digits are m's, and the rounding is done on m.
    uint64_t m = 0;
    int k = 0;
    bool short_decimal = a == 0;
    for (; !short_decimal && k <= 4; ++k) {
      const Real scaled = a * static_cast<Real>(kPowers[k]);
      if (!(scaled < 1e15)) break;
      const Real n = std::nearbyint(scaled);
      if (n < 1 || n / static_cast<Real>(kPowers[k]) != a) continue;
      m = static_cast<uint64_t>(n);
      short_decimal = true;
      break;
    }
    if (short_decimal) {
      uint64_t shown = m;  // the digits of the text, as a whole number
      if (k <= decimals) {
        if (m >= kPowers[15 - (decimals - k)]) return std::numeric_limits<Real>::quiet_NaN();
        shown = m * kPowers[decimals - k];
      } else {
        const uint64_t cut = kPowers[k - decimals];
        shown = m / cut + (m % cut >= cut / 2 ? 1 : 0);
      }
      return Shown(shown, decimals, width, std::signbit(value));
    }
  }
  if (width > 0 && width <= 15) {
    // Any other number: the picture rounds its shortest digits, those that
    // read back to it, at the picture's last decimal.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
    const std::string_view sci(buf, static_cast<size_t>(r.ptr - buf));  // "d.ddde+XX"
    const size_t e = sci.find('e');
    char digits[32];
    int count = 0;
    for (size_t i = 0; i < e; ++i) {
      if (sci[i] != '.') digits[count++] = sci[i];
    }
    int exp = 0;
    std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exp);
    const int point = exp + 1;
    // Digits at or before the point beyond the width never fit, nor do more
    // than 18 digits: with a point and a decimal they are wider than 15.
    if (point > width || point + decimals > 18) return std::numeric_limits<Real>::quiet_NaN();
    auto digit_at = [&](int i) { return i >= 0 && i < count ? digits[i] - '0' : 0; };
    uint64_t shown = 0;
    for (int i = point > 0 ? 0 : point; i < point + decimals; ++i) {
      shown = shown * 10 + static_cast<uint64_t>(digit_at(i));
    }
    if (digit_at(point + decimals) >= 5) ++shown;
    return Shown(shown, decimals, width, std::signbit(value));
  }
  return DeformatNumber(FormatNumber(picture, value));
}

Long ShownDay(std::string_view picture, Long day) {
  if (picture != "d6." && picture != "D6.") {
    return DeformatDate(FormatNumber(picture, static_cast<Real>(day)));
  }
  // A date picture shows days 1 to 31.12.9999 as dates, the rest as blanks or
  // '#' characters, which read back as no date.
  if (day < 1 || Civil(day).year > 9999) return 0;
  return day;
}

std::string ShownText(const char* picture, Real value, size_t width) {
  if (picture == nullptr) return std::string(width, ' ');
  return FormatNumber(picture, value);
}

}  // namespace tavlo
