#include "app/import.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "app/commands.h"
#include "app/csv.h"
#include "app/engine_counters.h"
#include "app/options.h"
#include "app/schema_check.h"
#include "app/suggest.h"
#include "app/tr.h"
#include "tavlo/ascii.h"
#include "tavlo/calendar.h"
#include "tavlo/engine.h"
#include "tavlo/records.h"
#include "tavlo/schema.h"
#include "tavlo/shown_text.h"

namespace tavlo::app {
namespace {

// The rows go in batches, so that memory does not grow with the file: on
// PostgreSQL each batch is one COPY (the engine's bulk append), of up to
// kValuesPerCopy values; on SQLite one prepared insert of up to
// kMaxRowsPerInsert rows, its bound parameters below what SQLite takes
// (there the insert of many rows is the faster).
constexpr size_t kValuesPerCopy = 100000;
constexpr size_t kMaxRowsPerCopy = 10000;
// Bound parameters of one insert stay below what either engine takes.
constexpr size_t kMaxParams = 30000;
constexpr size_t kMaxRowsPerInsert = 500;

Status Bad(std::string message) {
  return Status::Error(Status::Code::kInvalidUse, std::move(message));
}

// A value of a file in a message: quoted, its controls and bytes that are no
// UTF-8 escaped, a long one cut (tavlo/shown_text.h).
std::string Shown(std::string_view text) { return '"' + ShownText(text) + '"'; }

// The value a column takes when a file gives none: its SQL fallback as a value.
Value FallbackValue(const FieldDesc& f) {
  // Three forms are told apart: the word NULL, a quoted text and a number. So 'N' in quotes
  // becomes the text N, and 0 an integer or a real by the field's kind.
  std::string_view sql = f.fallback;
  if (sql == "NULL") return Value::Null();
  if (sql.size() >= 2 && sql.front() == '\'') {
    return Value::TextValue(std::string(sql.substr(1, sql.size() - 2)));
  }
  double v = 0;
  std::from_chars(sql.data(), sql.data() + sql.size(), v);
  if (f.kind == FieldKind::kLong || f.kind == FieldKind::kInt64) {
    return Value::Integer(static_cast<int64_t>(v));
  }
  return Value::RealNumber(v);
}

// The concept variables that the run reads as dates: a value is a date
// YYYY-MM-DD (trailing blanks aside) or a day number, as the run reads it;
// F_FinalPr may be empty (no projection).
Status CheckDateVariable(std::string_view variable, std::string_view value) {
  static constexpr const char* kDates[] = {"F_IniSem", "F_FinalSem", "F_IniAcu", "F_InicialPr",
                                           "F_FinalPr"};
  std::string upper = AsciiUpper(TrimRight(variable));
  const char* name = nullptr;
  for (const char* d : kDates) {
    if (upper == AsciiUpper(d)) name = d;
  }
  if (name == nullptr) return Status::Ok();
  std::string_view v = TrimRight(value);
  if (ParseIsoDate(v)) return Status::Ok();
  if (v.empty() && std::string_view(name) == "F_FinalPr") return Status::Ok();
  std::string_view digits = v;
  while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
  int64_t day = 0;
  auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), day);
  if (!digits.empty() && ec == std::errc() && p == digits.data() + digits.size() &&
      digits.front() != '-' && day >= 1 && day <= DayNumber(9999, 12, 31)) {
    return Status::Ok();  // a day number
  }
  std::string iso;
  if (csv::ParseDate(v, &iso)) {
    return Bad(Format(Tr("%s of %s is no date the run reads; write it YYYY-MM-DD (%s)"),
                      Shown(value), name, iso));
  }
  return Bad(
      Format(Tr("%s of %s is no date the run reads; write it YYYY-MM-DD"), Shown(value), name));
}

struct Column {
  const FieldDesc* field;
  int source = -1;  // its place in the header; -1 when the header leaves it out
  bool has_fallback = false;
  Value fallback;
};

