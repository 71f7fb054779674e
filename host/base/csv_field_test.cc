/*
 * Runs the field writer over a table of texts, special sets and the forced-quote flag, comparing
 * the whole output string each time.
 */
#include "host/base/csv_field.h"

#include <gtest/gtest.h>

namespace tavlo {
namespace {

TEST(AppendCsvFieldTest, QuotedOnlyWhenItMustBeAndQuotesDoubled) {
  struct Case {
    std::string_view text, specials;
    bool always;
    std::string_view out;
  } cases[] = {
      {"Ana", kCsvSpecials, false, "Ana"},
      {"", kCsvSpecials, false, ""},
      {"", kCsvSpecials, true, "\"\""},
      {"a,b", kCsvSpecials, false, "\"a,b\""},
      {"O\"Neil", kCsvSpecials, false, "\"O\"\"Neil\""},
      {"\"", kCsvSpecials, false, "\"\"\"\""},
      {"two\nlines", kCsvSpecials, false, "\"two\nlines\""},
      {"cr\r", kCsvSpecials, false, "\"cr\r\""},
      {"a;b", kCsvSpecials, false, "a;b"},
      {"a;b", ",;\"\r\n", false, "\"a;b\""},
      {"Ana", kCsvSpecials, true, "\"Ana\""},
  };
  for (const Case& c : cases) {
    // The string starts non-empty, so a call that replaced the earlier content instead of
    // appending to it would fail.
    std::string out = "x,";
    AppendCsvField(&out, c.text, c.specials, c.always);
    EXPECT_EQ(out, "x," + std::string(c.out)) << c.text;
  }
}

}  // namespace
}  // namespace tavlo
