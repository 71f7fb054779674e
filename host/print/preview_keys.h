// DecodeKey: the key that a terminal's bytes stand for, as the preview reads
// its keys (a plain character, or an escape sequence for an arrow, Page Up
// and Down, Home and End, in the forms that terminals send).
//
// Thread safety: reentrant.
// Failure contract: none; an unknown sequence is one kUnknown key.
#ifndef TAVLO_HOST_PRINT_PREVIEW_KEYS_H_
#define TAVLO_HOST_PRINT_PREVIEW_KEYS_H_

#include <cstddef>
#include <string_view>

namespace tavlo {

enum class Key {
  kChar,  // a character: KeyPress::ch
  kEnter,
  kBackspace,
  kEscape,
  kUp,
  kDown,
  kLeft,
  kRight,
  kPageUp,
  kPageDown,
  kHome,
  kEnd,
  kUnknown,
};

struct KeyPress {
  Key key = Key::kUnknown;
  char ch = 0;
};

// Decodes the first key of `in` into `*k` and the bytes it took into `*used`.
// Returns false when `in` is empty or ends inside an escape sequence: more
// bytes are needed, or, when none come, `in` is a lone Escape.
bool DecodeKey(std::string_view in, KeyPress* k, size_t* used);

}  // namespace tavlo

#endif  // TAVLO_HOST_PRINT_PREVIEW_KEYS_H_