// One file's rows on their way into its table.
class TableLoader {
 public:
  // The engine and the table's description are kept as references and must outlive the loader.
  // SetHeader must succeed before the first Add.
  TableLoader(Engine& db, std::string name, const TableDesc& desc, char separator)
      : db_(db), name_(std::move(name)), desc_(desc), separator_(separator) {}

  // A one-row table that holds `held` rows already takes no row past its one.
  void HoldsOneRow(int64_t held) { held_ = held; }

  // Maps the header's names to the table's columns.
  Status SetHeader(const csv::Record& header) {
    for (size_t i = 0; i < desc_.field_count; ++i) {
      const FieldDesc& f = desc_.fields[i];
      Column c;
      c.field = &f;
      c.has_fallback = f.fallback != nullptr;
      if (c.has_fallback) c.fallback = FallbackValue(f);
      columns_.push_back(std::move(c));
    }
    for (size_t i = 0; i < header.size(); ++i) {
      std::string name = AsciiUpper(TrimBlanks(header[i].text));
      if (name.empty()) {
        return Bad(
            Format(Tr("%s: column %s of the header has no name"), name_, std::to_string(i + 1)));
      }
      auto it = std::find_if(columns_.begin(), columns_.end(),
                             [&](const Column& c) { return name == c.field->column; });
      if (it == columns_.end()) {
        return Bad(Format(Tr("%s: no column %s in table %s"), name_, ShownText(name), desc_.name));
      }
      if (it->source >= 0) {
        return Bad(Format(Tr("%s: column %s is named twice"), name_, ShownText(name)));
      }
      it->source = static_cast<int>(i);
    }
    header_size_ = header.size();
    std::vector<Column> used;
    for (Column& c : columns_) {
      // A column that the engine numbers is loaded only when the file gives it.
      if (c.field->assigned && c.source < 0) continue;
      if (!c.field->assigned && !c.has_fallback && c.source < 0) {
        return Bad(
            Format(Tr("%s: column %s is missing; every row must give it (it has no default)"),
                   name_, c.field->column));
      }
      used.push_back(std::move(c));
    }
    columns_ = std::move(used);
    for (size_t i = 0; i < columns_.size(); ++i) {
      std::string_view column = columns_[i].field->column;
      if (column == "VARIABLE") variable_ = static_cast<int>(i);
      if (column == "VALOR") value_ = static_cast<int>(i);
    }
    copy_ = db_.Kind() == "postgresql";
    rows_per_batch_ = copy_ ? std::min(kMaxRowsPerCopy, kValuesPerCopy / columns_.size())
                            : std::min(kMaxRowsPerInsert, kMaxParams / columns_.size());
    rows_per_batch_ = std::max<size_t>(1, rows_per_batch_);
    for (const Column& c : columns_) names_.emplace_back(c.field->column);
    return Status::Ok();
  }

  // Checks one record and queues it; sends the queue when it is full.
  Status Add(const csv::Record& record, int line) {
    if (record.size() != header_size_) {
      return Bad(Format(record.size() == 1 ? Tr("%s line %s: %s field, the header has %s")
                                           : Tr("%s line %s: %s fields, the header has %s"),
                        name_, std::to_string(line), std::to_string(record.size()),
                        std::to_string(header_size_)));
    }
    if (held_ >= 0 && held_ + rows_ >= 1) {
      return Bad(Format(held_ > 0 ? Tr("%s line %s: table %s holds one row, and the database has "
                                       "it already (--replace replaces it)")
                                  : Tr("%s line %s: table %s holds one row; the file gives a "
                                       "second one"),
                        name_, std::to_string(line), desc_.name));
    }
    size_t first = params_.size();
    for (const Column& c : columns_) {
      Value v;
      if (Status st = Convert(c, record, &v); !st.ok()) {
        return Bad(Format(Tr("%s line %s, column %s: %s"), name_, std::to_string(line),
                          c.field->column, st.message()));
      }
      params_.push_back(std::move(v));
    }
    if (std::string_view(desc_.name) == "CVR" && variable_ >= 0 && value_ >= 0) {
      if (Status st = CheckDateVariable(params_[first + variable_].s, params_[first + value_].s);
          !st.ok()) {
        return Bad(Format(Tr("%s line %s, column %s: %s"), name_, std::to_string(line), "VALOR",
                          st.message()));
      }
    }
    lines_.push_back(line);
    ++rows_;
    return lines_.size() == rows_per_batch_ ? Flush() : Status::Ok();
  }

