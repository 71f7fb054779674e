/*
 * Runs small reports through the engine and compares the texts, their places, the totals and the
 * image files. The fixture's company, code and amount are read by the layout's callables whenever
 * a band is printed, so a test sets them first and then calls PrintDetail. Expected places follow
 * from the layout: the first line is at y 1833 and each further one 188 lower. The image test also
 * needs the wmf2svg command.
 */
#include "tavlo/report_engine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/testing/testing.h"

namespace tavlo {
namespace {

// A report of five detail lines a page: header with a title, the page number
// and a bound name; detail with a code and an amount kept as text; a total.
class ReportEngineTest : public ::testing::Test {
 protected:
  // The callables capture the fixture, so a report built from this layout must not outlive the
  // test.
  ReportLayout Layout() {
    ReportLayout l;
    l.name = "TEST";
    l.area_x = 344, l.area_y = 1833, l.area_width = 13521, l.area_height = 5 * 188;
    l.paper_width = 14000, l.paper_height = 11000;
    l.header = {344, 300, 13521, 1400, {}};
    l.header.controls.push_back(TextControl(0, 0, 4000, 200, "Titulo del informe"));
    l.header.controls.push_back(PageNumberControl(11000, 0, 1500, 200, "Pagina <<<#"));
    l.header.controls.push_back(
        StringControl(0, 300, 4000, 200, "s20", [this] { return ReportValue(company); }));
    l.detail = {0, 0, 13333, 188, {}};
    l.detail.controls.push_back(
        StringControl(0, 0, 1000, 188, "s12", [this] { return ReportValue(code); }));
    l.detail.controls.push_back(StringControl(
        5000, 0, 1200, 188, "n11", [this] { return ReportValue(amount); }, ControlAlign::kRight));
    l.total = {0, 0, 13333, 188, {}};
    l.total.controls.push_back(TextControl(0, 0, 2000, 188, "Total  General "));
    // The 1 points to the second detail control, the amount.
    l.total.controls.push_back(TotalControl(4200, 0, 2000, 188, "n15", 1));
    return l;
  }

  // Numbering starts at 1 in each call, so n lines add up to 1000 * n * (n + 1) / 2: five give
  // 15000.
  void PrintLines(Report& r, int n) {
    for (int i = 1; i <= n; ++i) {
      code = std::string("E") + std::to_string(i);
      amount = std::to_string(i * 1000) + "    ";  // a blank-padded text field
      r.PrintDetail();
    }
  }

  static std::vector<std::string> Texts(const PageImage& p) {
    std::vector<std::string> out;
    for (const PageText& t : p.texts) out.push_back(t.text);
    return out;
  }

