#include "tavlo/types.h"

#include <gtest/gtest.h>

namespace tavlo {
namespace {

TEST(Utf8CutLengthTest, NeverEndsInsideACharacter) {
  // "añ€𝄞": a (1 byte), ñ (2), € (3), 𝄞 (4).
  const std::string_view s = "a\xC3\xB1\xE2\x82\xAC\xF0\x9D\x84\x9E";
  const size_t expected[] = {0, 1, 1, 3, 3, 3, 6, 6, 6, 6, 10, 10};
  for (size_t max = 0; max < std::size(expected); ++max) {
    EXPECT_EQ(Utf8CutLength(s, max), expected[max]) << "max " << max;
  }
  EXPECT_EQ(Utf8CutLength("abc", 2), 2u);
  EXPECT_EQ(Utf8CutLength("", 5), 0u);
  // Not UTF-8: a run of continuation bytes is cut where it stands.
  EXPECT_EQ(Utf8CutLength("\x80\x80\x80\x80\x80\x80", 5), 5u);
}

TEST(TrimRightTest, RemovesTrailingBlanksOnly) {
  EXPECT_EQ(TrimRight("  ab  "), "  ab");
  EXPECT_EQ(TrimRight("   "), "");
  EXPECT_EQ(TrimRight("ab\t"), "ab\t");
  EXPECT_EQ(TrimRight(""), "");
}

TEST(Utf8LengthTest, CountsCharactersAndCutsByThem) {
  // "añ€𝄞": a (1 byte), ñ (2), € (3), 𝄞 (4).
  const std::string_view s = "a\xC3\xB1\xE2\x82\xAC\xF0\x9D\x84\x9E";
  EXPECT_EQ(Utf8Length(s), 4u);
  EXPECT_EQ(Utf8Length(""), 0u);
  EXPECT_EQ(Utf8Length("Casta\xC3\xB1"
                       "eda Pe\xC3\xB1"
                       "a Beatriz Daniela"),
            30u);
  const size_t by_chars[] = {0, 1, 3, 6, 10, 10};
  for (size_t chars = 0; chars < std::size(by_chars); ++chars) {
    EXPECT_EQ(Utf8CharCut(s, chars, 100), by_chars[chars]) << chars << " characters";
  }
  // The bytes bound the cut too, which never ends inside a character.
  EXPECT_EQ(Utf8CharCut(s, 4, 5), 3u);
  // Not UTF-8: a stray continuation byte is a character of its own, as
  // SQLite's length() counts it, and a run of them is cut at the bytes.
  EXPECT_EQ(Utf8Length("\x80\x80"), 2u);
  EXPECT_EQ(Utf8CharCut("\xC3\x80\x80\x80\x80\x80", 1, 4), 4u);
}

// A field of width n holds n characters whatever bytes they take; a fixed
// field is padded to n characters, so that what follows it starts at the same
// character for a name with accents as for one without.
TEST(FieldTest, FixedAndTextCutAndPadByCharacters) {
  struct Case {
    std::string_view in;
    std::string_view fixed4;  // Fixed<4>: four characters, blank-padded
    std::string_view text4;   // Text<4>: at most three characters
  } cases[] = {
      {"ab", "ab  ", "ab"},
      {"abcdef", "abcd", "abc"},
      {"N\xC3\xB3mina", "N\xC3\xB3mi", "N\xC3\xB3m"},
      {"\xC3\xB1\xC3\xB1", "\xC3\xB1\xC3\xB1  ", "\xC3\xB1\xC3\xB1"},
      {"\xF0\x9D\x84\x9E\xF0\x9D\x84\x9E\xF0\x9D\x84\x9E\xF0\x9D\x84\x9Ex",
       "\xF0\x9D\x84\x9E\xF0\x9D\x84\x9E\xF0\x9D\x84\x9E\xF0\x9D\x84\x9E",
       "\xF0\x9D\x84\x9E\xF0\x9D\x84\x9E\xF0\x9D\x84\x9E"},
      {"", "    ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    Fixed<4> f(c.in);
    EXPECT_EQ(f.View(), c.fixed4);
    EXPECT_EQ(Utf8Length(f.View()), 4u);
    EXPECT_EQ(f.Trimmed(), TrimRight(c.fixed4));
    Text<4> t(c.in);
    EXPECT_EQ(t.View(), c.text4);
    // Whatever the text held before, the rest of the buffer is zero.
    t.Set("abc");
    t.Set(c.in);
    EXPECT_EQ(t.View(), c.text4);
  }
  Fixed<4> f("abcd");
  f.Clear();
  EXPECT_EQ(f.View(), "    ");

  // ASCII takes the bytes it took when a width counted them.
  Fixed<30> name("Castillo Rojas Ana Maria");
  EXPECT_EQ(name.View(), "Castillo Rojas Ana Maria      ");
  name.Set(
      "Casta\xC3\xB1"
      "eda Pe\xC3\xB1"
      "a Beatriz Daniela Alejandra");
  EXPECT_EQ(name.View(),
            "Casta\xC3\xB1"
            "eda Pe\xC3\xB1"
            "a Beatriz Daniela");
}

}  // namespace
}  // namespace tavlo
