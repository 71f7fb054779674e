/*
 * Copies each table of the schema out of an open database into its own CSV file in one folder.
 * ExportCommand opens the engine, checks the schema and begins a transaction; ExportTables then
 * works out the paths and has each table queried, checked cell by cell and written. Output goes
 * first to temporary files held by one StagedFiles object, which renames them after the last table
 * succeeds and deletes what is left when it is destroyed. Failures travel back as a Status, whose
 * code ExportCommand turns into a message and an exit status.
 */
#include "app/export.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>

#include "app/commands.h"
#include "app/csv.h"
#include "app/engine_counters.h"
#include "app/options.h"
#include "app/recorded_run.h"
#include "app/schema_check.h"
#include "app/suggest.h"
#include "app/tr.h"
#include "host/db/cells.h"
#include "tavlo/ascii.h"
#include "tavlo/calendar.h"
#include "tavlo/engine.h"
#include "tavlo/records.h"

namespace tavlo::app {
namespace {

// Changes ASCII letters only, whatever the locale: "EMP" gives "emp" and other bytes pass through.
std::string LowerName(std::string_view name) {
  std::string s(name);
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// A value that import would not read back as the database holds it, or
// that the run refuses: named by the table, the row (its place in the file
// and its key) and the column.
Status UnfitCell(const TableDesc& desc, const ResultSet& rows, int64_t row, const FieldDesc& f,
                 std::string_view value, const char* why) {
  constexpr size_t kShown = 40;
  std::string key;
  // Names the row by its key columns, a NULL shown as ''. `rows` must still stand on the bad row,
  // since the values are read from it here.
  for (size_t i = 0; i < desc.field_count; ++i) {
    if (!desc.fields[i].key) continue;
    int c = static_cast<int>(i);
    std::string_view v = rows.IsNull(c) ? std::string_view() : rows.TextView(c);
    key += (key.empty() ? "" : ", ") + std::string(desc.fields[i].column) + " '" +
           QuotedText(TrimRight(v), kShown) + "'";
  }
  std::string message =
      key.empty() ? Format(Tr("cannot export %s row %s: %s is '%s', %s"), desc.name,
                           std::to_string(row), f.column, QuotedText(value, kShown), why)
                  : Format(Tr("cannot export %s row %s (%s): %s is '%s', %s"), desc.name,
                           std::to_string(row), key, f.column, QuotedText(value, kShown), why);
  return Status::Error(Status::Code::kData, message);
}

const char* UnfitWhy(Unfit why) {
  switch (why) {
    case Unfit::kNotNumber:
      return Tr("not a number");
    case Unfit::kNotFinite:
      return Tr("not a finite number");
    case Unfit::kNotWhole:
      return Tr("not a whole number");
    case Unfit::kNul:
      return Tr("a text with a NUL byte");
    case Unfit::kFits:
      break;
  }
  return "";
}

// Writes the rows of `desc` as CSV into `file` (the staged file of `path`).
Status WriteTable(Engine& db, const TableDesc& desc, std::FILE* file, const std::string& path,
                  int64_t* count) {
  std::string sql = "SELECT ";
  std::string text;
  // One loop builds both the SELECT list and the header line, so result column i, header name i
  // and desc.fields[i] are the same column; the cell loop below relies on that.
  for (size_t i = 0; i < desc.field_count; ++i) {
    sql += (i == 0 ? "" : ", ") + std::string(desc.fields[i].column);
    if (i > 0) text.push_back(',');
    text += desc.fields[i].column;
  }
  text.push_back('\n');
  sql += std::string(" FROM ") + desc.name + " ORDER BY ";
  // NULL first, as SQLite places it, on both engines.
  for (size_t i = 0; i < desc.field_count; ++i) {
    // Sorts by position, counted from 1: two columns give "1 NULLS FIRST, 2 NULLS FIRST". With
    // every column a sort key, only rows that compare equal throughout can tie.
    sql += (i == 0 ? "" : ", ") + std::to_string(i + 1) + " NULLS FIRST";
  }

  std::unique_ptr<ResultSet> rows;
  Status st = db.Query(sql, {}, &rows);
  if (!st.ok()) {
    return Status::Error(st.code(), Format(Tr("cannot read %s: %s"), desc.name, st.message()),
                         st.number());
  }
  constexpr size_t kFlushAt = 1 << 16;
  Found next;
  // Found is false both at the end of the rows and on a failed read; next.status, tested after the
  // loop, tells them apart.
  while ((next = rows->Next())) {
    // *count holds the rows finished so far and must be 0 on entry. The header is not counted, so
    // the first data row is row 1.
    const int64_t row = *count + 1;
    for (size_t i = 0; i < desc.field_count; ++i) {
      if (i > 0) text.push_back(',');
      const FieldDesc& f = desc.fields[i];
      int c = static_cast<int>(i);
      // The stored kind can differ from f.kind, since SQLite lets a column hold values of other
      // types.
      const Value::Kind stored = rows->StoredKind(c);
      // The comma is already in `text`, so a skipped cell still counts as a field.
      if (stored == Value::Kind::kNull) continue;  // a missing date: an unquoted empty field
      switch (f.kind) {
        case FieldKind::kText:
        case FieldKind::kFixed: {
          std::string_view v = rows->TextView(c);
          if (Unfit u = TextFits(v); u != Unfit::kFits) {
            return UnfitCell(desc, *rows, row, f, v, UnfitWhy(u));
          }
          // An empty text has to come out quoted, because import gives an unquoted empty field the
          // column's default.
          csv::AppendField(&text, v);
          break;
        }
        case FieldKind::kReal: {
          double v = 0;
          if (Unfit u = RealCell(*rows, c, stored, &v); u != Unfit::kFits) {
            return UnfitCell(desc, *rows, row, f, ShownCell(*rows, c, stored), UnfitWhy(u));
          }
          text += PlainNumber(v);
          break;
        }
        case FieldKind::kLong:
        case FieldKind::kInt64: {
          int64_t v = 0;
          // The two whole-number kinds differ only in the limits handed to WholeCell.
          const bool narrow = f.kind == FieldKind::kLong;
          Unfit u = WholeCell(
              *rows, c, stored,
              narrow ? std::numeric_limits<Long>::min() : std::numeric_limits<int64_t>::min(),
              narrow ? std::numeric_limits<Long>::max() : std::numeric_limits<int64_t>::max(), &v);
          if (u != Unfit::kFits) {
            return UnfitCell(desc, *rows, row, f, ShownCell(*rows, c, stored), UnfitWhy(u));
          }
          text += std::to_string(v);
          break;
        }
        case FieldKind::kDate: {
          // A date, perhaps with a time of day after it that the run leaves
          // aside; an empty text is no date, as NULL is.
          std::string_view v = rows->TextView(c);
          // "2024-03-05 08:30:00" has a blank at index 10 and is cut to "2024-03-05"; with any
          // other character there, ParseIsoDate gets the whole text.
          if (v.size() > 10 && (v[10] == ' ' || v[10] == 'T')) v = v.substr(0, 10);
          if (!v.empty() && !ParseIsoDate(v)) {
            return UnfitCell(desc, *rows, row, f, rows->TextView(c), Tr("not a date YYYY-MM-DD"));
          }
          text += v;
          break;
        }
      }
    }
    text.push_back('\n');
    ++*count;
    // Tested between rows, so the buffer reaches at most 65536 bytes plus one row before it is
    // written out and emptied.
    if (text.size() >= kFlushAt) {
      if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
        return WriteFault(path, errno);
      }
      text.clear();
    }
  }
  if (!next.status.ok()) {
    const Status& rs = next.status;
    return Status::Error(rs.code(), Format(Tr("cannot read %s: %s"), desc.name, rs.message()),
                         rs.number());
  }
  // Writes what the last flush left over; for a table without rows that is the header line alone.
  if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) return WriteFault(path, errno);
  return Status::Ok();
}

// The files of an export, each written under a temporary name beside its
// own and put in place only when every one is whole; those not put in place
// go with the object.
class StagedFiles {
 public:
  ~StagedFiles() {
    for (const std::string& t : temporary_) {
      // An empty name marks a file that Publish() has already renamed.
      if (!t.empty()) unlink(t.c_str());
    }
  }

