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

TEST(FieldTest, FixedAndTextCutAndPad) {
  Fixed<4> f("Nómina");  // ó is two bytes: "Nóm" fills 4 bytes
  EXPECT_EQ(f.View(), "N\xC3\xB3m");
  f.Set("ab");
  EXPECT_EQ(f.View(), "ab  ");
  EXPECT_EQ(f.Trimmed(), "ab");
  Fixed<3> g("a\xE2\x82\xAC");  // a€ needs 4 bytes: the € does not fit
  EXPECT_EQ(g.View(), "a  ");

  Text<4> t("abcdef");
  EXPECT_EQ(t.View(), "abc");
  t.Set("\xC3\xB1\xC3\xB1");  // ññ is 4 bytes, 3 fit: only one ñ
  EXPECT_EQ(t.View(), "\xC3\xB1");
  EXPECT_EQ(t.c[2], '\0');
}

}  // namespace
}  // namespace tavlo