  std::string company = "Compania Uno";
  std::string code;
  std::string amount;
};

TEST_F(ReportEngineTest, BreaksPagesWithTheHeaderOnEvery) {
  PageList list;
  Report r(Layout());
  r.SetPreview(&list);
  r.Open();
  PrintLines(r, 12);
  EXPECT_EQ(r.PageCount(), 2);  // the third page is still open
  r.EndPage();
  ASSERT_EQ(r.PageCount(), 3);
  ASSERT_EQ(list.Records(), 3u);

  int lines = 0;
  for (int p = 0; p < 3; ++p) {
    const PageImage& page = r.Pages()[p];
    std::vector<std::string> t = Texts(page);
    ASSERT_GE(t.size(), 3u);
    EXPECT_EQ(t[0], "Titulo del informe");
    // The one-digit number fills the last of four places, so three blanks of padding follow the
    // blank in the picture.
    EXPECT_EQ(t[1], "Pagina    " + std::to_string(p + 1));
    EXPECT_EQ(t[2], "Compania Uno");
    for (const PageText& pt : page.texts) {
      // Only the codes start with E; headers, amounts and totals are passed over.
      if (pt.text[0] != 'E') continue;
      ++lines;
      EXPECT_EQ(pt.text, "E" + std::to_string(lines));
      EXPECT_GE(pt.y, 1833);
      EXPECT_LE(pt.y + 188, 1833 + 5 * 188);
    }
  }
  EXPECT_EQ(lines, 12);
  // The last page: two lines and the total under them.
  std::vector<std::string> last = Texts(r.Pages()[2]);
  // Fixed left-aligned text keeps its inner and final blanks, unlike formatted values.
  EXPECT_EQ(last[last.size() - 2], "Total  General ");
  // Two lines take the rows at 1833 and 2021, which puts the total at 2209.
  EXPECT_EQ(r.Pages()[2].texts.back().y, 1833 + 2 * 188);
}

TEST_F(ReportEngineTest, KeepsTheTotalOfTheBoundValue) {
  Report r(Layout());
  r.Open();
  PrintLines(r, 2);
  code = "X";
  amount = "-500.25";
  r.PrintDetail();
  amount = "";  // a blank field counts 0 and shows nothing
  r.PrintDetail();
  r.EndPage();
  ASSERT_EQ(r.PageCount(), 1);
  // The sum keeps its decimals: 1000 + 2000 - 500.25 = 2499.75, which the picture then shows
  // rounded.
  EXPECT_DOUBLE_EQ(r.TotalOf(1), 3000 - 500.25);
  EXPECT_EQ(r.Pages()[0].texts.back().text, "2500");  // n15: no decimals, leading blanks cut
  std::vector<std::string> amounts;
  for (const PageText& t : r.Pages()[0].texts) {
    // Only the amount column starts at this x. The blank amount left no text on the page, so four
    // lines give three entries.
    if (t.x == 344 + 5000) amounts.push_back(t.text);
  }
  EXPECT_EQ(amounts, (std::vector<std::string>{"1000", "2000", "-500"}));
}

// Five lines fill the area exactly, so the total needs a second page, where it takes the first row
// below a repeated header.
TEST_F(ReportEngineTest, TotalBandBreaksToANewPage) {
  Report r(Layout());
  r.Open();
  PrintLines(r, 5);
  r.EndPage();
  ASSERT_EQ(r.PageCount(), 2);
  std::vector<std::string> t = Texts(r.Pages()[1]);
  EXPECT_EQ(t[1], "Pagina    2");
  EXPECT_EQ(t.back(), "15000");
  EXPECT_EQ(r.Pages()[1].texts.back().y, 1833);
}

TEST_F(ReportEngineTest, NoDetailLinesStillGivesAPageWithTheTotal) {
  PageList list;
  Report r(Layout());
  r.SetPreview(&list);
  r.Open();
  r.EndPage();
  ASSERT_EQ(r.PageCount(), 1);
  // With nothing added the total is a real 0 and prints as "0"; only blank text would show
  // nothing.
  EXPECT_EQ(Texts(r.Pages()[0]).back(), "0");
}

TEST_F(ReportEngineTest, FontForEveryControlAndLandscape) {
  ReportLayout l = Layout();
  l.paper_width = 8500, l.paper_height = 11000;
  Report r(std::move(l));
  EXPECT_EQ(r.PageWidth(), 8500);
  r.SetLandscape(true);
  EXPECT_EQ(r.PageWidth(), 11000);
  EXPECT_EQ(r.PageHeight(), 8500);
  ReportFont f;
  f.typeface = "Courier New", f.size = 10, f.color = 0xFF, f.style = 700;
  for (int i = 0; i < r.ControlCount(); ++i) r.SetControlFont(i, f);
  ReportFont keep;
  keep.typeface = "", keep.size = 0;
  r.SetControlFont(0, keep);  // no face, no size: those stay
  // Three header, two detail and two total controls.
  EXPECT_EQ(r.ControlCount(), 7);
  EXPECT_EQ(r.Control(0).font.typeface, "Courier New");
  EXPECT_EQ(r.Control(0).font.size, 10);
  // The style comes from the default of `keep` and replaces the 700 set in the loop, since style
  // has no "leave as it is" value.
  EXPECT_EQ(r.Control(0).font.style, 400);
  EXPECT_EQ(r.Control(6).font.color, 0xFFu);
  EXPECT_EQ(r.Control(6).kind, ControlKind::kTotal);
}

TEST_F(ReportEngineTest, PageImagesConvertAndGoWithTheReport) {
  PageList list;
  // Declared outside the block so the path outlives the report, whose end must remove the folder.
  std::string folder;
  {
    Report r(Layout());
    r.SetPreview(&list);
    r.Open();
    PrintLines(r, 7);
    r.EndPage();
    folder = r.folder();
    ASSERT_EQ(list.Records(), 2u);
    testing::TempDir out;
    for (size_t i = 0; i < list.Records(); ++i) {
      std::string wmf(list.Get(i).FILENAME.Trimmed());
      EXPECT_EQ(list.Get(i).FILENAME.View().size(), 256u);
      EXPECT_EQ(wmf, folder + "/page000" + std::to_string(i + 1) + ".wmf");
      std::string svg = out.File("p" + std::to_string(i) + ".svg");
      ASSERT_EQ(std::system(("wmf2svg -o '" + svg + "' '" + wmf + "'").c_str()), 0);
      std::string text = testing::ReadFile(svg);
      EXPECT_NE(text.find(">Titulo del informe<"), std::string::npos);
      EXPECT_NE(text.find(">Pagina    " + std::to_string(i + 1) + "<"), std::string::npos);
      // Seven lines fall 5 and 2, so each page is checked for its own last code.
      EXPECT_NE(text.find(i == 0 ? ">E5<" : ">E7<"), std::string::npos);
    }
    EXPECT_NE(testing::ReadFile(std::string(list.Get(1).FILENAME.Trimmed())).find("7000"),
              std::string::npos);
  }
  EXPECT_FALSE(std::filesystem::exists(folder));
}

// The list keeps its paths end to end: each comes back whole and in its
// place, one longer than the record's 256 characters cut as the record cuts
// it, and Free() leaves none.
TEST(PageListTest, PathsComeBackInOrderAsTheRecordHoldsThem) {
  // The accented letter is two bytes in UTF-8. The g after it is no hex digit, so the escape ends
  // where it should.
  const std::string accented = "/tmp/p\xc3\xa1gina/page0002.wmf";
  const std::string long_path = "/" + std::string(300, 'x');
  PageList list;
  list.Add("/tmp/a/page0001.wmf");
  list.Add(accented);
  // An empty path has the same start and end in the list but still counts as a record.
  list.Add("");
  list.Add(long_path);
  ASSERT_EQ(list.Records(), 4u);
  EXPECT_EQ(list.Get(0).FILENAME.Str(), "/tmp/a/page0001.wmf");
  EXPECT_EQ(list.Get(1).FILENAME.Str(), accented);
  EXPECT_EQ(list.Get(2).FILENAME.Str(), "");
  EXPECT_EQ(list.Get(3).FILENAME.Str(), long_path.substr(0, 256));
  list.Free();
  EXPECT_EQ(list.Records(), 0u);
  // Adding after Free() must start again from offset 0, not from the old ends.
  list.Add("/tmp/b/page0001.wmf");
  EXPECT_EQ(list.Get(0).FILENAME.Str(), "/tmp/b/page0001.wmf");
}

TEST(FormatValue, TextsAndNumbersWithTheirPictures) {
  // Ten places with two decimals: "1234.50" takes seven, and three blanks fill the front.
  EXPECT_EQ(FormatValue("n10.2", ReportValue(std::string("  1234.5"))), "   1234.50");
  EXPECT_EQ(FormatValue("n10.2", ReportValue(std::string("   "))), "");
  EXPECT_EQ(FormatValue("d6.", ReportValue(std::string("05.03.2024"))), "05.03.2024");
  // The text is read as the number 6, so its leading zero is lost and a blank pads it to two
  // places.
  EXPECT_EQ(FormatValue("N2", ReportValue(std::string("06"))), " 6");
  EXPECT_EQ(FormatValue("s3", ReportValue(std::string("ABCDE"))), "ABC");
  EXPECT_EQ(FormatValue("n6", ReportValue(Real{-24})), "   -24");
}

}  // namespace
}  // namespace tavlo
