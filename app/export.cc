#include "app/export.h"

#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "app/commands.h"
#include "app/csv.h"
#include "app/host_messages.h"
#include "app/options.h"
#include "app/schema_check.h"
#include "app/suggest.h"
#include "app/tr.h"
#include "tavlo/ascii.h"
#include "tavlo/engine.h"
#include "tavlo/records.h"

namespace tavlo::app {
namespace {

std::string LowerName(std::string_view name) {
  std::string s(name);
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

Status ExportTable(Engine& db, const TableDesc& desc, const std::string& dir, ExportedTable* out) {
  out->table = desc.name;
  out->path = (std::filesystem::path(dir) / (LowerName(desc.name) + ".csv")).string();
  std::string sql = "SELECT ";
  std::string text;
  for (size_t i = 0; i < desc.field_count; ++i) {
    sql += (i == 0 ? "" : ", ") + std::string(desc.fields[i].column);
    if (i > 0) text.push_back(',');
    text += desc.fields[i].column;
  }
  text.push_back('\n');
  sql += std::string(" FROM ") + desc.name + " ORDER BY ";
  for (size_t i = 0; i < desc.field_count; ++i) sql += (i == 0 ? "" : ", ") + std::to_string(i + 1);

  std::unique_ptr<ResultSet> rows;
  Status st = db.Query(sql, {}, &rows);
  if (!st.ok()) {
    return Status::Error(st.code(), Format(Tr("cannot read %s: %s"), desc.name, st.message()),
                         st.number());
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(out->path.c_str(), "wb"),
                                                       std::fclose);
  auto write_fault = [&]() {
    return Status::Error(Status::Code::kIOError,
                         Format(Tr("cannot write %s: %s"), out->path, std::strerror(errno)));
  };
  if (file == nullptr) return write_fault();
  constexpr size_t kFlushAt = 1 << 16;
  while (rows->Next()) {
    for (size_t i = 0; i < desc.field_count; ++i) {
      if (i > 0) text.push_back(',');
      const FieldDesc& f = desc.fields[i];
      int c = static_cast<int>(i);
      if (rows->IsNull(c)) continue;  // a missing date: an unquoted empty field
      switch (f.kind) {
        case FieldKind::kText:
        case FieldKind::kFixed:
          csv::AppendField(&text, rows->TextView(c));
          break;
        case FieldKind::kReal:
          text += PlainNumber(rows->Real(c));
          break;
        case FieldKind::kLong:
        case FieldKind::kInt64:
          text += std::to_string(rows->Integer(c));
          break;
        case FieldKind::kDate:
          text += rows->TextView(c);
          break;
      }
    }
    text.push_back('\n');
    ++out->rows;
    if (text.size() >= kFlushAt) {
      if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size()) return write_fault();
      text.clear();
    }
  }
  if (!rows->status().ok()) {
    const Status& rs = rows->status();
    return Status::Error(rs.code(), Format(Tr("cannot read %s: %s"), desc.name, rs.message()),
                         rs.number());
  }
  if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size()) return write_fault();
  if (std::fclose(file.release()) != 0) return write_fault();
  return Status::Ok();
}

}  // namespace

const char kExportDescription[] =
    N_("Writes every payroll table into the folder DIR (made when missing) as a CSV file that "
       "import reads back: emp.csv, hsl.csv, ..., comma-separated, a header line, rows sorted, "
       "dates YYYY-MM-DD, numbers in full, texts quoted when they are empty or hold a comma, a "
       "semicolon, a quote or a line break.");

std::vector<OptionHelp> ExportOptionHelp() {
  return {{"--db", "DB", Tr("The database to write out: an SQLite file or a postgresql:// URL."),
           "", true}};
}

std::string PlainNumber(double v) {
  char buf[400];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  if (ec != std::errc()) return std::to_string(v);
  return std::string(buf, p);
}

Status ExportTables(Engine& db, const std::string& dir, std::vector<ExportedTable>* written) {
  written->clear();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    return Status::Error(Status::Code::kIOError,
                         Format(Tr("cannot make %s: %s"), dir, ec.message()));
  }
  size_t count = 0;
  const TableDesc* const* all = AllTables(&count);
  for (size_t t = 0; t < count; ++t) {
    ExportedTable table;
    if (Status st = ExportTable(db, *all[t], dir, &table); !st.ok()) return st;
    written->push_back(std::move(table));
  }
  return Status::Ok();
}

int ExportCommand(const Args& args) {
  std::string db_name, dir;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--db") {
      if (i + 1 == args.size()) return UsageError(Format(Tr("%s needs a value"), "--db"));
      db_name = args[++i];
    } else if (a.starts_with("--db=")) {
      db_name = a.substr(5);
    } else if (a.starts_with("--")) {
      return UsageError(UnknownOption(a, Nearest(a, {"--db"})));
    } else if (dir.empty()) {
      dir = a;
    } else {
      return UsageError(Format(Tr("unexpected argument %s"), a));
    }
  }
  if (db_name.empty()) return UsageError(Format(Tr("%s needs %s"), "export", "--db"));
  if (dir.empty()) return UsageError(Tr("export needs the folder to write the files to"));

  std::string shown = ShownDatabase(db_name);
  Status st;
  std::unique_ptr<Engine> db = OpenEngine(db_name, /*create=*/false, &st);
  if (db == nullptr) {
    Complain(HostMessage(st.message()));
    return kExitUsage;
  }
  if (Status schema = CheckPayrollSchema(*db, shown); !schema.ok()) {
    Complain(schema.message());
    return kExitUsage;
  }
  std::vector<ExportedTable> written;
  // One transaction: the files show the database at one moment.
  st = db->Begin();
  if (st.ok()) st = ExportTables(*db, dir, &written);
  db->Rollback();
  if (!st.ok()) {
    Complain(st.message());
    return kExitStopped;
  }
  int64_t total = 0;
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
