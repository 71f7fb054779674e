#include "tavlo/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tavlo {
namespace {

TEST(ShownTextTest, ControlsAndBytesThatAreNoUtf8ShowEscaped) {
  using namespace std::string_literals;
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"GOMEZ PEÑA, José", "GOMEZ PEÑA, José"},
      {"a\\x1b", "a\\x1b"},  // a backslash stays: the text is shown, not quoted
      // The title of a terminal window, a bell, a line break, a tab, NUL, DEL.
      {"\x1b]2;pwned\x07", "\\x1b]2;pwned\\x07"},
      {"a\r\nb\tc", "a\\x0d\\x0ab\\x09c"},
      {"a\0b\x7f"s, "a\\x00b\\x7f"},
      // C1 controls (U+0080 to U+009F) are controls too: CSI is U+009B.
      {"\xc2\x9b"
       "31m\xc2\x85",
       "\\xc2\\x9b31m\\xc2\\x85"},
      {"\xc2\xa0"
       "é€😀",
       "\xc2\xa0"
       "é€😀"},  // the first character after them
      // Latin-1, UTF-16 and broken UTF-8, byte by byte.
      {"Jos\xe9 Pe\xf1"
       "a",
       "Jos\\xe9 Pe\\xf1a"},
      {"A\0B\0"s, "A\\x00B\\x00"},
      {"\xff\xfe"
       "A\0"s,
       "\\xff\\xfeA\\x00"},
      {"\x80", "\\x80"},
      {"\xc3", "\\xc3"},  // cut short at the end
      {"\xe2\x82"
       "x",
       "\\xe2\\x82x"},                               // cut short before a letter
      {"\xc0\xaf", "\\xc0\\xaf"},                    // overlong '/'
      {"\xe0\x80\xaf", "\\xe0\\x80\\xaf"},           // overlong
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},           // a surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // past U+10FFFF
      {"\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},      // U+10FFFF itself
  };
  for (const Case& c : cases) EXPECT_EQ(ShownText(c.in), c.out) << c.in;
}

TEST(ShownTextTest, LongTextsAreCutWithAMark) {
  const std::string eighty(80, 'x');
  struct Case {
    std::string in;
    size_t limit;
    std::string out;
  } cases[] = {
      {eighty, kShownLimit, eighty},
      {eighty + "y", kShownLimit, std::string(79, 'x') + "…"},
      {std::string(1 << 20, 'z'), kShownLimit, std::string(79, 'z') + "…"},
      {std::string(1 << 20, 'z'), kShownWhole, std::string(1 << 20, 'z')},
      // Counted in characters, not bytes; an escape counts its four and is
      // never cut in two.
      {"ñññññ", 5, "ñññññ"},
      {"ññññññ", 5, "ññññ…"},
      {"ab\x1b"
       "cdef",
       6, "ab…"},
      {"ab\x1b"
       "c",
       7, "ab\\x1bc"},
      {"abcdef", 1, "…"},
      {"abcdef", 0, "…"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShownText(c.in, c.limit), c.out) << c.in.substr(0, 40) << " at " << c.limit;
  }
}

}  // namespace
}  // namespace tavlo
