/*
 * Checks DecodeKey on complete sequences, for both the key and the bytes consumed, and on input
 * that stops too early to decide.
 */
#include "host/print/preview_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace tavlo {
namespace {

TEST(DecodeKeyTest, TheFormsTerminalsSend) {
  // `used` can be shorter than `bytes`: in the Escape-q and Up-q rows the trailing q must stay
  // unread.
  struct Case {
    std::string bytes;
    Key key;
    size_t used;
  } cases[] = {
      {"\x1b[A", Key::kUp, 3},       {"\x1bOB", Key::kDown, 3},    {"\x1b[C", Key::kRight, 3},
      {"\x1b[D", Key::kLeft, 3},     {"\x1b[5~", Key::kPageUp, 4}, {"\x1b[6~", Key::kPageDown, 4},
      {"\x1b[H", Key::kHome, 3},     {"\x1b[1~", Key::kHome, 4},   {"\x1bOH", Key::kHome, 3},
      {"\x1b[F", Key::kEnd, 3},      {"\x1b[4~", Key::kEnd, 4},    {"\x1b[1;5C", Key::kRight, 6},
      {"\x1b[3~", Key::kUnknown, 4}, {"\r", Key::kEnter, 1},       {"\n", Key::kEnter, 1},
      {"\x7f", Key::kBackspace, 1},  {"\x1bq", Key::kEscape, 1},   {"\x1b[Aq", Key::kUp, 3},
  };
  for (const Case& c : cases) {
    // PrintToString escapes the control bytes, so a failure message stays readable.
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    KeyPress k;
    size_t used = 0;
    ASSERT_TRUE(DecodeKey(c.bytes, &k, &used));
    EXPECT_EQ(k.key, c.key);
    EXPECT_EQ(used, c.used);
  }
  // A plain character also sets `ch`, which the table has no column for.
  KeyPress k;
  size_t used = 0;
  ASSERT_TRUE(DecodeKey("N", &k, &used));
  EXPECT_EQ(k.key, Key::kChar);
  EXPECT_EQ(k.ch, 'N');
}

TEST(DecodeKeyTest, AnUnfinishedSequenceWaitsForMore) {
  // The inputs stop at different points: nothing at all, a bare Escape, a CSI without its final
  // byte, with and without a parameter, and an SS3 without its letter.
  for (std::string bytes : {"", "\x1b", "\x1b[", "\x1b[5", "\x1bO"}) {
    KeyPress k;
    size_t used = 0;
    EXPECT_FALSE(DecodeKey(bytes, &k, &used)) << testing::PrintToString(bytes);
  }
}

}  // namespace
}  // namespace tavlo
