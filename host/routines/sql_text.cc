/*
 * Turns a text, up to its first zero byte, into a quoted SQL literal; a'b gives 'a''b'.
 */
#include <algorithm>

#include "tavlo/routines.h"

namespace tavlo {

std::string FNSQLFMT(std::string_view text) {
  text = text.substr(0, std::min(text.size(), text.find('\0')));
  std::string out;
  out.reserve(text.size() + 2);
  out += '\'';
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
  return out;
}

}  // namespace tavlo
