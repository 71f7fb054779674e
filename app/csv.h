// Comma-separated files as RFC 4180 has them, in UTF-8: a reader that walks a
// file record by record and the pieces a writer needs.
//
// A record is a list of fields; a field remembers whether it was quoted, so
// that an unquoted empty field (no value) differs from a quoted one (an empty
// text). The separator is a comma or a semicolon, told by the header line. A
// quoted field may hold separators, doubled quotes and line breaks; records end
// at LF, CRLF or a lone CR (old Mac files); a byte-order mark at the start of the file is skipped,
// and so are empty lines.
//
// Thread safety: a reader belongs to one thread; the functions are pure.
// Failure contract: Next() returns false at the end of the file or on an
// error, which status() then names with the line it is on; nothing throws.
#ifndef TAVLO_APP_CSV_H_
#define TAVLO_APP_CSV_H_

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "tavlo/status.h"

namespace tavlo::app::csv {

struct Field {
  std::string text;
  bool quoted = false;
};
using Record = std::vector<Field>;

class Reader {
 public:
  // Reads from `file`, which stays the caller's and must stay open.
  explicit Reader(std::FILE* file);
  // Reads from a text held in memory, which must outlive the reader.
  explicit Reader(std::string_view text);
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // The next record into *record. The first call reads the header line and
  // sets separator() from it: a semicolon when it has more semicolons than
  // commas outside quotes, else a comma.
  bool Next(Record* record);
  // The line (from 1) that the last record began on.
  int line() const { return record_line_; }
  char separator() const { return separator_; }
  // An invalid-use error when the text is no CSV ("line N: ..."), an I/O
  // error when the file cannot be read; ok at the end of the file.
  const Status& status() const { return status_; }

 private:
  // The next byte, or -1 at the end (or a read error).
  int Get() {
    if (pos_ == end_ && !Fill()) return -1;
    return static_cast<unsigned char>(*pos_++);
  }
  int Peek() {
    if (pos_ == end_ && !Fill()) return -1;
    return static_cast<unsigned char>(*pos_);
  }
  bool Fill();
  void DetectSeparator();
  bool Fail(const std::string& message);

  std::FILE* file_ = nullptr;
  std::vector<char> buffer_;
  const char* pos_ = nullptr;
  const char* end_ = nullptr;
  bool started_ = false;
  char separator_ = ',';
  int line_ = 1;
  int record_line_ = 0;
  Status status_;
};

// Appends `text` to *out as one field: quoted (quotes doubled) when it is
// empty or holds a comma, a semicolon, a quote or a line break, or when
// `always_quote`.
void AppendField(std::string* out, std::string_view text, bool always_quote = false);

// A number as a file with `separator` writes it: with commas "-1234567.89"
// (an exponent is taken too); with semicolons, as spreadsheets set to
// Colombian Spanish save it, a decimal comma and points between groups of
// three digits: "-1.234.567,89" or "1234567,89". False when it is no number.
bool ParseNumber(std::string_view text, char separator, double* out);

// A date as YYYY-MM-DD or DD/MM/YYYY (one-digit day and month allowed in the
// second form) into *iso as YYYY-MM-DD. False when it is no date of the
// calendar (years 1 to 9999).
bool ParseDate(std::string_view text, std::string* iso);

// Whether `text` is well-formed UTF-8.
bool IsUtf8(std::string_view text);

}  // namespace tavlo::app::csv

#endif  // TAVLO_APP_CSV_H_