  // Sends the queued rows, all or none. When the database refuses them,
  // finds the row by inserting them one by one.
  Status Flush() {
    if (lines_.empty()) return Status::Ok();
    Status st = copy_ ? db_.AppendRows(desc_.name, names_, params_, lines_.size())
                      : db_.Exec(InsertText(lines_.size()), params_);
    if (!st.ok()) {
      size_t n = columns_.size();
      for (size_t r = 0; r < lines_.size(); ++r) {
        std::vector<Value> one(params_.begin() + r * n, params_.begin() + (r + 1) * n);
        Status row = db_.Exec(InsertText(1), one);
        if (!row.ok()) {
          return Status::Error(
              row.code(),
              Format(Tr("%s line %s: %s"), name_, std::to_string(lines_[r]), row.message()),
              row.number());
        }
      }
      return Status::Error(
          st.code(),
          Format(Tr("%s lines %s to %s: %s"), name_, std::to_string(lines_.front()),
                 std::to_string(lines_.back()), st.message()),
          st.number());
    }
    params_.clear();
    lines_.clear();
    return Status::Ok();
  }

  int64_t rows() const { return rows_; }
  bool loads(const char* column) const {
    return std::any_of(columns_.begin(), columns_.end(), [&](const Column& c) {
      return std::string_view(c.field->column) == column;
    });
  }

