#include "host/db/postgres_copy.h"

#include <charconv>
#include <string_view>

namespace tavlo::pg {
namespace {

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

}  // namespace tavlo::pg
