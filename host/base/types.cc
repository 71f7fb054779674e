#include "tavlo/types.h"

#include <cstring>

namespace tavlo {

size_t Utf8CutLength(std::string_view s, size_t max) {
  if (s.size() <= max) return s.size();
  // Back off over at most three continuation bytes: a character is at most
  // four bytes long; anything longer is not UTF-8 and is cut where it stands.
  size_t n = max;
  for (int i = 0; i < 3 && n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80; ++i) --n;
  if ((static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) return max;
  return n;
}

size_t Utf8Length(std::string_view s) {
  size_t chars = 0;
  for (size_t i = 0; i < s.size(); ++chars) {
    unsigned char lead = static_cast<unsigned char>(s[i++]);
    if (lead < 0xC0) continue;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  }
  return chars;
}

size_t Utf8CharCut(std::string_view s, size_t chars, size_t max_bytes) {
  size_t i = 0;
  for (size_t n = 0; n < chars && i < s.size(); ++n) {
    unsigned char lead = static_cast<unsigned char>(s[i++]);
    if (lead < 0xC0) continue;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  }
  return i <= max_bytes ? i : Utf8CutLength(s, max_bytes);
}

void PutFieldText(char* p, size_t bytes, size_t chars, bool pad, std::string_view s) {
  // A zero-terminated text keeps its last byte for the end.
  size_t n = Utf8CharCut(s, chars, pad ? bytes : bytes - 1);
  if (n > 0) std::memcpy(p, s.data(), n);
  size_t end = n;
  if (pad) {
    size_t blanks = chars - Utf8Length(s.substr(0, n));
    if (blanks > bytes - n) blanks = bytes - n;
    std::memset(p + n, ' ', blanks);
    end += blanks;
  }
  std::memset(p + end, 0, bytes - end);
}

std::string_view TrimRight(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

}  // namespace tavlo
