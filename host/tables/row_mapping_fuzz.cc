// Checks the mapping of a row into a record buffer on arbitrary rows: a real
// SQLite engine selects one row of fuzzed texts, numbers, NULLs and dates under
// the column names of a record type, and Table::Load fills a buffer of exactly
// that record's size. Every mapped field must hold its column's value, cut to
// the field's characters without splitting one (a Text zero-terminated, a
// Fixed blank-padded to its characters), and
// every other byte must keep its value.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tavlo/calendar.h"
#include "tavlo/engine.h"
#include "tavlo/records.h"
#include "tavlo/table.h"

namespace {

using tavlo::FieldDesc;
using tavlo::FieldKind;
using tavlo::TableDesc;

// Stops the run at a broken property, naming its line.
void Check(bool ok, int line = __builtin_LINE()) {
  if (ok) return;
  std::fprintf(stderr, "check failed at line %d\n", line);
  std::abort();
}

constexpr unsigned char kUntouched = 0xA5;
constexpr size_t kMaxColumns = 40;

class Input {
 public:
  Input(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  bool empty() const { return p_ == end_; }
  uint8_t Byte() { return p_ < end_ ? *p_++ : 0; }
  uint16_t Word() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
  template <class T>
  T Raw() {
    T v{};
    unsigned char b[sizeof(T)];
    for (unsigned char& c : b) c = Byte();
    std::memcpy(&v, b, sizeof v);
    return v;
  }
  std::string Bytes(size_t n) {
    n = std::min(n, static_cast<size_t>(end_ - p_));
    std::string s(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return s;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

// A date text: well formed or not, valid or not, with a time or without.
std::string DateText(Input& in) {
  const char* const kTails[] = {"", " 12:30:00", "T08:00:00Z", "x", " ", "-01"};
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d%s", in.Word() % 10001, in.Byte() % 14,
                in.Byte() % 33, kTails[in.Byte() % std::size(kTails)]);
  return buf;
}

tavlo::Value FuzzedValue(Input& in) {
  switch (in.Byte() % 6) {
    case 0:
      return tavlo::Value::Null();
    case 1:
      return tavlo::Value::TextValue(in.Bytes(in.Word() % 2048));
    case 2:
      return tavlo::Value::RealNumber(in.Raw<double>());
    case 3:
      return tavlo::Value::Integer(in.Raw<int64_t>());
    case 4:
      return tavlo::Value::TextValue(DateText(in));
    default: {
      // A long text: a short piece repeated, to pass the widest fields.
      const std::string piece = in.Bytes(in.Byte() % 8 + 1);
      std::string s;
      for (int n = in.Word() % 800; n > 0; --n) s += piece;
      return tavlo::Value::TextValue(s);
    }
  }
}

std::string ColumnName(const char* column, uint8_t style) {
  std::string name = column;
  switch (style % 3) {
    case 1:
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return name;
    case 2:
      return "t." + name;
    default:
      return name;
  }
}

// True when cutting `v` at `n` leaves part of a well-formed UTF-8 character.
bool SplitsCharacter(std::string_view v, size_t n) {
  if (n >= v.size() || (static_cast<unsigned char>(v[n]) & 0xC0) != 0x80) return false;
  for (size_t back = 1; back <= 3 && back <= n; ++back) {
    const unsigned char lead = static_cast<unsigned char>(v[n - back]);
    if ((lead & 0xC0) == 0x80) continue;
    const size_t len = lead >= 0xF0 && lead < 0xF8 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (len <= back || n - back + len > v.size()) return false;
    for (size_t k = n - back + 1; k < n - back + len; ++k) {
      if ((static_cast<unsigned char>(v[k]) & 0xC0) != 0x80) return false;
    }
    return true;
  }
  return false;
}

// A text field of `chars` characters holds a prefix of `v` of at most that
// many characters that fits its buffer (a Text keeps its last byte for the
// end), the longest one short of a character; a Fixed field then blanks up to
// `chars` characters; the rest of the buffer is zero. (A value that ends in
// blanks or zeros shares them with the padding: the field holds at least the
// bytes before its padding and at most those it shares with `v`.)
void CheckText(const char* p, size_t size, size_t chars, bool fixed, std::string_view v) {
  const size_t room = fixed ? size : size - 1;
  size_t end = size;
  while (end > 0 && p[end - 1] == '\0') --end;
  size_t held = end;
  if (fixed) {
    while (held > 0 && p[held - 1] == ' ') --held;
  }
  size_t same = 0;
  while (same < size && same < v.size() && p[same] == v[same]) ++same;
  Check(same >= held && held <= room);
  Check(tavlo::Utf8Length(v.substr(0, held)) <= chars);
  const size_t n = std::min(same, room);
  if (v.size() <= room && tavlo::Utf8Length(v) <= chars) {
    Check(n == v.size());
  } else {
    Check(tavlo::Utf8Length(v.substr(0, n)) >= chars || n + 3 >= room);
    if (held == n) Check(!SplitsCharacter(v, n));
  }
  // A fixed field is `chars` characters long, zeros that `v` ends in counted
  // or not, unless its buffer is full.
  if (fixed && end < size) {
    Check(tavlo::Utf8Length(std::string_view(p, end)) <= chars);
    Check(tavlo::Utf8Length(std::string_view(p, std::max(end, n))) >= chars);
  }
}

void CheckDate(const tavlo::TableDate& d, bool null, std::string_view v) {
  if (null) {
    Check(d.IsZero());
    return;
  }
  const bool dated = (v.size() == 10 || (v.size() > 10 && (v[10] == ' ' || v[10] == 'T'))) &&
                     tavlo::ParseIsoDate(v.substr(0, 10)).has_value();
  Check(dated == !d.IsZero());
  if (dated) Check(tavlo::IsoDate(tavlo::DayNumberOf(d)) == v.substr(0, 10));
}

void CheckField(const FieldDesc& f, const char* p, const tavlo::ResultSet& rows, int col) {
  const bool null = rows.IsNull(col);
  const std::string v = null ? std::string() : rows.Text(col);
  switch (f.kind) {
    case FieldKind::kText:
      Check(p[f.size - 1] == '\0');
      CheckText(p, f.size, tavlo::TextWidth(f), false, v);
      return;
    case FieldKind::kFixed:
      CheckText(p, f.size, tavlo::TextWidth(f), true, v);
      return;
    case FieldKind::kReal: {
      const double want = null ? 0 : rows.Real(col);
      Check(f.size == sizeof want && std::memcmp(p, &want, sizeof want) == 0);
      return;
    }
    case FieldKind::kLong: {
      const tavlo::Long want = null ? 0 : static_cast<tavlo::Long>(rows.Integer(col));
      Check(f.size == sizeof want && std::memcmp(p, &want, sizeof want) == 0);
      return;
    }
    case FieldKind::kInt64: {
      const int64_t want = null ? 0 : rows.Integer(col);
      Check(f.size == sizeof want && std::memcmp(p, &want, sizeof want) == 0);
      return;
    }
    case FieldKind::kDate: {
      Check(f.size == sizeof(tavlo::TableDate));
      tavlo::TableDate d;
      std::memcpy(&d, p, sizeof d);
      CheckDate(d, null, v);
      return;
    }
  }
}

tavlo::Engine* Database() {
  static std::unique_ptr<tavlo::Engine> engine = [] {
    tavlo::Status s;
    std::unique_ptr<tavlo::Engine> e = tavlo::OpenSqlite(":memory:", true, &s);
    Check(e != nullptr && s.ok());
    return e;
  }();
  return engine.get();
}

template <class Record>
void LoadRow(Input& in) {
  const TableDesc& desc = tavlo::DescOf<Record>();
  Check(desc.record_size == sizeof(Record));

  // The row: each column names a field of the record, or none.
  std::string sql = "SELECT ";
  std::vector<tavlo::Value> params;
  std::vector<int> field_of;
  while (!in.empty() && field_of.size() < kMaxColumns) {
    const int f = in.Byte() % (desc.field_count + 1);
    const std::string name = f < static_cast<int>(desc.field_count)
                                 ? ColumnName(desc.fields[f].column, in.Byte())
                                 : "NO_FIELD";
    if (!params.empty()) sql += ", ";
    sql += "? AS \"" + name + "\"";
    params.push_back(FuzzedValue(in));
    field_of.push_back(f < static_cast<int>(desc.field_count) ? f : -1);
  }
  if (params.empty()) return;
  std::unique_ptr<tavlo::ResultSet> rows;
  Check(Database()->Query(sql, params, &rows).ok());
  Check(rows->Next().found);

  // The buffer: exactly one record, so that a write past it is caught.
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[sizeof(Record)]);
  std::memset(buffer.get(), kUntouched, sizeof(Record));
  tavlo::Table table(desc, buffer.get());
  table.Load(*rows);

  std::vector<int> column_of(desc.field_count, -1);
  for (size_t c = 0; c < field_of.size(); ++c) {
    if (field_of[c] >= 0) column_of[field_of[c]] = static_cast<int>(c);
  }
  std::vector<bool> mapped(sizeof(Record), false);
  for (size_t f = 0; f < desc.field_count; ++f) {
    const FieldDesc& field = desc.fields[f];
    Check(field.offset + field.size <= sizeof(Record));
    if (column_of[f] < 0) continue;
    CheckField(field, reinterpret_cast<const char*>(buffer.get()) + field.offset, *rows,
               column_of[f]);
    for (size_t b = field.offset; b < field.offset + field.size; ++b) mapped[b] = true;
  }
  for (size_t b = 0; b < sizeof(Record); ++b) {
    if (!mapped[b]) Check(buffer[b] == kUntouched);
  }
  Check(!rows->Next());
}

using Loader = void (*)(Input&);
constexpr Loader kLoaders[] = {
    LoadRow<tavlo::EmpRecord>, LoadRow<tavlo::HslRecord>, LoadRow<tavlo::EmrRecord>,
    LoadRow<tavlo::TnmRecord>, LoadRow<tavlo::CptRecord>, LoadRow<tavlo::CprRecord>,
    LoadRow<tavlo::CtbRecord>, LoadRow<tavlo::VsyRecord>, LoadRow<tavlo::NvnRecord>,
    LoadRow<tavlo::RruRecord>, LoadRow<tavlo::CvrRecord>, LoadRow<tavlo::AcuRecord>,
    LoadRow<tavlo::AgrRecord>, LoadRow<tavlo::FacRecord>,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  kLoaders[in.Byte() % std::size(kLoaders)](in);
  return 0;
}
