// Text from data or files as it is shown at a terminal or in a message.
//
// A value read from a table, a CSV file or a print command may hold anything:
// terminal controls (an Escape that retitles the window or moves the cursor,
// a bell, a line break), bytes of another encoding (Latin-1, UTF-16), or a
// megabyte in one field. Shown at a terminal as it is, it acts on the
// terminal or buries the message. ShownText() gives the same text safe to
// show:
//   - each control character (U+0000 to U+001F, U+007F, and U+0080 to U+009F)
//     and each byte that is not part of valid UTF-8 shows as \xHH, the
//     byte's value in two lower-case hexadecimal digits, one \xHH for each
//     byte ("\x1b" for Escape, "\xc2\x9b" for U+009B, "\xe9" for a Latin-1
//     e with acute accent); every other character, a backslash included,
//     stays as it is;
//   - a text of more than `limit` characters (counted as shown, an escape as
//     its four) is cut to its first `limit` - 1 and "…" (U+2026) is put in
//     place of the rest; an escape is never cut in two.
//
// Thread safety: pure functions.
// Failure contract: none.
#ifndef TAVLO_SHOWN_TEXT_H_
#define TAVLO_SHOWN_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace tavlo {

// The characters of a value shown in a message: a line of a terminal.
inline constexpr size_t kShownLimit = 80;
// No cut: the whole text, escaped.
inline constexpr size_t kShownWhole = static_cast<size_t>(-1);

std::string ShownText(std::string_view text, size_t limit = kShownLimit);

}  // namespace tavlo

#endif  // TAVLO_SHOWN_TEXT_H_