  // A new temporary file for `path`, opened for writing; null on failure,
  // with errno set.
  std::FILE* Stage(const std::string& path) {
    std::string name;
    int fd = MakeBeside(path, &name);
    if (fd < 0) return nullptr;
    // Recorded before fdopen, so that the destructor removes the file even when no stream can be
    // opened on it.
    temporary_.push_back(name);
    final_.push_back(path);
    std::FILE* f = fdopen(fd, "wb");
    // fdopen takes over the descriptor only when it succeeds.
    if (f == nullptr) close(fd);
    return f;
  }

  // Puts every staged file in place.
  Status Publish() {
    for (size_t i = 0; i < temporary_.size(); ++i) {
      // The temporary file lies beside its final name, so the rename stays within one folder and
      // replaces an older file of that name in one step.
      if (std::rename(temporary_[i].c_str(), final_[i].c_str()) != 0) {
        return Status::Error(Status::Code::kIOError, Format(Tr("cannot put %s in place: %s"),
                                                            final_[i], std::strerror(errno)));
      }
      temporary_[i].clear();
    }
    return Status::Ok();
  }

 private:
  std::vector<std::string> temporary_, final_;
};

// Writes one table's file into `staged`, whole and flushed to the disk.
Status ExportTable(Engine& db, const TableDesc& desc, const std::string& path, StagedFiles& staged,
                   ExportedTable* out) {
  out->table = desc.name;
  out->path = path;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(staged.Stage(path), std::fclose);
  if (file == nullptr) return WriteFault(path, errno);
  if (Status st = WriteTable(db, desc, file.get(), path, &out->rows); !st.ok()) return st;
  // The order matters: fflush hands the stream's buffer to the system, and only then can fsync
  // push it to the disk. Both come before any rename, so no final name is given to data still
  // waiting in memory.
  if (std::fflush(file.get()) != 0 || fsync(fileno(file.get())) != 0)
    return WriteFault(path, errno);
  // Without release() the deleter would close the stream a second time. Closing here also lets a
  // late write error be reported.
  if (std::fclose(file.release()) != 0) return WriteFault(path, errno);
  return Status::Ok();
}

}  // namespace

