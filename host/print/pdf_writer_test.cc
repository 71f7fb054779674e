#include "host/print/pdf_writer.h"

#include <gtest/gtest.h>

#include "tests/testing/testing.h"

namespace tavlo {
namespace {

// Both texts come from one PageText: the second push changes only y, alignment, text and font
// style, so the two share x = 1000 and width 3000.
PageImage Page(const std::string& text) {
  PageImage p;
  PageText t;
  t.x = 1000, t.y = 1000, t.width = 3000, t.height = 200;
  t.text = text;
  p.texts.push_back(t);
  t.y = 2000, t.align = ControlAlign::kRight, t.text = "1234.50";
  t.font.style = 700 | ReportFont::kUnderline;
  p.texts.push_back(t);
  return p;
}

TEST(WritePdf, PagesSizeAndText) {
  testing::TempDir dir;
  std::string path = dir.File("r.pdf");
  Status written =
      WritePdf(path, {Page("Página uno"), Page("Página dos"), Page("tres")}, 11000, 8500, 1);
  ASSERT_TRUE(written.ok()) << written.message();
  std::string info = testing::CaptureCommand("pdfinfo '" + path + "'");
  EXPECT_NE(info.find("Pages:           3\n"), std::string::npos) << info;
  // At 72 points to the inch, 11000 x 8500 thousandths give 11 x 72 = 792 and 8.5 x 72 = 612.
  EXPECT_NE(info.find("Page size:       792 x 612 pts (letter)"), std::string::npos) << info;
  std::string text = testing::CaptureCommand("pdftotext '" + path + "' -");
  EXPECT_NE(text.find("Página uno"), std::string::npos);
  EXPECT_NE(text.find("Página dos"), std::string::npos);
  EXPECT_NE(text.find("1234.50"), std::string::npos);
  EXPECT_NE(testing::CaptureCommand("pdffonts '" + path + "'").find("LiberationSans"),
            std::string::npos);
}

TEST(WritePdf, CopiesAreCollated) {
  testing::TempDir dir;
  std::string path = dir.File("r.pdf");
  Status written = WritePdf(path, {Page("uno"), Page("dos")}, 11000, 8500, 3);
  ASSERT_TRUE(written.ok()) << written.message();
  EXPECT_NE(testing::CaptureCommand("pdfinfo '" + path + "'").find("Pages:           6\n"),
            std::string::npos);
  // Copies grouped by page instead of collated would put "uno" on page 2 too, which the check for
  // the other text catches.
  for (int page = 1; page <= 6; ++page) {
    std::string n = std::to_string(page);
    std::string text =
        testing::CaptureCommand("pdftotext -f " + n + " -l " + n + " '" + path + "' -");
    const char* want = page % 2 == 1 ? "uno" : "dos";
    const char* other = page % 2 == 1 ? "dos" : "uno";
    EXPECT_NE(text.find(want), std::string::npos) << "page " << page << ": " << text;
    EXPECT_EQ(text.find(other), std::string::npos) << "page " << page << ": " << text;
  }
}

TEST(WritePdf, UnwritablePathIsNamed) {
  testing::TempDir dir;
  // The folder "no" is not created, so the file cannot be made.
  std::string path = dir.File("no/r.pdf");
  Status written = WritePdf(path, {Page("x")}, 14000, 11000, 1);
  EXPECT_FALSE(written.ok());
  EXPECT_EQ(written.message().find(path + ": cannot be written: "), 0u) << written.message();
}

// Pages handed over one at a time are drawn as they come; a walk that cannot
// read them back fails the file.
TEST(WritePdf, PagesFromAWalk) {
  testing::TempDir dir;
  std::string path = dir.File("w.pdf");
  int handed = 0;
  // Each walk adds two to `handed`: 2 after the first file, still below 4, and 4 after the second,
  // which returns false.
  PageWalk pages = [&handed](const PageVisitor& visit) {
    for (const char* text : {"primera", "segunda"}) {
      visit(Page(text));
      ++handed;
    }
    return handed < 4;  // the second walk fails after its pages
  };
  ASSERT_TRUE(WritePdf(path, pages, 11000, 8500, 1).ok());
  EXPECT_NE(testing::CaptureCommand("pdfinfo '" + path + "'").find("Pages:           2\n"),
            std::string::npos);
  EXPECT_NE(testing::CaptureCommand("pdftotext '" + path + "' -").find("segunda"),
            std::string::npos);
  EXPECT_EQ(WritePdf(path, pages, 11000, 8500, 1).message(),
            path + ": cannot be written: the pages cannot be read back");
}

// The page scaled alike both ways to the largest size that fits the sheet,
// turned as the page is, and centred; the report's 14 by 11 inches fill the
// height of every office paper (11 inches down to 8.5 or A4's 8.27).
TEST(FitOnPaper, ScaledAlikeAndCentred) {
  struct Case {
    const char* paper;  // "": none
    int width, height;  // the page, thousandths of an inch
    double sheet_width, sheet_height, scale, x, y;
  } cases[] = {
      {"", 14000, 11000, 1008, 792, 0.072, 0, 0},
      {"letter", 14000, 11000, 792, 612, 612.0 / 11000, (792 - 14000 * 612.0 / 11000) / 2, 0},
      {"LEGAL", 14000, 11000, 1008, 612, 612.0 / 11000, 114.545, 0},
      {"oficio", 14000, 11000, 936, 612, 612.0 / 11000, 78.545, 0},
      {"a4", 14000, 11000, 841.89, 595.276, 595.276 / 11000, 42.133, 0},
      // A page higher than wide takes the sheet upright, and fits its width.
      {"a4", 8500, 11000, 595.276, 841.89, 595.276 / 8500, 0, 35.771},
      {"letter", 11000, 8500, 792, 612, 0.072, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.paper) + " " + std::to_string(c.width));
    const Paper* paper = *c.paper ? FindPaper(c.paper) : nullptr;
    ASSERT_EQ(paper == nullptr, !*c.paper);
    PageFit fit = FitOnPaper(c.width, c.height, paper);
    EXPECT_NEAR(fit.sheet_width, c.sheet_width, 0.01);
    EXPECT_NEAR(fit.sheet_height, c.sheet_height, 0.01);
    EXPECT_NEAR(fit.scale, c.scale, 1e-6);
    EXPECT_NEAR(fit.x, c.x, 0.01);
    EXPECT_NEAR(fit.y, c.y, 0.01);
  }
  EXPECT_EQ(FindPaper("b5"), nullptr);
  EXPECT_EQ(FindPaper(""), nullptr);
}

// On a paper the sheet is the paper's and every text moves and shrinks with
// the page: a word one inch from the page's left edge stands at 6.5 points
// of margin plus an inch scaled by 8.5/11.
TEST(WritePdf, OnAPaperThePageIsScaledToFit) {
  testing::TempDir dir;
  std::string own = dir.File("own.pdf"), letter = dir.File("letter.pdf");
  ASSERT_TRUE(WritePdf(own, {Page("uno")}, 14000, 11000, 1).ok());
  ASSERT_TRUE(WritePdf(letter, {Page("uno")}, 14000, 11000, 2, FindPaper("letter")).ok());
  std::string info = testing::CaptureCommand("pdfinfo '" + letter + "'");
  EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Page size:       792 x 612 pts (letter)"), std::string::npos) << info;
  auto left_of_uno = [](const std::string& path) {
    std::string box = testing::CaptureCommand("pdftotext -f 1 -l 1 -bbox '" + path + "' -");
    size_t word = box.find(">uno<");
    size_t at = box.rfind("xMin=\"", word);
    return word == std::string::npos || at == std::string::npos ? -1.0
                                                                : std::stod(box.substr(at + 6));
  };
  EXPECT_NEAR(left_of_uno(own), 72, 0.5);
  EXPECT_NEAR(left_of_uno(letter), (792 - 14000 * 612.0 / 11000) / 2 + 72 * 8.5 / 11, 0.5);
  EXPECT_EQ(testing::CaptureCommand("pdftotext -raw '" + own + "' -") +
                testing::CaptureCommand("pdftotext -raw '" + own + "' -"),
            testing::CaptureCommand("pdftotext -raw '" + letter + "' -"));
}

}  // namespace
}  // namespace tavlo