 private:
  static std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return TrimRight(s);
  }

  // Two rows of three columns end in VALUES (?, ?, ?), (?, ?, ?). The one-row text has its own
  // slot, so the retry in Flush does not push out the batch text. The other slot holds one size
  // and is rebuilt when a shorter last batch asks for another.
  std::string InsertText(size_t rows) {
    std::string& cached = rows == 1 ? one_row_ : many_rows_;
    if (!cached.empty() && (rows == 1 || rows == cached_rows_)) return cached;
    std::string sql = std::string("INSERT INTO ") + desc_.name + " (";
    std::string tuple = "(";
    for (size_t i = 0; i < columns_.size(); ++i) {
      sql += (i == 0 ? "" : ", ") + std::string(columns_[i].field->column);
      tuple += i == 0 ? "?" : ", ?";
    }
    sql += ") VALUES ";
    tuple += ")";
    for (size_t r = 0; r < rows; ++r) sql += (r == 0 ? "" : ", ") + tuple;
    cached = std::move(sql);
    if (rows != 1) cached_rows_ = rows;
    return cached;
  }

  Status Convert(const Column& c, const csv::Record& record, Value* out) const {
    const FieldDesc& f = *c.field;
    if (c.source < 0) {
      *out = c.fallback;
      return Status::Ok();
    }
    const csv::Field& in = record[c.source];
    bool absent = in.text.empty() && !in.quoted;
    if (absent) {
      if (!c.has_fallback) return Bad(Tr("a value is needed (the column has no default)"));
      *out = c.fallback;
      return Status::Ok();
    }
    switch (f.kind) {
      case FieldKind::kText:
      case FieldKind::kFixed: {
        if (size_t nul = in.text.find('\0'); nul != in.text.npos) {
          return Bad(Format(Tr("the text holds a NUL byte (byte %s); a text cannot hold one"),
                            std::to_string(nul + 1)));
        }
        if (!csv::IsUtf8(in.text)) return Bad(Format(Tr("%s is not UTF-8 text"), Shown(in.text)));
        size_t width = TextWidth(f);
        if (Utf8Length(in.text) > width) {
          return Bad(Format(Tr("%s is wider than its field (at most %s characters)"),
                            Shown(in.text), std::to_string(width)));
        }
        *out = Value::TextValue(in.text);
        return Status::Ok();
      }
      case FieldKind::kReal: {
        double v = 0;
        if (!csv::ParseNumber(in.text, separator_, &v)) {
          return Bad(Format(Tr("%s is not a number (%s)"), Shown(in.text),
                            separator_ == ';' ? "1.234.567,89" : "1234567.89"));
        }
        *out = Value::RealNumber(v);
        return Status::Ok();
      }
      case FieldKind::kLong:
      case FieldKind::kInt64: {
        int64_t v = 0;
        const char* end = in.text.data() + in.text.size();
        auto [p, ec] = std::from_chars(in.text.data(), end, v);
        if (in.text.empty() || ec != std::errc() || p != end) {
          return Bad(Format(Tr("%s is not a whole number"), Shown(in.text)));
        }
        *out = Value::Integer(v);
        return Status::Ok();
      }
      case FieldKind::kDate: {
        std::string iso;
        if (!csv::ParseDate(in.text, &iso)) {
          return Bad(Format(Tr("%s is not a date (YYYY-MM-DD or DD/MM/YYYY)"), Shown(in.text)));
        }
        *out = Value::TextValue(std::move(iso));
        return Status::Ok();
      }
    }
    return Bad(Tr("a column of an unknown kind"));
  }

  Engine& db_;
  std::string name_;
  const TableDesc& desc_;
  char separator_;
  int64_t held_ = -1;               // the rows a one-row table holds; -1 for another table
  int variable_ = -1, value_ = -1;  // CVR's VARIABLE and VALOR among columns_
  std::vector<Column> columns_;
  size_t header_size_ = 0;
  std::vector<std::string> names_;  // the columns loaded, in the order of a row's values
  bool copy_ = false;               // the batches go by the engine's bulk append
  size_t rows_per_batch_ = 1;
  std::vector<Value> params_;
  std::vector<int> lines_;
  int64_t rows_ = 0;
  std::string one_row_, many_rows_;
  size_t cached_rows_ = 0;
};

// The table a file's name names ("emp.csv", "Emp.CSV": EMP), or null.
Status TableOfFile(const std::string& name, const TableDesc** desc) {
  // The bound of 4 refuses a bare ".csv", which would leave no table name. For emp.csv the text is
  // EMP.CSV, 7 characters, of which the first 3 are the table.
  std::string upper = AsciiUpper(name);
  if (upper.size() <= 4 || !upper.ends_with(".CSV")) {
    return Bad(Format(Tr("%s: the file's name must be its table's with .csv (emp.csv)"), name));
  }
  std::string table = upper.substr(0, upper.size() - 4);
  size_t count = 0;
  const TableDesc* const* all = AllTables(&count);
  std::string names;
  for (size_t t = 0; t < count; ++t) {
    if (table == all[t]->name) {
      *desc = all[t];
      return Status::Ok();
    }
    names += (t == 0 ? "" : ", ") + std::string(all[t]->name);
  }
  return Bad(Format(Tr("%s: no table %s (the tables are %s)"), name, table, names));
}

// The rows of `table` into *n.
Status CountRows(Engine& db, const char* table, int64_t* n) {
  std::unique_ptr<ResultSet> rows;
  Status st = db.Query(std::string("SELECT COUNT(*) FROM ") + table, {}, &rows);
  if (!st.ok()) return st;
  Found row = rows->Next();
  *n = row ? rows->Integer(0) : 0;
  return row.status;
}

