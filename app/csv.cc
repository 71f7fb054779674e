/*
 * Splits CSV text into records and checks the texts of fields as numbers, dates and UTF-8. A
 * Reader takes a file or a string; its first Next() settles the separator from the header, and
 * each call then builds one record byte by byte, with Fill() bringing in more of a file. The
 * separator also tells ParseNumber which convention applies, because a semicolon goes with a
 * decimal comma. The first error stays in the reader's status, and every later Next() returns
 * false.
 */
#include "app/csv.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include "app/tr.h"
#include "host/base/csv_field.h"
#include "tavlo/calendar.h"

namespace tavlo::app::csv {
namespace {

constexpr size_t kChunk = 1 << 16;

Status Invalid(std::string message) {
  return Status::Error(Status::Code::kInvalidUse, std::move(message));
}

}  // namespace

Reader::Reader(std::FILE* file) : file_(file) {}

// The text is not copied, so its bytes must outlive the reader.
Reader::Reader(std::string_view text) : pos_(text.data()), end_(text.data() + text.size()) {}

// Returns whether new bytes came in. The buffer is replaced, so older pointers into it are void,
// but an offset from pos_ still names the same byte; DetectSeparator relies on that.
bool Reader::Fill() {
  if (file_ == nullptr) return false;
  // Keeps the bytes not read yet, so that the header can be looked at whole.
  size_t kept = static_cast<size_t>(end_ - pos_);
  std::vector<char> next(kept + kChunk);
  if (kept > 0) std::memcpy(next.data(), pos_, kept);
  size_t n = std::fread(next.data() + kept, 1, kChunk, file_);
  // An error is recorded only when the read brought nothing, so bytes that did arrive are handed
  // out first.
  if (n == 0 && std::ferror(file_)) {
    status_ = Status::Error(Status::Code::kIOError, std::strerror(errno));
  }
  next.resize(kept + n);
  buffer_ = std::move(next);
  pos_ = buffer_.data();
  end_ = buffer_.data() + buffer_.size();
  return n > 0;
}

// Looks ahead without consuming anything but the byte-order mark, so the header is still read as
// the first record. The header a;b;"c,d" has two semicolons and no comma outside quotes, which
// gives a semicolon; a tie, as with a single column, gives a comma.
void Reader::DetectSeparator() {
  if (Peek() == 0xEF) {
    // A byte-order mark is three bytes; make sure they are all in.
    while (end_ - pos_ < 3 && Fill()) {
    }
    if (end_ - pos_ >= 3 && std::memcmp(pos_, "\xEF\xBB\xBF", 3) == 0) pos_ += 3;
  }
  size_t commas = 0, semicolons = 0;
  bool quoted = false;
  for (size_t i = 0;; ++i) {
    if (pos_ + i == end_) {
      size_t at = i;
      if (!Fill()) break;
      i = at;
    }
    char c = pos_[i];
    // A doubled quote inside a quoted field flips this twice and so leaves it as it was.
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    // The header ends at its line end, LF, CRLF or a lone CR: a file whose
    // lines end in CR alone must not be held whole while it is looked for.
    if (c == '\n' || c == '\r') break;
    if (c == ',') ++commas;
    if (c == ';') ++semicolons;
  }
  separator_ = semicolons > commas ? ';' : ',';
}

// Names the line on which the record began, which for a quoted field running over several lines
// can lie well above the place of the error. Returns false so that a caller can return it
// directly.
bool Reader::Fail(const std::string& message) {
  status_ = Invalid(Format(Tr("line %s: %s"), std::to_string(record_line_), message));
  return false;
}

// False means either the end or a failure, and the status tells which. The separator is settled
// here and not in the constructor, where a read error could not be returned.
bool Reader::Next(Record* record) {
  record->clear();
  if (!status_.ok()) return false;
  if (!started_) {
    started_ = true;
    DetectSeparator();
    if (!status_.ok()) return false;
  }
  // Empty lines hold no record.
  for (;;) {
    int c = Peek();
    if (c == '\n') {
      Get();
      ++line_;
    } else if (c == '\r') {
      Get();
      if (Peek() == '\n') Get();
      ++line_;
    } else {
      break;
    }
  }
  record_line_ = line_;
  if (Peek() < 0) return false;
  Field field;
  for (;;) {
    int c = Get();
    // A quote opens a quoted field only as its first character; in ab"c it is kept as text.
    if (c == '"' && field.text.empty() && !field.quoted) {
      field.quoted = true;
      for (;;) {
        c = Get();
        if (c < 0) return status_.ok() ? Fail(Tr("a quoted field is not closed")) : false;
        // Two quotes in a row stand for one: "a""b" reads as a"b. A single one closes the field,
        // after which only a separator, a line end or the end of input may follow.
        if (c == '"') {
          if (Peek() != '"') break;
          Get();
        }
        // A CRLF inside quotes is counted once, at its LF, and a lone CR counts by itself; the
        // bytes stay in the field.
        if (c == '\n' || (c == '\r' && Peek() != '\n')) ++line_;
        field.text.push_back(static_cast<char>(c));
      }
      c = Get();
      if (c >= 0 && c != separator_ && c != '\n' && c != '\r') {
        return Fail(Tr("a quoted field goes on after its closing quote"));
      }
    }
    if (c == separator_) {
      record->push_back(std::move(field));
      field = Field();
      continue;
    }
    // The end of input closes a last line that has no line break. The field is added even when
    // empty, so "a," gives two fields. After a read error the result is false and the partial
    // record must not be used.
    if (c < 0 || c == '\n' || c == '\r') {
      if (c == '\r' && Peek() == '\n') Get();
      if (c >= 0) ++line_;
      record->push_back(std::move(field));
      return status_.ok();
    }
    field.text.push_back(static_cast<char>(c));
  }
}

// Quotes are asked for on an empty text as well, so that it can be told from a field with nothing
// between its separators.
void AppendField(std::string* out, std::string_view text, bool always_quote) {
  // The semicolon too: the file may be read with the Spanish convention.
  AppendCsvField(out, text, ",;\"\r\n", always_quote || text.empty());
}

// The same text can mean two numbers: "1.234" is 1234 with a semicolon separator and 1.234 with a
// comma. With a semicolon, "1.234.567,89" is rewritten as "1234567.89", while "1.5" is refused
// because its last group is not three digits long. The output may be written even when the result
// is false.
bool ParseNumber(std::string_view text, char separator, double* out) {
  std::string plain;
  if (separator == ';') {
    size_t comma = text.find(',');
    std::string_view whole = text.substr(0, comma);
    // Points group thousands only as 1.234.567: a first group of one to
    // three digits, then groups of exactly three.
    size_t digits = 0;  // digits since the last point
    bool point = false;
    for (size_t i = 0; i < whole.size(); ++i) {
      char c = whole[i];
      if (c == '.') {
        if (digits == 0 || (point ? digits != 3 : digits > 3)) return false;
        point = true;
        digits = 0;
        continue;
      }
      if (c >= '0' && c <= '9')
        ++digits;
      else if (!(i == 0 && (c == '-' || c == '+')))
        return false;
      plain.push_back(c);
    }
    if (point && digits != 3) return false;
    if (comma != text.npos) {
      std::string_view fraction = text.substr(comma + 1);
      if (fraction.empty() || fraction.find_first_not_of("0123456789") != fraction.npos) {
        return false;
      }
      plain.push_back('.');
      plain.append(fraction);
    }
  } else {
    plain.assign(text);
  }
  std::string_view s = plain;
  // std::from_chars does not accept a leading plus, so it is taken off first.
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty() || (s[0] == '-' && s.size() == 1)) return false;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, *out);
  // The whole text must be used up, and a value out of range fails through ec. The letter test
  // refuses "nan" and "inf", which from_chars would take as numbers.
  return ec == std::errc() && p == end && s.find_first_of("nNiI") == s.npos;
}

