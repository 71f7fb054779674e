/*
 * Checks the escaping of texts and the form of amounts in the JSON output.
 */
#include "app/json_summary.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tavlo::app {
namespace {

TEST(JsonStringTest, EscapesQuotesBackslashesAndControlCharactersOnly) {
  // Each case pairs a raw text with the whole expected JSON string, quotes included; the last two
  // must come through with nothing escaped.
  struct Case {
    std::string text;
    std::string json;
  } cases[] = {
      {"plain", "\"plain\""},
      {"say \"no\"", "\"say \\\"no\\\"\""},
      {"a\\b", "\"a\\\\b\""},
      {std::string("\x01\n\t\x1f\x7f", 5), "\"\\u0001\\u000a\\u0009\\u001f\\u007f\""},
      {"a\xc3\xb1o \xe2\x82\xac", "\"a\xc3\xb1o \xe2\x82\xac\""},  // UTF-8 as it is
      {"", "\"\""},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonString(c.text), c.json) << c.text;
}

TEST(JsonSummaryTest, AmountsHaveTwoDecimalsAndOneNotFiniteIsNull) {
  RunSummary s;
  s.total_value = 1234.5;
  s.total_hours = std::nan("");
  std::string json = JsonSummary(s);
  // The comma in the searched text pins the end of the number, so 1234.500 would not match.
  EXPECT_NE(json.find("\"total_value\": 1234.50,"), std::string::npos) << json;
  EXPECT_NE(json.find("\"total_hours\": null,"), std::string::npos) << json;
  EXPECT_TRUE(json.ends_with("}\n"));
}

}  // namespace
}  // namespace tavlo::app
