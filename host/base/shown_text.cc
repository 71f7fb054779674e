#include "tavlo/shown_text.h"

#include <cstdint>

namespace tavlo {
namespace {

// The length of the valid UTF-8 character at the start of `s`, or 0 when its
// first byte starts none (a stray continuation byte, an overlong form, a
// surrogate, a code point past U+10FFFF, a character cut short).
size_t CharLength(std::string_view s) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c = byte(0);
  if (c < 0x80) return 1;
  size_t n = c >= 0xC2 && c <= 0xDF   ? 2
             : c >= 0xE0 && c <= 0xEF ? 3
             : c >= 0xF0 && c <= 0xF4 ? 4
                                      : 0;
  if (n == 0 || s.size() < n) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
  }
  // The second byte's range where the first leaves it narrower than 80..BF.
  unsigned char second = byte(1);
  if (c == 0xE0 && second < 0xA0) return 0;  // overlong
  if (c == 0xED && second > 0x9F) return 0;  // surrogate
  if (c == 0xF0 && second < 0x90) return 0;  // overlong
  if (c == 0xF4 && second > 0x8F) return 0;  // past U+10FFFF
  return n;
}

void AppendEscape(std::string& out, unsigned char c) {
  static const char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

}  // namespace

std::string ShownText(std::string_view text, size_t limit) {
  constexpr std::string_view kMark = "\u2026";
  if (limit == 0) limit = 1;
  std::string out;
  out.reserve(text.size() < 256 ? text.size() : 256);
  size_t shown = 0;   // characters in `out`
  size_t at_cut = 0;  // bytes of `out` within `limit` - 1 characters
  for (size_t i = 0; i < text.size();) {
    size_t n = CharLength(text.substr(i));
    unsigned char c = static_cast<unsigned char>(text[i]);
    bool control = n == 0 || c < 0x20 || c == 0x7F ||
                   (n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0);
    size_t width = 1;
    if (!control) {
      out.append(text.substr(i, n));
    } else {
      if (n == 0) n = 1;
      for (size_t k = 0; k < n; ++k) AppendEscape(out, static_cast<unsigned char>(text[i + k]));
      width = 4 * n;
    }
    i += n;
    shown += width;
    if (limit != kShownWhole && shown <= limit - 1) at_cut = out.size();
    if (limit != kShownWhole && shown > limit) {
      out.resize(at_cut);
      out.append(kMark);
      return out;
    }
  }
  return out;
}

}  // namespace tavlo
