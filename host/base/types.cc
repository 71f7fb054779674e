#include "tavlo/types.h"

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

std::string_view TrimRight(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

}  // namespace tavlo
