// The field types of the payroll record buffers and globals.
//
//   Fixed<N>   a blank-padded text of exactly N bytes (no terminator).
//   Text<N>    a zero-terminated text of N bytes: at most N - 1 bytes of content.
//   TableDate  the tables' stored date: day, month, year as 16-bit little endian.
//   Real, Long, Byte, Short: the host's numbers.
//
// Texts are UTF-8; a width counts bytes and a cut never splits a character.
//
// Thread safety: plain values; no shared state.
// Failure contract: none of these functions fails; a value too long is cut.
#ifndef TAVLO_TYPES_H_
#define TAVLO_TYPES_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tavlo {

using Real = double;
using Long = int32_t;
using Short = int16_t;
using Byte = uint8_t;

// Length of the longest prefix of `s` of at most `max` bytes that does not end
// inside a UTF-8 character.
size_t Utf8CutLength(std::string_view s, size_t max);

// `s` without its trailing blanks.
std::string_view TrimRight(std::string_view s);

template <size_t N>
struct Fixed {
  char c[N];

  Fixed() { std::memset(c, ' ', N); }
  Fixed(std::string_view s) { Set(s); }  // NOLINT: a text converts implicitly.
  void Set(std::string_view s) {
    size_t n = Utf8CutLength(s, N);
    std::memcpy(c, s.data(), n);
    std::memset(c + n, ' ', N - n);
  }
  void Clear() { std::memset(c, ' ', N); }
  // The whole field, blanks included.
  std::string_view View() const { return std::string_view(c, N); }
  // The field without its trailing blanks.
  std::string_view Trimmed() const { return TrimRight(View()); }
  std::string Str() const { return std::string(Trimmed()); }
  static constexpr size_t kSize = N;
};

template <size_t N>
struct Text {
  static_assert(N >= 1);
  char c[N];

  Text() { std::memset(c, 0, N); }
  Text(std::string_view s) { Set(s); }  // NOLINT: a text converts implicitly.
  void Set(std::string_view s) {
    size_t n = Utf8CutLength(s, N - 1);
    std::memcpy(c, s.data(), n);
    std::memset(c + n, 0, N - n);
  }
  void Clear() { std::memset(c, 0, N); }
  // The content up to the terminator.
  std::string_view View() const { return std::string_view(c, strnlen(c, N)); }
  std::string_view Trimmed() const { return TrimRight(View()); }
  std::string Str() const { return std::string(View()); }
  static constexpr size_t kSize = N;
};

// The tables' stored date. All zero is the zero date ("no date").
struct TableDate {
  uint8_t day = 0;
  uint8_t month = 0;
  uint8_t year_lo = 0;
  uint8_t year_hi = 0;

  int Year() const { return year_lo | (year_hi << 8); }
  bool IsZero() const { return day == 0 && month == 0 && year_lo == 0 && year_hi == 0; }
};
static_assert(sizeof(TableDate) == 4);

}  // namespace tavlo

#endif  // TAVLO_TYPES_H_
