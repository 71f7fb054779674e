/*
 * Checks that pages written to a spill file come back unchanged and in order, and that a spill
 * without a file reports failure. Pages are built with Text(), appended and read back in turns,
 * and compared field by field with ExpectSame().
 */
#include "host/print/page_spill.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <tuple>

#include "tests/testing/testing.h"

namespace tavlo {
namespace {

// y is derived from x to give negative numbers too: x = 344 gives y = -1032.
PageText Text(int x, std::string text, ControlAlign align, ReportFont font) {
  PageText t;
  t.x = x, t.y = -x * 3, t.width = 2500, t.height = 188;
  t.text = std::move(text);
  t.align = align;
  t.font = std::move(font);
  return t;
}

// The sizes are asserted before indexing; a failure there leaves only this helper, not the test.
void ExpectSame(const std::vector<PageImage>& got, const std::vector<PageImage>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t p = 0; p < want.size(); ++p) {
    ASSERT_EQ(got[p].texts.size(), want[p].texts.size()) << "page " << p;
    for (size_t i = 0; i < want[p].texts.size(); ++i) {
      const PageText& a = got[p].texts[i];
      const PageText& b = want[p].texts[i];
      EXPECT_EQ(std::tie(a.x, a.y, a.width, a.height, a.text, a.align),
                std::tie(b.x, b.y, b.width, b.height, b.text, b.align));
      EXPECT_EQ(std::tie(a.font.typeface, a.font.size, a.font.color, a.font.style),
                std::tie(b.font.typeface, b.font.size, b.font.color, b.font.style));
    }
  }
}

// Every field of every text comes back as it went in, pages in order, also
// after more pages were appended to pages already read back. The file has no
// name in its folder, so that it goes with the process however that ends.
TEST(PageSpillTest, ReadsBackEveryPageAsAppended) {
  testing::TempDir dir;
  ReportFont bold{"Courier New", 12, 0x00FF8040, 700 | ReportFont::kItalic};
  std::vector<PageImage> pages(3);
  pages[0].texts = {Text(344, "Pagina    1", ControlAlign::kRight, ReportFont()),
                    Text(0, "", ControlAlign::kLeft, bold)};
  pages[2].texts = {Text(7, "Mu\xc3\xb1oz 'A'\n", ControlAlign::kCenter, bold)};
  PageText extreme = Text(0, std::string(300, 'x'), ControlAlign::kLeft, ReportFont());
  // The ends of the int range take the longest numbers a coordinate can need: the minimum becomes
  // 4294967295 in zigzag form, five bytes of seven bits.
  extreme.x = std::numeric_limits<int>::min(), extreme.y = std::numeric_limits<int>::max();
  extreme.font.color = 0xFFFFFFFF;
  pages[1].texts = {extreme, Text(1, "sin letra", ControlAlign::kLeft, ReportFont{"", 0, 0, 0})};
  {
    PageSpill spill(dir.path());
    ASSERT_TRUE(spill.ok());
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    std::vector<PageImage> got;
    ASSERT_TRUE(spill.ReadAll(&got));
    EXPECT_TRUE(got.empty());
    ASSERT_TRUE(spill.Append(pages[0]));
    ASSERT_TRUE(spill.ReadAll(&got));
    ExpectSame(got, {pages[0]});
    // Reading moved the file position to the start and back to the end; were it not put back, this
    // page would not follow the first.
    ASSERT_TRUE(spill.Append(pages[1]));
    ASSERT_TRUE(spill.Append(pages[2]));
    ASSERT_TRUE(spill.ReadAll(&got));
    ExpectSame(got, pages);
  }
}

TEST(PageSpillTest, AFileThatCannotBeMadeIsReported) {
  // The folder does not exist, so there is no file, and later calls must return false rather than
  // use a null one.
  PageSpill spill("/nonexistent");
  EXPECT_FALSE(spill.ok());
  EXPECT_FALSE(spill.Append(PageImage()));
  std::vector<PageImage> got;
  EXPECT_FALSE(spill.ReadAll(&got));
}

}  // namespace
}  // namespace tavlo
