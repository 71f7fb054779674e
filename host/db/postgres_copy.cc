/*
 * Turns rows of values, held in one flat row-major vector, into the bytes of a COPY, either as
 * text or as binary. The text writer takes every kind of value; the binary one reads only the
 * string of a value that is not NULL, so AllTexts() must hold for its input. Both append to the
 * caller's string and cut a text at its first zero byte.
 */
#include "host/db/postgres_copy.h"

#include <charconv>
#include <cstdint>
#include <string_view>

namespace tavlo::pg {
namespace {

// Copies the plain stretch before each escaped character in one piece, with `plain` marking where
// the next begins: a, tab, b goes out as "a", "\t", "b".
void AppendText(std::string_view text, std::string* out) {
  text = text.substr(0, text.find('\0'));
  size_t plain = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char* escape = nullptr;
    switch (text[i]) {
      case '\\':
        escape = "\\\\";
        break;
      case '\t':
        escape = "\\t";
        break;
      case '\n':
        escape = "\\n";
        break;
      case '\r':
        escape = "\\r";
        break;
      default:
        continue;
    }
    out->append(text.substr(plain, i - plain));
    out->append(escape);
    plain = i + 1;
  }
  out->append(text.substr(plain));
}

void AppendValue(const Value& v, std::string* out) {
  char buf[64];
  switch (v.kind) {
    case Value::Kind::kNull:
      // Cannot be mistaken for a text of the same two characters, whose backslash AppendText()
      // doubles.
      out->append("\\N");
      break;
    case Value::Kind::kInteger:
      out->append(buf, std::to_chars(buf, buf + sizeof buf, v.i).ptr);
      break;
    case Value::Kind::kReal:
      out->append(buf, std::to_chars(buf, buf + sizeof buf, v.r).ptr);
      break;
    case Value::Kind::kText:
      AppendText(v.s, out);
      break;
  }
}

}  // namespace

void AppendCopyRows(const std::vector<Value>& values, size_t width, size_t rows, std::string* out) {
  for (size_t r = 0; r < rows; ++r) {
    for (size_t c = 0; c < width; ++c) {
      if (c > 0) out->push_back('\t');
      AppendValue(values[r * width + c], out);
    }
    out->push_back('\n');
  }
}

bool AllTexts(const std::vector<Value>& values) {
  for (const Value& v : values) {
    if (v.kind != Value::Kind::kText && v.kind != Value::Kind::kNull) return false;
  }
  return true;
}

namespace {

// Highest byte first: n = 5 with bytes = 2 shifts by 8, then 0, and gives 00 05.
void AppendBigEndian(uint32_t n, int bytes, std::string* out) {
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
    out->push_back(static_cast<char>((n >> shift) & 0xff));
  }
}

}  // namespace

void AppendBinaryCopyRows(const std::vector<Value>& values, size_t width, size_t rows,
                          std::string* out) {
  static constexpr char kSignature[] = "PGCOPY\n\377\r\n";
  out->append(kSignature, sizeof kSignature);  // with its closing zero byte
  AppendBigEndian(0, 4, out);                  // flags
  AppendBigEndian(0, 4, out);                  // no header extension
  for (size_t r = 0; r < rows; ++r) {
    // The count has 16 bits, so `width` must stay below 0xffff, which marks the trailer.
    AppendBigEndian(static_cast<uint32_t>(width), 2, out);
    for (size_t c = 0; c < width; ++c) {
      const Value& v = values[r * width + c];
      if (v.kind == Value::Kind::kNull) {
        // This is -1 as a signed length; an empty text has length 0 and stays distinct from NULL.
        AppendBigEndian(0xffffffffu, 4, out);
        continue;
      }
      std::string_view text = std::string_view(v.s).substr(0, v.s.find('\0'));
      AppendBigEndian(static_cast<uint32_t>(text.size()), 4, out);
      out->append(text);
    }
  }
  AppendBigEndian(0xffff, 2, out);  // the trailer
}

}  // namespace tavlo::pg
