/*
 * Reads result cells as numbers while judging separately whether they fit the field. The value
 * handed out comes from the engine's own conversion; the verdict comes from the stored kind, a
 * strict parse of texts, and range checks. WholeCell builds on RealCell for cells not stored as
 * integers. The remaining functions turn a rejected cell into message text.
 */
#include "host/db/cells.h"

#include <charconv>
#include <cmath>

#include "tavlo/types.h"

namespace tavlo {
namespace {

// A text that is wholly a decimal number, into *out.
bool ParseNumber(std::string_view s, double* out) {
  // The parse must use up the whole text: "12x" stops early and is refused, as are a leading blank
  // or plus sign. "inf" does parse, and is left for the caller's finiteness test.
  if (s.empty()) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

Unfit RealCell(const ResultSet& rows, int i, Value::Kind stored, double* out) {
  switch (stored) {
    case Value::Kind::kNull:
      *out = 0;
      return Unfit::kFits;
    case Value::Kind::kInteger:
    case Value::Kind::kReal:
      *out = rows.Real(i);
      return std::isfinite(*out) ? Unfit::kFits : Unfit::kNotFinite;
    case Value::Kind::kText:
      break;
  }
  *out = rows.Real(i);
  // Serves the verdict only; *out keeps the engine's conversion even when the text is refused.
  double parsed;
  if (!ParseNumber(rows.TextView(i), &parsed)) return Unfit::kNotNumber;
  return std::isfinite(parsed) ? Unfit::kFits : Unfit::kNotFinite;
}

Unfit WholeCell(const ResultSet& rows, int i, Value::Kind stored, int64_t low, int64_t high,
                int64_t* out) {
  if (stored == Value::Kind::kNull) {
    *out = 0;
    return Unfit::kFits;
  }
  *out = rows.Integer(i);
  // Compared as integers, because a double cannot hold every whole number beyond 2^53.
  if (stored == Value::Kind::kInteger) {
    return *out >= low && *out <= high ? Unfit::kFits : Unfit::kNotWhole;
  }
  double r;
  Unfit real = RealCell(rows, i, stored, &r);
  if (real != Unfit::kFits) return real;
  // A text "12" passes when in range, while 2.5 differs from its truncation and is refused.
  if (r != std::trunc(r) || r < static_cast<double>(low) || r > static_cast<double>(high)) {
    return Unfit::kNotWhole;
  }
  return Unfit::kFits;
}

std::string ShownCell(const ResultSet& rows, int i, Value::Kind stored) {
  if (stored == Value::Kind::kReal) {
    double r = rows.Real(i);
    if (std::isnan(r)) return "nan";
    if (std::isinf(r)) return r > 0 ? "inf" : "-inf";
  }
  return std::string(rows.TextView(i));
}

const char* UnfitWords(Unfit why) {
  switch (why) {
    case Unfit::kNotNumber:
      return ", not a number";
    case Unfit::kNotFinite:
      return ", not a finite number";
    case Unfit::kNotWhole:
      return ", not a whole number";
    case Unfit::kNul:
      return ", a text with a NUL byte";
    case Unfit::kFits:
      break;
  }
  return "";
}

// The limit counts bytes of the source, so the result can be longer: 'a', NUL, 'b' with max 2
// gives a\0... in six bytes.
std::string QuotedText(std::string_view text, size_t max) {
  size_t shown = Utf8CutLength(text, max);
  std::string out;
  for (char c : text.substr(0, shown)) {
    if (c == '\0') {
      out += "\\0";
    } else {
      out += c;
    }
  }
  if (shown < text.size()) out += "...";
  return out;
}

}  // namespace tavlo
