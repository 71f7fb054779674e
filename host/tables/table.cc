#include "tavlo/table.h"

#include <cstring>
#include <limits>

#include "host/db/cells.h"
#include "host/db/held_rows.h"
#include "tavlo/ascii.h"
#include "tavlo/calendar.h"

namespace tavlo {
namespace {

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

// TrimRight, eight blanks at a time: a long fixed field is mostly padding.
std::string_view TrimPadding(std::string_view s) {
  static constexpr char kBlanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  size_t n = s.size();
  while (n >= sizeof kBlanks && std::memcmp(s.data() + n - sizeof kBlanks, kBlanks, 8) == 0) {
    n -= sizeof kBlanks;
  }
  return TrimRight(s.substr(0, n));
}

// The text of a text field as it is stored.
std::string_view StoredText(const FieldDesc& f, const char* p) {
  std::string_view v(p, strnlen(p, f.size));
  if (f.kind == FieldKind::kFixed) return TrimPadding(v);
  v = v.substr(0, Utf8CharCut(v, TextWidth(f), f.size - 1));
  std::string_view t = TrimRight(v);
  if (t.empty() && !v.empty()) return v.substr(0, 1);
  return t;
}

TableDate DateOfText(std::string_view s) {
  if (s.size() > 10 && (s[10] == ' ' || s[10] == 'T')) s = s.substr(0, 10);
  std::optional<Long> day = ParseIsoDate(s);
  return day ? TableDateOf(*day) : TableDate();
}

// A statement that fails for one of these would fail again for each row.
bool FailsForEveryRow(const Status& s) {
  return s.IsBusy() || s.IsLocked() || s.IsIOError() || s.IsConnectionLost();
}

// The columns an append writes: those the engine does not assign, in order.
std::vector<std::string> InsertedColumns(const TableDesc& desc) {
  std::vector<std::string> columns;
  for (size_t i = 0; i < desc.field_count; ++i) {
    if (!desc.fields[i].assigned) columns.emplace_back(desc.fields[i].column);
  }
  return columns;
}

Status NoEngine() { return Status::Error(Status::Code::kInvalidUse, "no database attached"); }

}  // namespace

Table::Table(const TableDesc& desc, void* record)
    : desc_(desc),
      record_(record),
      ahead_(std::make_unique<HeldRows>()),
      next_(std::make_unique<HeldRows>()) {}

Table::~Table() = default;

void Table::Attach(Engine* engine, std::string* fault) {
  rows_.reset();
  ahead_->Clear();
  next_->Clear();
  next_read_ = false;
  end_status_ = Status::Ok();
  DropKept();
  keep_rows_ = 1;
  CacheFetches(false);
  engine_ = engine;
  fault_ = fault;
}

void Table::NoteUnfit(const FieldDesc& f, std::string_view value, std::string_view why) {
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
  *fault_ = std::move(note);
}

void Table::SetError(const Status& s) { status_ = s; }

void Table::ClearError() { status_ = Status::Ok(); }

void Table::MapColumns(const ResultSet& rows, ColumnMap* map) const {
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

void Table::LoadMapped(const ResultSet& rows, const ColumnMap& map) {
  char* base = static_cast<char*>(record_);
  const FieldDesc* unfit = nullptr;
  std::string why;
  std::string unfit_value;
  // Notes the first field of the row that does not fit, when asked to.
  auto note = [&](const FieldDesc& f, std::string_view words, auto value) {
    if (fault_ == nullptr || unfit != nullptr) return;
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
        size_t n = Utf8CharCut(v, room, fixed ? f.size : f.size - 1);
        if (TextFits(v) != Unfit::kFits) {
          note(f, UnfitWords(Unfit::kNul), [&] { return std::string(v); });
        } else if (n < v.size() && fault_ != nullptr && TrimRight(v).size() > n) {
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
        if (d.IsZero() && !null && !rows.TextView(col).empty()) {
          note(f, ", not a date", [&] { return std::string(rows.TextView(col)); });
        }
        std::memcpy(p, &d, sizeof d);
        break;
      }
    }
  }
  if (unfit != nullptr && fault_->empty()) NoteUnfit(*unfit, unfit_value, why);
}

void Table::Load(const ResultSet& rows) {
  MapColumns(rows, &scratch_map_);
  LoadMapped(rows, scratch_map_);
}

void Table::Load(const ResultSet& rows, std::string* unfit) {
  std::string* attached = fault_;
  fault_ = unfit;
  Load(rows);
  fault_ = attached;
}

void Table::FieldValue(const FieldDesc& f, Value* v) const {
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

bool Table::Send(std::string_view sql) {
  SendKeptRows(false);
  fetched_.clear();
  ClearError();
  rows_.reset();
  ahead_->Clear();
  next_->Clear();
  next_read_ = false;
  end_status_ = Status::Ok();
  ++read_ahead_block_;
  if (engine_ == nullptr) {
    SetError(NoEngine());
    return false;
  }
  if (source_ == nullptr || !source_->Answer(*this, sql, &rows_)) {
    Status s = engine_->Query(sql, {}, &rows_);
    if (!s.ok()) {
      SetError(s);
      return false;
    }
  }
  MapColumns(*rows_, &rows_map_);
  return true;
}

void Table::AnswerSends(std::unique_ptr<RowSource> source) { source_ = std::move(source); }

std::vector<Value::Kind> Table::HeldKinds(const ResultSet& rows) const {
  ColumnMap map;
  MapColumns(rows, &map);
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

bool Table::Next() {
  ClearError();
  bool row = ahead_->Next();
  if (!row && next_read_) {
    row = ReadRowsAhead();
  } else if (!row && rows_ != nullptr) {
    if (read_ahead_ > 1) {
      row = ReadRowsAhead();
    } else if (rows_->Next()) {
      ++read_ahead_block_;
      LoadMapped(*rows_, rows_map_);
      return true;
    } else {
      end_status_ = rows_->status();
      rows_.reset();
    }
  }
  if (row) {
    LoadMapped(*ahead_, rows_map_);
    return true;
  }
  if (!end_status_.ok()) SetError(end_status_);
  end_status_ = Status::Ok();
  return false;
}

void Table::ReadBlock(HeldRows* block) {
  std::vector<std::string> names;
  for (size_t i = 0; i < rows_map_.size(); ++i)
    names.push_back(rows_->ColumnName(static_cast<int>(i)));
  std::vector<Value::Kind> kinds = HeldKinds(*rows_);
  block->Reset(std::move(names));
  while (block->rows() < read_ahead_) {
    if (!rows_->Next()) {
      end_status_ = rows_->status();
      rows_.reset();
      break;
    }
    block->AddRow(*rows_, kinds);
  }
}

bool Table::ReadRowsAhead() {
  if (next_read_) {
    std::swap(ahead_, next_);
    next_->Clear();
    next_read_ = false;
  } else {
    ReadBlock(ahead_.get());
  }
  ++read_ahead_block_;
  return ahead_->Next();
}

void Table::ReadAhead(size_t rows) { read_ahead_ = rows; }

std::vector<std::string> Table::TextsAhead(std::string_view column) const {
  size_t from = ahead_->position() + 1;
  if (from == 0) return {};
  return TextsOf(*ahead_, from, column);
}

std::vector<std::string> Table::TextsOfBlock(std::string_view column) const {
  if (ahead_->rows() == 0 || ahead_->position() >= ahead_->rows()) return {};
  return TextsOf(*ahead_, 0, column);
}

std::vector<std::string> Table::TextsOfNextBlock(std::string_view column) {
  if (ahead_->rows() == 0 || ahead_->position() >= ahead_->rows()) return {};
  if (!next_read_) {
    if (rows_ == nullptr || read_ahead_ <= 1) return {};
    ReadBlock(next_.get());
    next_read_ = true;
  }
  return TextsOf(*next_, 0, column);
}

std::vector<std::string> Table::TextsOf(const HeldRows& block, size_t from,
                                        std::string_view column) const {
  std::vector<std::string> out;
  if (from >= block.rows()) return out;
  for (size_t i = 0; i < rows_map_.size(); ++i) {
    if (rows_map_[i] < 0 || !SameName(desc_.fields[rows_map_[i]].column, column)) continue;
    const FieldDesc& f = desc_.fields[rows_map_[i]];
    const size_t room = TextWidth(f);
    const size_t bytes = f.kind == FieldKind::kText ? f.size - 1 : f.size;
    for (size_t r = from; r < block.rows(); ++r) {
      const Value& v = block.Cell(r, static_cast<int>(i));
      out.emplace_back(v.s.substr(0, Utf8CharCut(v.s, room, bytes)));
    }
    break;
  }
  return out;
}

bool Table::Fetch() {
  SendKeptRows(false);
  ClearError();
  if (engine_ == nullptr) {
    SetError(NoEngine());
    return false;
  }
  params_.clear();
  if (fetch_sql_.empty()) {
    fetch_sql_ = std::string("SELECT * FROM ") + desc_.name;
    const char* joint = " WHERE ";
    for (size_t i = 0; i < desc_.field_count; ++i) {
      if (!desc_.fields[i].key) continue;
      fetch_sql_ += joint;
      fetch_sql_ += desc_.fields[i].column;
      fetch_sql_ += " = ?";
      joint = " AND ";
    }
    fetch_sql_ += " LIMIT 1";
  }
  for (size_t i = 0; i < desc_.field_count; ++i) {
    if (!desc_.fields[i].key) continue;
    params_.emplace_back();
    FieldValue(desc_.fields[i], &params_.back());
  }
  std::string key;
  if (cache_fetches_) {
    for (const Value& v : params_) {
      std::string text = v.kind == Value::Kind::kText ? v.s : std::to_string(v.i);
      key += std::to_string(static_cast<int>(v.kind)) + ":" + std::to_string(text.size()) + ":";
      key += text;
    }
    auto hit = fetched_.find(key);
    if (hit != fetched_.end()) {
      if (!hit->second.found) return false;
      char* base = static_cast<char*>(record_);
      size_t at = 0;
      for (int i : hit->second.fields) {
        const FieldDesc& f = desc_.fields[i];
        std::memcpy(base + f.offset, hit->second.bytes.data() + at, f.size);
        at += f.size;
      }
      return true;
    }
  }
  std::unique_ptr<ResultSet> rows;
  Status s = engine_->Query(fetch_sql_, params_, &rows);
  if (!s.ok()) {
    SetError(s);
    return false;
  }
  if (!rows->Next()) {
    if (!rows->status().ok()) {
      SetError(rows->status());
    } else if (cache_fetches_) {
      fetched_[key] = Fetched();
    }
    return false;
  }
  Load(*rows);
  if (cache_fetches_) {
    Fetched& entry = fetched_[key];
    entry.found = true;
    const char* base = static_cast<const char*>(record_);
    for (int i : scratch_map_) {
      if (i < 0) continue;
      entry.fields.push_back(i);
      entry.bytes.append(base + desc_.fields[i].offset, desc_.fields[i].size);
    }
  }
  return true;
}

void Table::CacheFetches(bool on) {
  cache_fetches_ = on;
  fetched_.clear();
}

void Table::DropKept() {
  kept_rows_ = 0;
  kept_.clear();
}

void Table::Clear() { ClearRecord(desc_, record_); }

void Table::InsertText() {
  if (!insert_sql_.empty()) return;
  for (size_t i = 0; i < desc_.field_count; ++i) {
    if (desc_.fields[i].assigned) continue;
    if (!insert_columns_.empty()) {
      insert_columns_ += ", ";
      insert_marks_ += ", ";
    }
    insert_columns_ += desc_.fields[i].column;
    insert_marks_ += "?";
  }
  insert_marks_ = "(" + insert_marks_ + ")";
  insert_sql_ = std::string("INSERT INTO ") + desc_.name + " (" + insert_columns_ + ") VALUES " +
                insert_marks_;
}

void Table::RowValues(std::vector<Value>* out, size_t from) const {
  size_t n = from;
  for (size_t i = 0; i < desc_.field_count; ++i) {
    if (desc_.fields[i].assigned) continue;
    if (n == out->size()) out->emplace_back();
    FieldValue(desc_.fields[i], &(*out)[n++]);
  }
  out->resize(n);
}

bool Table::Append() {
  SendKeptRows(false);
  fetched_.clear();
  ClearError();
  if (engine_ == nullptr) {
    SetError(NoEngine());
    return false;
  }
  InsertText();
  RowValues(&params_, 0);
  Status s = engine_->Exec(insert_sql_, params_, nullptr);
  if (!s.ok()) SetError(s);
  return s.ok();
}

bool Table::AppendKept() {
  if (keep_rows_ <= 1 || engine_ == nullptr) return Append();
  fetched_.clear();
  ClearError();
  InsertText();
  RowValues(&kept_, kept_.size());
  ++kept_rows_;
  return kept_rows_ < keep_rows_ || SendKeptRows(true);
}

void Table::KeepAppends(size_t rows) {
  if (rows <= 1) SendKeptRows(false);
  keep_rows_ = rows;
}

bool Table::SendKept() { return SendKeptRows(true); }

bool Table::SendKeptRows(bool put_back) {
  if (kept_rows_ == 0) return true;
  std::vector<std::string> columns = InsertedColumns(desc_);
  size_t rows = kept_rows_;
  kept_rows_ = 0;
  std::vector<Value> values = std::move(kept_);
  kept_.clear();
  ClearError();
  return Appended(engine_->AppendRows(desc_.name, columns, values, rows), &values, rows, put_back);
}

bool Table::Appended(const Status& s, std::vector<Value>* values, size_t rows, bool put_back) {
  if (s.ok()) {
    values->clear();
    if (kept_.empty() && kept_.capacity() < values->capacity()) {
      kept_.swap(*values);  // its room serves the next rows
    }
    return true;
  }
  if (rows == 1 || FailsForEveryRow(s)) {
    SetError(s);
    return false;
  }
  return SendOneByOne(*values, rows, put_back);
}

bool Table::SendOneByOne(const std::vector<Value>& values, size_t rows, bool put_back) {
  size_t width = values.size() / rows;
  std::vector<Value> row;
  for (size_t k = 0; k < rows; ++k) {
    row.assign(values.begin() + k * width, values.begin() + (k + 1) * width);
    Status s = engine_->Exec(insert_sql_, row, nullptr);
    if (!s.ok()) {
      if (put_back) PutBack(row);
      SetError(s);
      return false;
    }
  }
  return true;
}

void Table::PutBack(const std::vector<Value>& row) {
  HeldRows held(InsertedColumns(desc_));
  held.AddRow(row);
  held.Next();
  std::string unfit;
  Load(held, &unfit);
}

Long Table::Records() {
  SendKeptRows(false);
  ClearError();
  if (engine_ == nullptr) {
    SetError(NoEngine());
    return -1;
  }
  std::unique_ptr<ResultSet> rows;
  Status s = engine_->Query(std::string("SELECT COUNT(*) FROM ") + desc_.name, {}, &rows);
  if (!s.ok()) {
    SetError(s);
    return -1;
  }
  if (!rows->Next()) {
    SetError(rows->status().ok() ? Status::Error("no count") : rows->status());
    return -1;
  }
  return static_cast<Long>(rows->Integer(0));
}

void Table::Open() { open_ = true; }

void Table::Close() {
  rows_.reset();
  ahead_->Clear();
  next_->Clear();
  next_read_ = false;
  end_status_ = Status::Ok();
  DropKept();
  open_ = false;
}

}  // namespace tavlo
