#include "tavlo/exact_sum.h"

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace tavlo {

void ExactSum::Add(double value) {
  if (!std::isfinite(value)) {
    special_ += value;
    has_special_ = true;
    return;
  }
  // Each partial is added to `x` with the error of the addition kept as a
  // partial of its own: the partials and `x` always sum to the exact total.
  double x = value;
  size_t kept = 0;
  for (size_t i = 0; i < partials_.size(); ++i) {
    double y = partials_[i];
    if (std::fabs(x) < std::fabs(y)) std::swap(x, y);
    double hi = x + y;
    double lo = y - (hi - x);
    if (lo != 0) partials_[kept++] = lo;
    x = hi;
  }
  partials_.resize(kept);
  if (!std::isfinite(x)) {
    special_ += x;
    has_special_ = true;
    return;
  }
  partials_.push_back(x);
}

void ExactSum::Add(const ExactSum& other) {
  if (other.has_special_) {
    special_ += other.special_;
    has_special_ = true;
  }
  for (double p : other.partials_) Add(p);
}

double ExactSum::Value() const {
  if (has_special_) return special_;
  size_t n = partials_.size();
  if (n == 0) return 0.0;
  // From the largest partial down, until an addition is inexact: the sum of
  // the partials left is below half a unit of the last place of `hi`.
  double hi = partials_[--n];
  double lo = 0;
  while (n > 0) {
    double x = hi;
    double y = partials_[--n];
    hi = x + y;
    lo = y - (hi - x);
    if (lo != 0) break;
  }
  // `lo` is exactly half a unit and the partials below pull the same way:
  // the exact sum lies beyond the halfway point, so the rounding goes on.
  if (n > 0 && ((lo < 0 && partials_[n - 1] < 0) || (lo > 0 && partials_[n - 1] > 0))) {
    double y = lo * 2;
    double x = hi + y;
    if (y == x - hi) hi = x;
  }
  return hi;
}

ExactSum ExactSum::Scaled(int decimals) const {
  ExactSum scaled;
  scaled.special_ = special_;
  scaled.has_special_ = has_special_;
  uint32_t factor = 1;
  for (int i = 0; i < decimals; ++i) factor *= 10;
  // 10^d as a sum of powers of two: each product is exact.
  for (int bit = 0; bit < 32; ++bit) {
    if ((factor >> bit & 1) == 0) continue;
    for (double p : partials_) scaled.Add(std::ldexp(p, bit));
  }
  return scaled;
}

std::string ExactSum::Fixed(int decimals) const {
  if (decimals < 0) decimals = 0;
  if (decimals > 6) decimals = 6;
  char buf[400];
  ExactSum scaled = Scaled(decimals);
  double hi = scaled.Value();
  constexpr double kExact = 4503599627370496.0;  // 2^52: halves are doubles below it
  if (!std::isfinite(hi) || std::fabs(hi) >= kExact) {
    std::snprintf(buf, sizeof buf, "%.*f", decimals, Value());
    return buf;
  }
  // The integer nearest the scaled sum. No integer and no halfway point lies
  // between the exact sum and `hi`, the double nearest it, as those are
  // doubles themselves; only at a halfway `hi` does the rest tell the way.
  double n = std::floor(hi);
  double frac = hi - n;
  if (frac > 0.5) {
    n += 1;
  } else if (frac == 0.5) {
    ExactSum rest = scaled;
    rest.Add(-hi);
    double r = rest.Value();
    if (r > 0 || (r == 0 && std::fmod(n, 2) != 0)) n += 1;
  }
  int64_t units = static_cast<int64_t>(n);
  uint64_t magnitude = units < 0 ? static_cast<uint64_t>(-units) : static_cast<uint64_t>(units);
  uint64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  if (decimals == 0) {
    std::snprintf(buf, sizeof buf, "%s%" PRIu64, units < 0 ? "-" : "", magnitude);
  } else {
    std::snprintf(buf, sizeof buf, "%s%" PRIu64 ".%0*" PRIu64, units < 0 ? "-" : "",
                  magnitude / scale, decimals, magnitude % scale);
  }
  return buf;
}

}  // namespace tavlo