// VSY is the company: one row, the first the run reads.
bool HoldsOneRow(const TableDesc& desc) { return std::string_view(desc.name) == "VSY"; }

Status ImportFile(Engine& db, const std::string& path, const TableDesc& desc, bool replace,
                  LoadedFile* loaded) {
  loaded->name = std::filesystem::path(path).filename().string();
  loaded->table = desc.name;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (file == nullptr) return Bad(Format(Tr("cannot read %s: %s"), path, std::strerror(errno)));
  csv::Reader reader(file.get());
  auto fault = [&]() {
    const Status& st = reader.status();
    if (st.IsIOError()) return Bad(Format(Tr("cannot read %s: %s"), path, st.message()));
    return Bad(loaded->name + " " + st.message());
  };
  csv::Record record;
  if (!reader.Next(&record)) {
    if (!reader.status().ok()) return fault();
    return Bad(
        Format(Tr("%s: the file is empty; its first line must name the columns"), loaded->name));
  }
  TableLoader loader(db, loaded->name, desc, reader.separator());
  if (Status st = loader.SetHeader(record); !st.ok()) return st;
  if (replace) {
    if (Status st = db.Exec(std::string("DELETE FROM ") + desc.name, {}, &loaded->replaced);
        !st.ok()) {
      return st;
    }
  }
  if (HoldsOneRow(desc)) {
    int64_t held = 0;
    if (Status st = CountRows(db, desc.name, &held); !st.ok()) return st;
    loader.HoldsOneRow(held);
  }
  while (reader.Next(&record)) {
    if (Status st = loader.Add(record, reader.line()); !st.ok()) return st;
  }
  if (!reader.status().ok()) return fault();
  if (Status st = loader.Flush(); !st.ok()) return st;
  loaded->rows = loader.rows();
  // Trace lines loaded with their numbers: the server's numbering goes on after them.
  if (db.Kind() == "postgresql" && std::string_view(desc.name) == "RRU" && loader.loads("ID")) {
    std::unique_ptr<ResultSet> rows;
    Status st = db.Query(
        "SELECT setval(pg_get_serial_sequence('rru', 'id'), MAX(ID)) FROM RRU"
        " HAVING MAX(ID) IS NOT NULL",
        {}, &rows);
    Found row;
    while (st.ok() && (row = rows->Next())) {
    }
    if (st.ok()) st = row.status;
    if (!st.ok()) return st;
  }
  return Status::Ok();
}

}  // namespace

const char kImportDescription[] =
    N_("Loads CSV files into the payroll tables, all in one transaction: a fault anywhere loads "
       "nothing. Each file's name names its table (emp.csv: EMP) and its first line the columns, "
       "in any order and letter case; a column left out, or an unquoted empty field, takes the "
       "column's default, a quoted empty field is an empty text. Separated by commas, or by "
       "semicolons with decimal commas (1.234.567,89); dates YYYY-MM-DD or DD/MM/YYYY. A new or "
       "empty database gets the payroll tables first. Refused: a table given twice, a second row "
       "of VSY, a text with a NUL byte, a date variable of CVR that is not YYYY-MM-DD. With "
       "--replace the rows of each table a file names are replaced by the file's.");

Status ImportFiles(Engine& db, const std::vector<std::string>& paths, bool replace,
                   std::vector<LoadedFile>* loaded) {
  loaded->clear();
  // Each table takes one file: a table given twice would get its rows twice.
  std::vector<const TableDesc*> tables;
  for (size_t i = 0; i < paths.size(); ++i) {
    const TableDesc* desc = nullptr;
    std::string name = std::filesystem::path(paths[i]).filename().string();
    if (Status st = TableOfFile(name, &desc); !st.ok()) return st;
    for (size_t k = 0; k < i; ++k) {
      if (tables[k] != desc) continue;
      return Bad(Format(Tr("table %s is given twice (%s, then %s); each table takes one file"),
                        desc->name, paths[k], paths[i]));
    }
    tables.push_back(desc);
  }
  for (size_t i = 0; i < paths.size(); ++i) {
    LoadedFile file;
    if (Status st = ImportFile(db, paths[i], *tables[i], replace, &file); !st.ok()) return st;
    loaded->push_back(std::move(file));
  }
  return Status::Ok();
}

