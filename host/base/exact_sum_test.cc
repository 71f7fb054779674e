#include "tavlo/exact_sum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace tavlo {
namespace {

ExactSum SumOf(const std::vector<double>& values) {
  ExactSum s;
  for (double v : values) s.Add(v);
  return s;
}

double NaiveSum(const std::vector<double>& values) {
  double s = 0;
  for (double v : values) s += v;
  return s;
}

// Values whose running double sum is wrong, or differs with their order; the
// exact sum rounded once is the same in every order.
TEST(ExactSumTest, IsTheSumRoundedOnceWhateverTheOrder) {
  struct Case {
    std::vector<double> values;
    double value;
    std::string cents;
  } cases[] = {
      {{}, 0, "0.00"},
      {{1e16, 1.0, -1e16}, 1.0, "1.00"},  // a running sum loses the 1
      {{0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1}, 1.0, "1.00"},
      {{2.0, 0x1p-52, 0x1p-105}, 2.0 + 0x1p-51, "2.00"},  // just over the halfway point
      {{2.0, 0x1p-52}, 2.0, "2.00"},                      // the halfway point, to even
      {{-2.0, -0x1p-52, -0x1p-105}, -2.0 - 0x1p-51, "-2.00"},
      {{0.125}, 0.125, "0.12"},  // an exact half cent, to even as printf
      {{0.375}, 0.375, "0.38"},
      {{0.125, 1e-30}, 0.125, "0.13"},  // above the half cent by less than a double can say
      {{0.125, -1e-30}, 0.125, "0.12"},
      {{-0.125, -1e-30}, -0.125, "-0.13"},
      {{0.005, -2e-19}, 0.005, "0.00"},  // the nearest double rounds up, the sum down
      {{-0.001}, -0.001, "0.00"},
  };
  for (const Case& c : cases) {
    std::vector<double> values = c.values;
    std::sort(values.begin(), values.end());
    do {
      ExactSum s = SumOf(values);
      EXPECT_EQ(s.Value(), c.value) << ::testing::PrintToString(values);
      EXPECT_EQ(s.Fixed(2), c.cents) << ::testing::PrintToString(values);
    } while (std::next_permutation(values.begin(), values.end()));
  }
}

// A million amounts of up to 67 million with binary fractions, so that their
// exact sum is a whole number of 1/1024: the running sums in two orders
// differ, the exact sums in three orders do not, and each is the exact sum
// rounded once.
TEST(ExactSumTest, AMillionAmountsInAnyOrder) {
  std::mt19937_64 random(7);
  std::vector<double> values;
  __int128 units = 0;  // the exact sum in 1/1024
  for (int i = 0; i < 1000000; ++i) {
    int64_t m = static_cast<int64_t>(random() % (uint64_t{1} << 36)) - (int64_t{1} << 30);
    values.push_back(std::ldexp(static_cast<double>(m), -10));
    units += m;
  }
  const double exact = std::ldexp(static_cast<double>(units), -10);
  std::vector<double> reversed(values.rbegin(), values.rend());
  std::vector<double> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_NE(NaiveSum(values), NaiveSum(sorted));
  for (const std::vector<double>* order : {&values, &reversed, &sorted}) {
    ExactSum s = SumOf(*order);
    EXPECT_EQ(s.Value(), exact);
    EXPECT_EQ(s.Fixed(2), SumOf(values).Fixed(2));
  }
  // Two sums added together are the sum of all their values.
  ExactSum half = SumOf(std::vector<double>(values.begin(), values.begin() + 500000));
  half.Add(SumOf(std::vector<double>(values.begin() + 500000, values.end())));
  EXPECT_EQ(half.Value(), exact);
}

TEST(ExactSumTest, DecimalsAndValuesThatAreNotFinite) {
  ExactSum s = SumOf({1234.5, 0.0049});
  EXPECT_EQ(s.Fixed(0), "1235");
  EXPECT_EQ(s.Fixed(2), "1234.50");
  EXPECT_EQ(s.Fixed(4), "1234.5049");
  EXPECT_EQ(SumOf({1e16, 2}).Fixed(2), "10000000000000002.00");  // beyond exact cents
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(SumOf({1, inf, 2}).Value(), inf);
  EXPECT_TRUE(std::isnan(SumOf({inf, 1, -inf}).Value()));
  EXPECT_TRUE(std::isnan(SumOf({1, std::nan("")}).Value()));
  EXPECT_EQ(SumOf({-inf}).Fixed(2), "-inf");
}

}  // namespace
}  // namespace tavlo
