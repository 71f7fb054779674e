/*
 * Fills a flat array of cells, row after row, and reads it back through the result set calls.
 * AddRow() settles the form in which a cell is kept, and the readers convert from that form on
 * demand. Next() must have found a row before a cell is read, since the readers index by row_.
 */
#include "host/db/held_rows.h"

#include <charconv>
#include <cstdlib>

namespace tavlo {

void HeldRows::Reset(std::vector<std::string> names) {
  names_ = std::move(names);
  Clear();
}

void HeldRows::Clear() {
  cells_.clear();
  row_ = kBeforeFirst;
}

void HeldRows::AddRow(const ResultSet& src, const std::vector<Value::Kind>& kinds) {
  for (size_t i = 0; i < names_.size(); ++i) {
    int col = static_cast<int>(i);
    // The cell is added before any test, so a skipped column still takes its place and Cell()'s
    // row * columns + column stays right.
    Value& v = cells_.emplace_back();
    if (kinds[i] == Value::Kind::kNull) continue;
    Value::Kind stored = src.StoredKind(col);
    if (stored == Value::Kind::kNull) continue;
    // A number is kept as the engine holds it, so that a text or a fraction
    // in a number column is still seen as such when the row is read again.
    v.kind = kinds[i] == Value::Kind::kText ? Value::Kind::kText : stored;
    switch (v.kind) {
      case Value::Kind::kNull:
        break;
      case Value::Kind::kInteger:
        v.i = src.Integer(col);
        break;
      case Value::Kind::kReal:
        v.r = src.Real(col);
        break;
      case Value::Kind::kText:
        v.s.assign(src.TextView(col));
        break;
    }
  }
}

void HeldRows::AddRow(const std::vector<Value>& row) {
  cells_.insert(cells_.end(), row.begin(), row.end());
}

Found HeldRows::Next() {
  size_t next = row_ + 1;  // kBeforeFirst + 1 is row 0
  // Stops at rows() however often it is called, so it never wraps back to the first row.
  if (next >= rows()) {
    row_ = rows();
    return Found{false, {}};
  }
  row_ = next;
  return Found{true, {}};
}

// A number is written into scratch_, so its view lasts only until the next number is read as text.
std::string_view HeldRows::TextView(int i) const {
  const Value& v = Current(i);
  char buf[64];
  switch (v.kind) {
    case Value::Kind::kText:
      return v.s;
    case Value::Kind::kInteger:
      scratch_.assign(buf, std::to_chars(buf, buf + sizeof buf, v.i).ptr);
      return scratch_;
    case Value::Kind::kReal:
      scratch_.assign(buf, std::to_chars(buf, buf + sizeof buf, v.r).ptr);
      return scratch_;
    case Value::Kind::kNull:
      break;
  }
  return {};
}

double HeldRows::Real(int i) const {
  const Value& v = Current(i);
  switch (v.kind) {
    case Value::Kind::kReal:
      return v.r;
    case Value::Kind::kInteger:
      return static_cast<double>(v.i);
    case Value::Kind::kText:
      return std::strtod(v.s.c_str(), nullptr);
    case Value::Kind::kNull:
      break;
  }
  return 0;
}

int64_t HeldRows::Integer(int i) const {
  const Value& v = Current(i);
  switch (v.kind) {
    case Value::Kind::kInteger:
      return v.i;
    case Value::Kind::kReal:
      // The bounds lie just inside the int64_t range, where the cast is defined; not-a-number
      // fails both tests and gives 0.
      return v.r >= -9.2e18 && v.r <= 9.2e18 ? static_cast<int64_t>(v.r) : 0;
    case Value::Kind::kText:
      // Stops at the first character that is no digit: "1e3" gives 1 here but 1000 from Real().
      return std::strtoll(v.s.c_str(), nullptr, 10);
    case Value::Kind::kNull:
      break;
  }
  return 0;
}

}  // namespace tavlo
