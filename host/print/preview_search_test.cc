#include "host/print/preview_search.h"

#include <gtest/gtest.h>

namespace tavlo {
namespace {

// Letter case and accents aside, for every letter; the place in the cells of
// the line as shown.
TEST(PreviewSearchTest, FindsWhateverTheCaseAndTheAccents) {
  const std::string line = "E000272   Ávila Peña Ñáñez   Muñoz ÓSCAR";
  struct Case {
    std::string needle;
    int from;
    bool found;
    int cell, cells;
  } cases[] = {
      {"avila", 0, true, 10, 5},    {"ÁVILA", 0, true, 10, 5}, {"Ávila", 0, true, 10, 5},
      {"peña", 0, true, 16, 4},     {"PENA", 0, true, 16, 4},  {"ñáñez", 0, true, 21, 5},
      {"NANEZ", 0, true, 21, 5},    {"óscar", 0, true, 35, 5}, {"oscar", 0, true, 35, 5},
      {"n", 0, true, 18, 1},        {"n", 19, true, 21, 1},    {"ávila peña", 0, true, 10, 10},
      {"avila", 11, false, 0, 0},   {"ávilo", 0, false, 0, 0}, {"e000272", 0, true, 0, 7},
      {"\xcc\x81", 0, false, 0, 0},  // an accent alone folds to nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.needle + " from " + std::to_string(c.from));
    int cell = -1, cells = -1;
    ASSERT_EQ(FindFolded(line, c.needle, c.from, &cell, &cells), c.found);
    if (!c.found) continue;
    EXPECT_EQ(cell, c.cell);
    EXPECT_EQ(cells, c.cells);
  }
  // A letter written decomposed (A and its accent) is found as well.
  int cell = 0, cells = 0;
  EXPECT_TRUE(FindFolded("Ma\xcc\x81s", "más", 0, &cell, &cells));
  EXPECT_EQ(FoldForSearch("ÁÉÍÓÚÜÑ ß"), "aeiouun ss");
}

}  // namespace
}  // namespace tavlo
