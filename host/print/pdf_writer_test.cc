/*
 * Writes small PDFs into a temporary folder and reads them back with the commands pdfinfo,
 * pdftotext and pdffonts, which must be installed for the tests to pass. Page() builds the sample
 * pages, and the tests look for the page count, sheet size, texts, font and copy order in what the
 * tools print. The failure cases compare the status message instead.
 */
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

}  // namespace
}  // namespace tavlo
