/*
 * Upper-cases a copy of a text one byte at a time, keeping its length.
 */
#include "tavlo/ascii.h"

namespace tavlo {

std::string AsciiUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

}  // namespace tavlo
