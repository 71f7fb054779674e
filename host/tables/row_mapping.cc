/*
 * Moves rows between a query result and a record buffer, guided by a TableDesc. MapColumns comes
 * first and ties each result column to a field index; Load then uses that map for each row,
 * converting cells by field kind and noting the first value that does not fit. In the other
 * direction, FieldValue turns one field into a parameter and RowValues does so for the fields an
 * append writes, in the order that InsertedColumns names them. The mapping refers to the
 * descriptor and the buffer without owning them, so both must outlive it.
 */
#include "host/tables/row_mapping.h"

#include <cstring>
#include <limits>

#include "host/db/cells.h"
#include "tavlo/ascii.h"
#include "tavlo/calendar.h"

namespace tavlo {
namespace {

// TrimRight, eight blanks at a time: a long fixed field is mostly padding.
std::string_view TrimPadding(std::string_view s) {
  // For "AB" and 20 blanks, n goes from 22 to 14 to 6; fewer than eight bytes are then left, and
  // TrimRight removes the last four blanks.
  static constexpr char kBlanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  size_t n = s.size();
  while (n >= sizeof kBlanks && std::memcmp(s.data() + n - sizeof kBlanks, kBlanks, 8) == 0) {
    n -= sizeof kBlanks;
  }
  return TrimRight(s.substr(0, n));
}

// The text of a text field as it is stored.
std::string_view StoredText(const FieldDesc& f, const char* p) {
  // strnlen stops at the end of the field, so a buffer filled to its last byte without a zero is
  // not read past. The result is a view into the record and changes with it.
  std::string_view v(p, strnlen(p, f.size));
  if (f.kind == FieldKind::kFixed) return TrimPadding(v);
  v = v.substr(0, Utf8CharCut(v, TextWidth(f), f.size - 1));
  std::string_view t = TrimRight(v);
  // Keeps one blank so that a text of blanks stays different from an empty one.
  if (t.empty() && !v.empty()) return v.substr(0, 1);
  return t;
}

TableDate DateOfText(std::string_view s) {
  // Drops a time after the date: "2024-02-29T08:00:00Z" becomes "2024-02-29". Any other tail is
  // left on for ParseIsoDate to judge.
  if (s.size() > 10 && (s[10] == ' ' || s[10] == 'T')) s = s.substr(0, 10);
  std::optional<Long> day = ParseIsoDate(s);
  return day ? TableDateOf(*day) : TableDate();
}

}  // namespace

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

// The columns an append writes: those the engine does not assign, in order.
std::vector<std::string> InsertedColumns(const TableDesc& desc) {
  std::vector<std::string> columns;
  for (size_t i = 0; i < desc.field_count; ++i) {
    // RowValues skips the same assigned fields in the same order; the two must agree or values
    // would land under the wrong columns.
    if (!desc.fields[i].assigned) columns.emplace_back(desc.fields[i].column);
  }
  return columns;
}

// The last dot ends the prefix, so "a.b.NOMBRE" matches NOMBRE. Two result columns may map to the
// same field; Load then writes both in turn and the later one stays.
void RowMapping::MapColumns(const ResultSet& rows, ColumnMap* map) const {
  map->assign(rows.ColumnCount(), -1);
  for (int i = 0; i < rows.ColumnCount(); ++i) {
    std::string name = rows.ColumnName(i);
    std::string_view n = name;
    size_t dot = n.rfind('.');
    if (dot != std::string_view::npos) n = n.substr(dot + 1);
    for (size_t f = 0; f < desc_.field_count; ++f) {
      if (SameName(n, desc_.fields[f].column)) {
        (*map)[i] = static_cast<int>(f);
        break;
      }
    }
  }
}

void RowMapping::Load(const ResultSet& rows, const ColumnMap& map, std::string* unfit_note) const {
  char* base = static_cast<char*>(record_);
  const FieldDesc* unfit = nullptr;
  std::string why;
  std::string unfit_value;
  // Notes the first field of the row that does not fit, when asked to.
  auto note = [&](const FieldDesc& f, std::string_view words, auto value) {
    // `value` is a callable so that the text of a bad cell is built only for the one note that is
    // kept. "First" means first in the order of the result's columns.
    if (unfit_note == nullptr || unfit != nullptr) return;
    unfit = &f;
    why = words;
    unfit_value = value();
  };
  for (size_t i = 0; i < map.size(); ++i) {
    if (map[i] < 0) continue;
    const FieldDesc& f = desc_.fields[map[i]];
    char* p = base + f.offset;
    int col = static_cast<int>(i);
    const Value::Kind stored = rows.StoredKind(col);
    const bool null = stored == Value::Kind::kNull;
    switch (f.kind) {
      case FieldKind::kText:
      case FieldKind::kFixed: {
        std::string_view v = null ? std::string_view() : rows.TextView(col);
        const size_t room = TextWidth(f);
        const bool fixed = f.kind == FieldKind::kFixed;
        // The cut obeys two limits, characters and bytes; a zero-terminated text gives up one byte
        // for its end.
        size_t n = Utf8CharCut(v, room, fixed ? f.size : f.size - 1);
        if (TextFits(v) != Unfit::kFits) {
          note(f, UnfitWords(Unfit::kNul), [&] { return std::string(v); });
        } else if (n < v.size() && unfit_note != nullptr && TrimRight(v).size() > n) {
          // Losing only trailing blanks is not worth a note: with room for 10, a text of 10
          // letters and 2 blanks is cut at 10, and its trimmed length does not exceed that.
          note(f,
               " (" + std::to_string(Utf8Length(v)) + " characters), too wide for its " +
                   std::to_string(room),
               [&] { return std::string(v); });
        }
        PutFieldText(p, f.size, room, fixed, v.substr(0, n));
        break;
      }
      case FieldKind::kReal: {
        Real r;
        Unfit u = RealCell(rows, col, stored, &r);
        if (u != Unfit::kFits) {
          note(f, UnfitWords(u), [&] { return ShownCell(rows, col, stored); });
        }
        // Runs for unfit values too, so RealCell has to set r whatever it returns. Copying bytes
        // avoids relying on the alignment of the field.
        std::memcpy(p, &r, sizeof r);
        break;
      }
      case FieldKind::kLong: {
        int64_t whole;
        Unfit u = WholeCell(rows, col, stored, std::numeric_limits<Long>::min(),
                            std::numeric_limits<Long>::max(), &whole);
        if (u != Unfit::kFits) {
          note(f, UnfitWords(u), [&] { return ShownCell(rows, col, stored); });
        }
        // The cast relies on WholeCell keeping the number within the limits of Long passed to it.
        Long l = static_cast<Long>(whole);
        std::memcpy(p, &l, sizeof l);
        break;
      }
      case FieldKind::kInt64: {
        int64_t l;
        Unfit u = WholeCell(rows, col, stored, std::numeric_limits<int64_t>::min(),
                            std::numeric_limits<int64_t>::max(), &l);
        if (u != Unfit::kFits) {
          note(f, UnfitWords(u), [&] { return ShownCell(rows, col, stored); });
        }
        std::memcpy(p, &l, sizeof l);
        break;
      }
      case FieldKind::kDate: {
        TableDate d = null ? TableDate() : DateOfText(rows.TextView(col));
        // NULL and the empty text give the zero date without a note; only other text that yields
        // no date is reported.
        if (d.IsZero() && !null && !rows.TextView(col).empty()) {
          note(f, ", not a date", [&] { return std::string(rows.TextView(col)); });
        }
        std::memcpy(p, &d, sizeof d);
        break;
      }
    }
  }
  // The note is built after the loop because it quotes the row's key from the buffer, and a key
  // column may come after the unfit one.
  if (unfit != nullptr && unfit_note->empty()) *unfit_note = UnfitNote(*unfit, unfit_value, why);
}

void RowMapping::Load(const ResultSet& rows, const ColumnMap& map, FirstFailure* fault) const {
  // A typed null pointer picks the string overload; a bare nullptr would fit both overloads
  // equally.
  std::string* no_note = nullptr;
  // A failure noted already stays: the row's values need no note then.
  if (fault == nullptr || !fault->ok()) return Load(rows, map, no_note);
  std::string note;
  Load(rows, map, &note);
  if (!note.empty()) fault->Note(Status::Error(Status::Code::kData, std::move(note)));
}

// Sets the kind and only the member of `v` that goes with it, so a reused Value may still hold old
// data in its other members.
void RowMapping::FieldValue(const FieldDesc& f, Value* v) const {
  const char* p = static_cast<const char*>(record_) + f.offset;
  switch (f.kind) {
    case FieldKind::kText:
    case FieldKind::kFixed:
      v->kind = Value::Kind::kText;
      v->s.assign(StoredText(f, p));
      return;
    case FieldKind::kReal:
      v->kind = Value::Kind::kReal;
      std::memcpy(&v->r, p, sizeof v->r);
      return;
    case FieldKind::kLong: {
      Long l;
      std::memcpy(&l, p, sizeof l);
      v->kind = Value::Kind::kInteger;
      v->i = l;
      return;
    }
    case FieldKind::kInt64:
      v->kind = Value::Kind::kInteger;
      std::memcpy(&v->i, p, sizeof v->i);
      return;
    case FieldKind::kDate: {
      TableDate d;
      std::memcpy(&d, p, sizeof d);
      Long day = d.IsZero() ? 0 : DayNumberOf(d);
      if (day <= 0) {
        v->kind = Value::Kind::kNull;
      } else {
        v->kind = Value::Kind::kText;
        v->s = IsoDate(day);
      }
      return;
    }
  }
}

// Overwrites the values already in `out` from `from` on, reusing their storage, and grows it one
// at a time. `from` must not exceed the current size. With from = 1, five old values and three
// fields, slots 1 to 3 are written and the size becomes 4.
void RowMapping::RowValues(std::vector<Value>* out, size_t from) const {
  size_t n = from;
  for (size_t i = 0; i < desc_.field_count; ++i) {
    if (desc_.fields[i].assigned) continue;
    if (n == out->size()) out->emplace_back();
    FieldValue(desc_.fields[i], &(*out)[n++]);
  }
  out->resize(n);
}

// The answer runs parallel to `map`, one kind per result column. Dates are held as text because
// Load parses them from text.
std::vector<Value::Kind> RowMapping::HeldKinds(const ColumnMap& map) const {
  std::vector<Value::Kind> kinds;
  for (int f : map) {
    Value::Kind kind = Value::Kind::kNull;
    if (f >= 0) {
      switch (desc_.fields[f].kind) {
        case FieldKind::kReal:
          kind = Value::Kind::kReal;
          break;
        case FieldKind::kLong:
        case FieldKind::kInt64:
          kind = Value::Kind::kInteger;
          break;
        case FieldKind::kText:
        case FieldKind::kFixed:
        case FieldKind::kDate:
          kind = Value::Kind::kText;
          break;
      }
    }
    kinds.push_back(kind);
  }
  return kinds;
}

// For an unfit SALARIO the note begins "HSL.SALARIO of EMPLEADO 'k1', F_AUMENTO 'k2' is". An unfit
// key column is left out of the key list by comparing addresses, so `f` must be an element of the
// descriptor's array and not a copy.
std::string RowMapping::UnfitNote(const FieldDesc& f, std::string_view value,
                                  std::string_view why) const {
  constexpr size_t kShown = 40;
  std::string note = std::string(desc_.name) + "." + f.column;
  const char* joint = " of ";
  for (size_t i = 0; i < desc_.field_count; ++i) {
    const FieldDesc& key = desc_.fields[i];
    if (!key.key || &key == &f) continue;
    Value v;
    FieldValue(key, &v);
    note += joint;
    note += key.column;
    note += " '" + (v.kind == Value::Kind::kText ? v.s : std::to_string(v.i)) + "'";
    joint = ", ";
  }
  note += " is '" + QuotedText(value, kShown) + "'";
  note += why;
  return note;
}

}  // namespace tavlo
