#include "app/totals.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavlo::app {
namespace {

// The parts' cents add up to their exact total rounded once; a part moves a
// cent only when the parts rounded once would not, the one rounding moved
// most first.
TEST(ApportionCentsTest, ThePartsAddUpToTheTotalAndMoveAsLittleAsCanBe) {
  struct Case {
    std::vector<std::vector<double>> parts;  // the values of each part
    std::vector<int64_t> cents;
  } cases[] = {
      {{{0.004}, {0.004}, {0.004}}, {1, 0, 0}},           // 0.012: one cent, the first
      {{{0.006}, {0.006}, {0.006}}, {0, 1, 1}},           // 0.018: 0.02, the first a cent less
      {{{10.004}, {0.0045}, {-3.001}}, {1000, 1, -300}},  // 7.0075: 7.01
      {{{1.25}, {2.5}}, {125, 250}},                      // already adding up
      // 0.008 in all: the first of the two that lost as much.
      {{{1e12, 0.004}, {0.004}, {-1e12}}, {100000000000001, 0, -100000000000000}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    std::vector<ExactSum> sums(c.parts.size());
    std::vector<const ExactSum*> parts;
    ExactSum total;
    for (size_t i = 0; i < c.parts.size(); ++i) {
      for (double v : c.parts[i]) sums[i].Add(v);
      total.Add(sums[i]);
      parts.push_back(&sums[i]);
    }
    EXPECT_EQ(ApportionCents(parts, total), c.cents) << total.Fixed(6);
  }
}

}  // namespace
}  // namespace tavlo::app