const char kExportDescription[] =
    N_("Writes every payroll table into the folder DIR (made when missing) as a CSV file that "
       "import reads back: emp.csv, hsl.csv, ..., comma-separated, a header line, rows sorted, "
       "dates YYYY-MM-DD, numbers in full, texts quoted when they are empty or hold a comma, a "
       "semicolon, a quote or a line break. A value unfit for its column (a text in a number "
       "column) is refused and its row named. The files are written under temporary names and "
       "put in place only when all are whole; a symbolic link at a file's name is refused.");

std::string PlainNumber(double v) {
  // Fixed notation without a precision gives the shortest digits that read back the same: 1e-7
  // becomes "0.0000001". The largest double needs 309 digits and 5e-324 needs 326 characters, so
  // 400 are enough.
  char buf[400];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  if (ec != std::errc()) return std::to_string(v);
  return std::string(buf, p);
}

Status ExportTables(Engine& db, const std::string& dir, std::vector<ExportedTable>* written) {
  written->clear();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // A folder that exists already is no error, so `ec` is tested and not the call's result.
  if (ec) {
    return Status::Error(Status::Code::kIOError,
                         Format(Tr("cannot make %s: %s"), dir, ec.message()));
  }
  size_t count = 0;
  const TableDesc* const* all = AllTables(&count);
  std::vector<std::string> paths;
  // All paths are checked before the first table is read, so a link at the last name stops the
  // export with nothing staged.
  for (size_t t = 0; t < count; ++t) {
    std::string path = (std::filesystem::path(dir) / (LowerName(all[t]->name) + ".csv")).string();
    if (Status st = RefuseLink(path); !st.ok()) return st;
    paths.push_back(std::move(path));
  }
  // Outlives the loop, so an early return also deletes the files of tables already finished.
  StagedFiles staged;
  std::vector<ExportedTable> tables;
  for (size_t t = 0; t < count; ++t) {
    ExportedTable table;
    if (Status st = ExportTable(db, *all[t], paths[t], staged, &table); !st.ok()) return st;
    tables.push_back(std::move(table));
  }
  if (Status st = staged.Publish(); !st.ok()) return st;
  *written = std::move(tables);
  return Status::Ok();
}

int ExportCommand(const Args& args) {
  ExportOptions options;
  if (Status st = ParseExport(args, &options); !st.ok()) return UsageError(st.message());
  const std::string& db_name = options.db;
  const std::string& dir = options.dir;

  std::string shown = ShownDatabase(db_name);
  Status st;
  std::unique_ptr<Engine> db = OpenEngine(db_name, /*create=*/false, &st, EngineCounters());
  if (db == nullptr) return ComplainNotOpened(st);
  if (Status schema = CheckPayrollSchema(*db, shown); !schema.ok()) {
    Complain(schema.message());
    return kExitUsage;
  }
  std::vector<ExportedTable> written;
  // One transaction: the files show the database at one moment.
  st = db->Begin();
  if (st.ok()) st = ExportTables(*db, dir, &written);
  // Runs after success too: the export only reads, so there is nothing to commit. `st` keeps the
  // export's own result.
  db->Rollback();
  if (!st.ok()) {
    // For example, the kData of UnfitCell ends in kExitUsage, while a busy database or a failed
    // rename ends in kExitStopped.
    if (st.IsBusy()) {
      ComplainHeld(st);
      return kExitStopped;
    }
    Complain(st.message());
    // A value unfit for its column is the database's content; anything else
    // stopped the export.
    return st.IsData() ? kExitUsage : kExitStopped;
  }
  int64_t total = 0;
  // Reached only once every file is in place, so each path printed is a finished file.
  for (const ExportedTable& t : written) {
    std::fputs(Format(Tr("%s: %s rows to %s\n"), t.table, std::to_string(t.rows), t.path).c_str(),
               stdout);
    total += t.rows;
  }
  std::fputs(Format(Tr("exported %s rows of %s tables from %s\n"), std::to_string(total),
                    std::to_string(written.size()), shown)
                 .c_str(),
             stdout);
  return kExitOk;
}

}  // namespace tavlo::app
