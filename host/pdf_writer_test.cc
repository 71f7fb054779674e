/*
 * Checks finished PDFs from the outside: WritePdf() makes a file, then pdfinfo, pdftotext and
 * pdffonts are run on it and their output is searched. Those tools must be installed for the first
 * test to pass.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "tavlo/pdf.h"
#include "tests/testing/testing.h"

namespace tavlo {
namespace {

// Gives the command's standard output. A command that cannot be run yields an empty text, which
// then fails the caller's search.
std::string Capture(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

PageImage Page(const std::string& text) {
  PageImage p;
  PageText t;
  t.x = 1000, t.y = 1000, t.width = 3000, t.height = 200;
  t.text = text;
  p.texts.push_back(t);
  // The second text reuses the first one's x and width, so its right edge lies at 1000 + 3000 =
  // 4000.
  t.y = 2000, t.align = ControlAlign::kRight, t.text = "1234.50";
  t.font.style = 700 | ReportFont::kUnderline;
  p.texts.push_back(t);
  return p;
}

TEST(WritePdf, PagesSizeAndText) {
  testing::TempDir dir;
  std::string path = dir.File("r.pdf");
  ASSERT_EQ(WritePdf(path, {Page("Página uno"), Page("Página dos"), Page("tres")}, 11000, 8500),
            "");
  std::string info = Capture("pdfinfo '" + path + "'");
  EXPECT_NE(info.find("Pages:           3\n"), std::string::npos) << info;
  // 11000 thousandths of an inch are 11 * 72 = 792 points, and 8500 are 612.
  EXPECT_NE(info.find("Page size:       792 x 612 pts (letter)"), std::string::npos) << info;
  std::string text = Capture("pdftotext '" + path + "' -");
  EXPECT_NE(text.find("Página uno"), std::string::npos);
  EXPECT_NE(text.find("Página dos"), std::string::npos);
  EXPECT_NE(text.find("1234.50"), std::string::npos);
  EXPECT_NE(Capture("pdffonts '" + path + "'").find("LiberationSans"), std::string::npos);
}

TEST(WritePdf, UnwritablePathIsNamed) {
  testing::TempDir dir;
  std::string path = dir.File("no/r.pdf");
  std::string error = WritePdf(path, {Page("x")}, 14000, 11000);
  EXPECT_EQ(error.find(path + ": cannot be written"), 0u) << error;
}

}  // namespace
}  // namespace tavlo
