#include "app/run_csv.h"

#include <gtest/gtest.h>

#include <limits>

namespace tavlo::app {
namespace {

// A text that a spreadsheet would read as a formula, or that hides one behind
// a tab or a carriage return, gets an apostrophe; quotes are doubled in every
// text, and every text is quoted.
TEST(ReportLineRowTest, TextsThatLookLikeFormulasGetAnApostrophe) {
  struct Case {
    std::string name;
    std::string shown;
  } cases[] = {
      {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
      {"+57 300", "\"'+57 300\""},
      {"-Ana", "\"'-Ana\""},
      {"@SUM(A1)", "\"'@SUM(A1)\""},
      {"\t=1", "\"'\t=1\""},
      {"\r=1", "\"'\r=1\""},
      {"Ana = 1", "\"Ana = 1\""},
      {"'quoted'", "\"'quoted'\""},
      {"", "\"\""},
  };
  for (const Case& c : cases) {
    ReportLine line;
    line.employee = "E1";
    line.name = c.name;
    line.cost_centre = c.name;
    EXPECT_EQ(ReportLineRow(line, false), "\"E1\"," + c.shown + ",,,,,," + c.shown + ",\"\",,,\n");
  }
}

// A figure that is not a number leaves its cell empty, in the file and in
// JSON alike.
TEST(ReportLineRowTest, AFigureThatIsNoNumberIsEmpty) {
  ReportLine line;
  line.employee = "E1";
  line.computed = true;
  line.days_paid = 180;
  line.value = 1000.5;
  line.shown_value = std::numeric_limits<double>::quiet_NaN();  // too wide for the report
  EXPECT_EQ(ReportLineRow(line, true), "\"E1\";\"\";;180;;1000,5;;\"\";\"\";;;\n");
  EXPECT_EQ(ReportLinesJson({line}),
            "[{\"employee\": \"E1\", \"name\": \"\", \"hire_date\": null, \"days_paid\": 180, "
            "\"hours\": null, \"value\": 1000.5, \"report_value\": null, \"cost_centre\": \"\", "
            "\"observation\": \"\", \"bonus_element\": null}]");
}

}  // namespace
}  // namespace tavlo::app
