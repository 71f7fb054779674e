/*
 * Checks that JsonString quotes and escapes text and replaces bytes that are not valid UTF-8, and
 * that JsonSummary writes amounts with two decimals, null for one that is not finite, and a line
 * break after the closing brace.
 */
#include "app/json_summary.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tavlo::app {
namespace {

TEST(JsonStringTest, EscapesQuotesBackslashesControlCharactersAndBytesThatAreNoUtf8) {
  struct Case {
    // Texts that hold a NUL byte are built with an explicit length, since a plain literal would
    // end at the first NUL.
    std::string text;
    std::string json;
  } cases[] = {
      {"plain", "\"plain\""},
      {"say \"no\"", "\"say \\\"no\\\"\""},
      {"a\\b", "\"a\\\\b\""},
      {std::string("\x01\n\t\x1f\x7f", 5), "\"\\u0001\\u000a\\u0009\\u001f\\u007f\""},
      {"a\xc3\xb1o \xe2\x82\xac", "\"a\xc3\xb1o \xe2\x82\xac\""},  // UTF-8 as it is
      {"", "\"\""},
      {"\xf0\x9f\x92\xb0 \xf4\x8f\xbf\xbf", "\"\xf0\x9f\x92\xb0 \xf4\x8f\xbf\xbf\""},  // 4 bytes
      // Each byte that starts no valid sequence becomes U+FFFD: Latin-1 and
      // UTF-16 text, a sequence cut short, overlong forms, surrogates, beyond
      // U+10FFFF.
      {"A\xf1o", "\"A\\ufffdo\""},
      {std::string("a\0b\0", 4), "\"a\\u0000b\\u0000\""},
      {"\xff\xfe", "\"\\ufffd\\ufffd\""},
      {"\xc3", "\"\\ufffd\""},
      {"\xe2\x82 x", "\"\\ufffd\\ufffd x\""},
      {"\xc0\xaf\xe0\x80\xaf", "\"\\ufffd\\ufffd\\ufffd\\ufffd\\ufffd\""},
      {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
      {"\xf4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
      {"\x80\xc3\xb1", "\"\\ufffd\xc3\xb1\""},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonString(c.text), c.json) << c.text;
}

TEST(JsonSummaryTest, AmountsHaveTwoDecimalsAndOneNotFiniteIsNull) {
  RunSummary s;
  s.total_value.Add(1234.5);
  // JSON has no number for NaN, hence the null expected below.
  s.total_hours.Add(std::nan(""));
  std::string json = JsonSummary(s);
  // The comma in the searched text pins the end of the number: 1234.500 would not match.
  EXPECT_NE(json.find("\"total_value\": 1234.50,"), std::string::npos) << json;
  EXPECT_NE(json.find("\"total_hours\": null,"), std::string::npos) << json;
  EXPECT_TRUE(json.ends_with("}\n"));
}

}  // namespace
}  // namespace tavlo::app
