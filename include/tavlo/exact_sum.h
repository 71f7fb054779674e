// The exact sum of amounts (money, hours), rounded once when it is shown.
//
// Adding doubles one after the other rounds at every step, so that a long
// total depends on the order of its values: a million novelties summed in
// employee order and in code order differ by cents. ExactSum keeps the sum
// without error, as a short list of doubles that do not overlap (Shewchuk's
// partials), and rounds it only when asked: to the nearest double (Value()),
// or to a number of decimals (Fixed()), each the correctly rounded sum
// whatever the order of the values.
//
//   ExactSum total;
//   for (double v : values) total.Add(v);
//   std::string shown = total.Fixed(2);  // "1462551069570.93"
//
// Thread safety: an object is a value; share one only for reading.
// Failure contract: none. An infinite or NaN value makes the sum that value
// (NaN for infinities of both signs); so does a partial sum beyond the
// doubles (near 1.8e308).
#ifndef TAVLO_EXACT_SUM_H_
#define TAVLO_EXACT_SUM_H_

#include <string>
#include <vector>

namespace tavlo {

class ExactSum {
 public:
  ExactSum() = default;

  void Add(double value);
  void Add(const ExactSum& other);

  // The sum rounded once to the nearest double, ties to even.
  double Value() const;

  // The sum rounded once to `decimals` decimals (0 to 6), ties to even as
  // printf's "%.*f" rounds one value: "-12.50", "0.00" (never "-0.00"). A sum
  // too large to hold in cents exactly is printf's text of Value().
  std::string Fixed(int decimals) const;

 private:
  // Multiplies the sum, exactly, by the power of ten 10^decimals.
  ExactSum Scaled(int decimals) const;

  std::vector<double> partials_;  // increasing magnitude, not overlapping
  // The sum of the values that are not finite, and of a partial sum that
  // went beyond the doubles.
  double special_ = 0;
  bool has_special_ = false;
};

}  // namespace tavlo

#endif  // TAVLO_EXACT_SUM_H_
