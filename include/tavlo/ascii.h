// ASCII upper case, for names and codes matched without regard to letter case.
//
// Only the letters a to z change; every other byte, UTF-8 ones included, stays
// as it is, whatever the process's locale.
//
// Thread safety: pure functions.
// Failure contract: none.
#ifndef TAVLO_ASCII_H_
#define TAVLO_ASCII_H_

#include <string>
#include <string_view>

namespace tavlo {

constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string AsciiUpper(std::string_view s);

}  // namespace tavlo

#endif  // TAVLO_ASCII_H_