int ImportCommand(const Args& args) {
  ImportOptions options;
  if (Status st = ParseImport(args, &options); !st.ok()) return UsageError(st.message());
  const std::string& db_name = options.db;
  const bool replace = options.replace;
  const std::vector<std::string>& paths = options.paths;

  bool is_file = !IsPostgresDatabase(db_name);
  std::string shown = ShownDatabase(db_name);
  std::error_code ec;
  bool existed = is_file && std::filesystem::exists(db_name, ec);
  Status st;
  std::unique_ptr<Engine> db = OpenEngine(db_name, /*create=*/true, &st, EngineCounters());
  if (db == nullptr) return ComplainNotOpened(st);

  // The tables are looked at inside the load's transaction, and on
  // PostgreSQL after the import lock: imports at once follow one another, so
  // that only the first into an empty database makes its tables and a
  // one-row table is counted as it is.
  std::vector<LoadedFile> loaded;
  int failed = kExitOk;  // set when the fault is told already
  st = db->Begin();
  if (st.ok() && db->Kind() == "postgresql") {
    st = db->Exec("SELECT pg_advisory_xact_lock(hashtextextended('tavlo import', 0))", {}, nullptr);
  }
  std::vector<std::string> tables;
  if (st.ok()) {
    tables = UserTables(*db, &st);
    if (!st.ok() && !st.IsBusy()) {
      Complain(Format(Tr("cannot list the tables of %s: %s"), shown, st.message()));
      failed = kExitUsage;
    }
  }
  if (st.ok() && !tables.empty()) {
    st = CheckPayrollSchema(*db, shown);
    if (!st.ok()) {
      Complain(st.message());
      failed = kExitUsage;
    }
  }
  // A new or empty database gets the payroll tables in the same transaction.
  if (st.ok() && tables.empty()) st = db->ExecScript(SchemaScript(db->Kind()));
  if (st.ok()) st = ImportFiles(*db, paths, replace, &loaded);
  if (st.ok()) st = db->Commit();
  if (!st.ok()) {
    db->Rollback();
    // A file that this import made is removed again while it holds no table.
    bool made = is_file && !existed;
    if (made) {
      Status listed;
      made = UserTables(*db, &listed).empty() && listed.ok();
    }
    db.reset();
    if (made) std::filesystem::remove(db_name, ec);
    if (failed != kExitOk) return failed;
    if (st.IsBusy()) {
      ComplainHeld(st);
      return kExitStopped;
    }
    Complain(st.message());
    // A fault of the files or of a value is the input's; anything else stopped the load.
    bool input = st.IsInvalidUse() || st.IsConstraint() || st.IsData();
    return input ? kExitUsage : kExitStopped;
  }
  db.reset();
  int64_t total = 0;
  for (const LoadedFile& f : loaded) {
    if (f.replaced >= 0) {
      std::fputs(Format(Tr("%s: %s rows from %s, replacing %s rows\n"), f.table,
                        std::to_string(f.rows), f.name, std::to_string(f.replaced))
                     .c_str(),
                 stdout);
    } else {
      std::fputs(
          Format(Tr("%s: %s rows from %s\n"), f.table, std::to_string(f.rows), f.name).c_str(),
          stdout);
    }
    total += f.rows;
  }
  std::fputs(Format(Tr("imported %s rows from %s files into %s\n"), std::to_string(total),
                    std::to_string(loaded.size()), shown)
                 .c_str(),
             stdout);
  return kExitOk;
}

}  // namespace tavlo::app