// Takes 2026-03-05 or, with the day first, 5/3/2026; both give "2026-03-05". The output is left
// alone on failure.
bool ParseDate(std::string_view text, std::string* iso) {
  auto number = [](std::string_view s, int* v) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), *v);
    // The sign is refused because from_chars would read a minus, and "-123" would otherwise pass
    // as a four-character year.
    return ec == std::errc() && p == s.data() + s.size() && s[0] != '-' && s[0] != '+';
  };
  int year = 0, month = 0, day = 0;
  if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
    if (!number(text.substr(0, 4), &year) || !number(text.substr(5, 2), &month) ||
        !number(text.substr(8, 2), &day)) {
      return false;
    }
  } else {
    size_t a = text.find('/');
    size_t b = a == text.npos ? a : text.find('/', a + 1);
    // Day and month may have one or two digits, but the year needs four, so 5/3/26 is refused and
    // no century is guessed.
    if (b == text.npos || a == 0 || a > 2 || b - a - 1 == 0 || b - a - 1 > 2 ||
        text.size() - b - 1 != 4 || !number(text.substr(0, a), &day) ||
        !number(text.substr(a + 1, b - a - 1), &month) || !number(text.substr(b + 1), &year)) {
      return false;
    }
  }
  if (year < 1 || !IsValidDate(year, month, day)) return false;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
  *iso = buf;
  return true;
}

bool IsUtf8(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size();
  for (size_t i = 0; i < n;) {
    unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len;
    uint32_t cp;
    // The lead byte gives the length and the first bits, and each following byte adds six. For C3
    // B1 that is 3 * 64 + 0x31 = 0xF1.
    if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are no UTF-8.
    static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // The table is indexed by length: C0 80 decodes to 0, below the 0x80 that two bytes must
    // reach, and is refused.
    if (cp < kLeast[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

}  // namespace tavlo::app::csv
