/*
 * Decodes one key press from the front of a byte buffer. DecodeKey settles single bytes itself and
 * hands the final byte of an escape sequence, with any parameters, to CsiKey. It keeps no state
 * between calls, so after a false return the caller must pass the same bytes again with more
 * appended.
 */
#include "host/print/preview_keys.h"

namespace tavlo {
namespace {

// The key of a CSI sequence "ESC [ params final".
Key CsiKey(std::string_view params, char final) {
  switch (final) {
    case 'A':
      return Key::kUp;
    case 'B':
      return Key::kDown;
    case 'C':
      return Key::kRight;
    case 'D':
      return Key::kLeft;
    case 'H':
      return Key::kHome;
    case 'F':
      return Key::kEnd;
    case '~':
      if (params == "1" || params == "7") return Key::kHome;
      if (params == "4" || params == "8") return Key::kEnd;
      if (params == "5") return Key::kPageUp;
      if (params == "6") return Key::kPageDown;
      return Key::kUnknown;
    default:
      return Key::kUnknown;
  }
}

}  // namespace

bool DecodeKey(std::string_view in, KeyPress* k, size_t* used) {
  if (in.empty()) return false;
  *k = KeyPress();
  unsigned char c = static_cast<unsigned char>(in[0]);
  *used = 1;
  if (c != 0x1b) {
    if (c == '\r' || c == '\n') {
      k->key = Key::kEnter;
    } else if (c == 0x7f || c == 0x08) {
      k->key = Key::kBackspace;
    } else {
      k->key = Key::kChar;
      k->ch = static_cast<char>(c);
    }
    return true;
  }
  // `*used` is already 1 here, so it counts only when the result is true.
  if (in.size() < 2) return false;
  if (in[1] == 'O') {  // SS3: the application cursor keys
    if (in.size() < 3) return false;
    *used = 3;
    k->key = CsiKey("", in[2]);
    return true;
  }
  // Only the Escape is consumed: for ESC q, the q is left for the next call.
  if (in[1] != '[') {  // Escape, then a key of its own
    k->key = Key::kEscape;
    return true;
  }
  for (size_t i = 2; i < in.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(in[i]);
    // Digits and ';' lie below 0x40, so ESC [ 1 ; 5 C runs on to the C and takes 6 bytes; CsiKey
    // ignores the "1;5" for a letter.
    if (b >= 0x40 && b <= 0x7e) {
      *used = i + 1;
      k->key = CsiKey(in.substr(2, i - 2), static_cast<char>(b));
      return true;
    }
  }
  return false;
}

}  // namespace tavlo
