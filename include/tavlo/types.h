// The field types of the payroll record buffers and globals.
//
//   Fixed<N>   a blank-padded text of exactly N characters.
//   Text<N>    a zero-terminated text of N places: at most N - 1 characters.
//   TableDate  the tables' stored date: day, month, year as 16-bit little endian.
//   Real, Long, Byte, Short: the host's numbers.
//
// Texts are UTF-8; a width counts characters and a cut never splits one. A
// field's buffer has room for its width in characters of up to four bytes
// each; what it holds is zero-terminated when it is shorter than the buffer.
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

// The most bytes one UTF-8 character takes.
constexpr size_t kUtf8MaxBytes = 4;

// Length of the longest prefix of `s` of at most `max` bytes that does not end
// inside a UTF-8 character.
size_t Utf8CutLength(std::string_view s, size_t max);

// The number of characters of `s`: a character is one byte and, after a lead
// byte, the continuation bytes that follow it (as SQLite's length() counts).
size_t Utf8Length(std::string_view s);

// Length in bytes of the longest prefix of `s` of at most `chars` characters
// and at most `max_bytes` bytes that does not end inside a character.
size_t Utf8CharCut(std::string_view s, size_t chars, size_t max_bytes);

// Puts `s` into the buffer `p` of `bytes` bytes of a text field of `chars`
// characters: cut, then blank-padded to `chars` characters when `pad`, and
// zero-filled to the end of the buffer.
void PutFieldText(char* p, size_t bytes, size_t chars, bool pad, std::string_view s);

// `s` without its trailing blanks.
std::string_view TrimRight(std::string_view s);

template <size_t N>
struct Fixed {
  static constexpr size_t kSize = N;                   // characters
  static constexpr size_t kBytes = N * kUtf8MaxBytes;  // room in the buffer
  char c[kBytes];

  Fixed() { Clear(); }
  Fixed(std::string_view s) { Set(s); }  // NOLINT: a text converts implicitly.
  void Set(std::string_view s) { PutFieldText(c, kBytes, N, true, s); }
  void Clear() {
    std::memset(c, ' ', N);
    std::memset(c + N, 0, kBytes - N);
  }
  // The whole field, its N characters, blanks included.
  std::string_view View() const { return std::string_view(c, strnlen(c, kBytes)); }
  // The field without its trailing blanks.
  std::string_view Trimmed() const { return TrimRight(View()); }
  std::string Str() const { return std::string(Trimmed()); }
};

template <size_t N>
struct Text {
  static_assert(N >= 1);
  static constexpr size_t kSize = N;  // places: N - 1 characters and the end
  static constexpr size_t kBytes = (N - 1) * kUtf8MaxBytes + 1;
  char c[kBytes];

  Text() { std::memset(c, 0, kBytes); }
  Text(std::string_view s) { Set(s); }  // NOLINT: a text converts implicitly.
  void Set(std::string_view s) { PutFieldText(c, kBytes, N - 1, false, s); }
  void Clear() { std::memset(c, 0, kBytes); }
  // The content up to the terminator.
  std::string_view View() const { return std::string_view(c, strnlen(c, kBytes)); }
  std::string_view Trimmed() const { return TrimRight(View()); }
  std::string Str() const { return std::string(View()); }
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
