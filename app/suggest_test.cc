/*
 * Checks the two functions behind the "did you mean" hints with tables of word pairs and their
 * expected results.
 */
#include "app/suggest.h"

#include <gtest/gtest.h>

namespace tavlo::app {
namespace {

TEST(EditDistanceTest, EachEditCountsOne) {
  struct Case {
    const char* a;
    const char* b;
    size_t distance;
  } cases[] = {
      {"class", "class", 0},   {"clas", "class", 1},
      {"perido", "period", 1}, {"rnu", "run", 1},
      {"", "run", 3},          {"copies", "colour", 4},
      {"abc", "ca", 3},        {"landscap", "landscape", 1},
  };
  for (const Case& c : cases) {
    // "abc" to "ca" is 3, not 2: a swapped pair cannot also take an insertion between its letters.
    EXPECT_EQ(EditDistance(c.a, c.b), c.distance) << c.a << " " << c.b;
    EXPECT_EQ(EditDistance(c.b, c.a), c.distance) << c.b << " " << c.a;
  }
}

TEST(NearestTest, OnlyACloseEnoughWordIsSuggested) {
  // Shorter words allow one edit, so "--" is too far from "--db". "--tpyes" needs a swap and a
  // deletion, 2 edits for five letters, and passes; "--tpyess" needs 3.
  const std::vector<std::string> options = {"--db", "--demo", "--seed", "--type", "--print"};
  struct Case {
    const char* word;
    const char* nearest;
  } cases[] = {
      {"--dmeo", "--demo"}, {"--seeds", "--seed"}, {"--tipe", "--type"}, {"--prnit", "--print"},
      {"--dbs", "--db"},    {"--d", "--db"},       {"--xy", ""},         {"--employees", ""},
      {"--", ""},           {"--tpyes", "--type"}, {"--tpyess", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Nearest(c.word, options), c.nearest) << c.word;
  EXPECT_EQ(Nearest("--dem", {"--demo", "--deme"}), "--demo");
}

}  // namespace
}  // namespace tavlo::app
