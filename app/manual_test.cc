// The columns of the report and the fields of its text file, as the code
// prints and writes them, are each named in the manual page and in the
// README's "Reading the report", with the picture they are printed in.
#include "app/manual.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "report/detail_line.h"
#include "report/p1_report.h"
#include "tests/testing/testing.h"

namespace tavlo::app {
namespace {

struct Printed {
  std::string heading;  // the lines of the heading, top to bottom
  std::string picture;
};

// The report's columns, left to right: the headings over each detail value
// (a heading of two lines is two texts at the value's place) and its picture.
std::vector<Printed> ReportColumns() {
  Frame f(ThisHost());
  ReportLayout l = P1ReportLayout(f);
  std::map<int, std::vector<const ReportControl*>> over;
  for (int i = kHeaderControls; i < kHeaderControls + kColumnHeadings; ++i) {
    over[l.header.controls[i].x].push_back(&l.header.controls[i]);
  }
  std::vector<Printed> columns;
  for (const ReportControl& c : l.detail.controls) {
    std::vector<const ReportControl*> texts = over[c.x];
    std::sort(texts.begin(), texts.end(),
              [](const ReportControl* a, const ReportControl* b) { return a->y < b->y; });
    Printed p{"", c.picture};
    for (const ReportControl* t : texts) p.heading += (p.heading.empty() ? "" : " ") + t->text;
    columns.push_back(p);
  }
  return columns;
}

// The part of `text` from the line `title` to the next heading of its level
// or above.
std::string Section(const std::string& text, const std::string& title) {
  size_t begin = text.find("\n" + title + "\n");
  if (begin == std::string::npos) return "";
  const std::string level = title.substr(0, title.find(' ') + 1);
  size_t end = text.find("\n" + level, begin + 1);
  return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

std::vector<std::string> TableRows(const std::string& section) {
  std::vector<std::string> rows;
  for (const std::string& line : testing::SplitLines(section)) {
    if (line.starts_with("| ") && !line.starts_with("| heading") && !line.starts_with("| #")) {
      rows.push_back(line);
    }
  }
  return rows;
}

TEST(ReportDocumentationTest, EveryColumnIsNamedWithItsPicture) {
  const std::vector<Printed> columns = ReportColumns();
  ASSERT_EQ(columns.size(), size_t{kDetailControls});
  EXPECT_EQ(columns.front().heading, "Carnet");
  EXPECT_EQ(columns[3].heading, "Salario Dia");

  const std::string readme = testing::ReadFile(std::string(TAVLO_SOURCE_DIR) + "/README.md");
  const std::string reading = Section(readme, "## Reading the report");
  const std::string text_file = Section(reading, "### The text file (`.syt`)");
  ASSERT_NE(text_file, "");
  const std::string page_part = reading.substr(0, reading.find(text_file));
  const std::vector<std::string> rows = TableRows(page_part);
  const std::string manual = ManualPage();
  const std::string report = Section(manual, ".SH REPORT");
  ASSERT_NE(report, "");
  for (const Printed& c : columns) {
    const std::string row = "| " + c.heading + " |";
    auto it = std::find_if(rows.begin(), rows.end(),
                           [&](const std::string& r) { return r.starts_with(row); });
    ASSERT_NE(it, rows.end()) << c.heading << " is not a row of the README's table";
    EXPECT_TRUE(it->ends_with("| `" + c.picture + "` |")) << *it;
    EXPECT_NE(report.find(".TP\n\\fB" + Roff(c.heading) + "\\fR (" + Roff(c.picture)),
              std::string::npos)
        << c.heading << " " << c.picture;
  }
  EXPECT_EQ(rows.size(), columns.size());

  // The text file: a line of the report gives one value per field, each
  // followed by a comma; each is a row of the README and of the manual.
  Frame f(ThisHost());
  const std::string line = DetailTextLine(f);
  const size_t fields = static_cast<size_t>(std::count(line.begin(), line.end(), ','));
  EXPECT_EQ(fields, columns.size());
  EXPECT_EQ(TableRows(text_file).size(), fields);
  const std::string syt = Section(report, ".SS BASE.syt");
  for (size_t i = 1; i <= fields; ++i) {
    EXPECT_NE(syt.find(".TP\n" + std::to_string(i) + " "), std::string::npos) << i;
    EXPECT_NE(text_file.find("\n| " + std::to_string(i) + " | "), std::string::npos) << i;
  }
}

}  // namespace
}  // namespace tavlo::app
