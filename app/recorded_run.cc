/*
 * Opens a payroll database, finds a recorded run in it, and turns the result into labels, JSON,
 * text tables, CSV records and files. OpenPayroll() hands over an engine, which FindRecordedRun()
 * lends to the thread's Host just long enough to build the key and copy its texts. RunLabel() and
 * RunJson() then work from that copy alone, with no Host or database. The table and CSV helpers
 * only build strings; WriteWholeFile() is the step that puts one on disk, using RefuseLink(),
 * MakeBeside() and WriteFault().
 */
#include "app/recorded_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/commands.h"
#include "app/csv.h"
#include "app/engine_counters.h"
#include "app/json_summary.h"
#include "app/schema_check.h"
#include "app/tr.h"
#include "tavlo/host.h"
#include "tavlo/routines.h"
#include "tavlo/shown_text.h"

namespace tavlo::app {
namespace {

std::string Trimmed(std::string_view s) { return std::string(TrimRight(s)); }

// The columns `s` takes on a terminal: its UTF-8 characters, not its bytes.
size_t Columns(const std::string& s) {
  size_t n = 0;
  // A UTF-8 continuation byte has the form 10xxxxxx, so the mask leaves 0x80 and it is not
  // counted: "ñ" is the bytes C3 B1 and counts as 1.
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

mode_t CurrentUmask() {
  // umask() tells the old mask only by setting a new one, so the mask goes to 0 and is put back at
  // once.
  mode_t m = umask(0);
  umask(m);
  return m;
}

}  // namespace

int OpenPayroll(const std::string& name, std::unique_ptr<Engine>* out) {
  std::error_code ec;
  // A PostgreSQL name is no file path, so only other names are looked up on disk. With `ec`, a
  // failed lookup counts as not found instead of throwing.
  if (!IsPostgresDatabase(name) && !std::filesystem::exists(name, ec)) {
    Complain(Format(Tr("database not found: %s"), name));
    return kExitUsage;
  }
  Status st;
  std::unique_ptr<Engine> db = OpenEngine(name, /*create=*/false, &st, EngineCounters());
  if (db == nullptr) return ComplainNotOpened(st);
  std::vector<std::string> missing = MissingSchema(*db);
  for (const std::string& m : missing) Complain(Format(Tr("the database has %s"), m));
  if (!missing.empty()) return kExitUsage;
  *out = std::move(db);
  return kExitOk;
}

int FindRecordedRun(const RunOptions& o, Engine& db, RecordedRun* out) {
  Host& h = ThisHost();
  h.Attach(&db);
  ResetRoutineCaches();
  Status st = PositionRecords(o, h);
  // The run's key needs no company: a VSY that cannot be read is left aside.
  if (st.ok()) {
    (void)SetGlobals(o, h);
    // The texts are copied while the Host still stands on the records.
    out->key = NoveltyKey(h);
    out->concept_code = Trimmed(h.CPT.CODIGO.View());
    out->type = Trimmed(h.GLO.TIPO_NOM.View());
    out->class_nom = Trimmed(h.GLO.CLASE_NOM.View());
    out->year = Trimmed(h.GLO.ANO.View());
    out->month = Trimmed(h.GLO.MES.View());
    out->period = Trimmed(h.CPR.CODIGO.View());
    out->prd = Trimmed(h.GLO.PRD.View());
    out->run_number = Trimmed(h.GLO.ENVIO.View());
  }
  // Detached before the status is looked at, so the error return too leaves the Host without a
  // pointer to the caller's engine.
  h.Attach(nullptr);
  if (!st.ok()) {
    Complain(st.message());
    return kExitUsage;
  }
  st = CountNovelties(db, out->key, &out->novelties);
  if (!st.ok()) {
    Complain(Format(Tr("cannot read NVN: %s"), st.message()));
    return kExitUsage;
  }
  // *out is already filled here, so RunLabel() can name the run that was looked for.
  if (out->novelties == 0) {
    Complain(Format(Tr("the run is not recorded: NVN holds no novelty of %s"), RunLabel(*out)));
    return kExitNotRecorded;
  }
  return kExitOk;
}

std::string RunLabel(const RecordedRun& r) {
  return Format(Tr("concept %s, period %s (%s-%s, period %s), type %s, class %s, run number %s"),
                r.concept_code, r.period, r.year, r.month, r.prd, r.type, r.class_nom,
                r.run_number);
}

std::string RunJson(const RecordedRun& r) {
  auto member = [](const char* name, const std::string& value) {
    return JsonString(name) + ": " + JsonString(value);
  };
  return "{" + member("concept", r.concept_code) + ", " + member("type", r.type) + ", " +
         member("class", r.class_nom) + ", " + member("year", r.year) + ", " +
         member("month", r.month) + ", " + member("period", r.period) + ", " +
         member("prd", r.prd) + ", " + member("run_number", r.run_number) + "}";
}

std::string ShownCode(const std::string& code) {
  return code.empty() ? Tr("(no code)") : ShownText(code, kShownWhole);
}

std::string TextTable(const std::vector<std::vector<std::string>>& rows,
                      const std::vector<bool>& right) {
  std::vector<size_t> widths;
  for (const auto& row : rows) {
    // Rows may differ in length: a longer one adds columns, a shorter one leaves the rest alone.
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], Columns(row[c]));
  }
  std::string out;
  for (const auto& row : rows) {
    std::string line;
    for (size_t c = 0; c < row.size(); ++c) {
      // The subtraction cannot wrap below zero, since widths[c] is the largest count over these
      // same rows.
      std::string pad(widths[c] - Columns(row[c]), ' ');
      if (c > 0) line += "  ";
      // A column past the end of `right` is left-aligned.
      line += c < right.size() && right[c] ? pad + row[c] : row[c] + pad;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  return out;
}

std::vector<std::string> Headings(const char* message) {
  std::vector<std::string> out;
  std::string_view s = Tr(message);
  while (true) {
    size_t bar = s.find('|');
    // At the last heading `bar` is npos and substr() takes all that remains, so it is added before
    // the loop ends. An empty message gives one empty heading.
    out.emplace_back(s.substr(0, bar));
    if (bar == std::string_view::npos) break;
    s.remove_prefix(bar + 1);
  }
  return out;
}

std::string CsvRecord(const std::vector<std::string>& fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    // The comma depends on position, not content: "a", "" and "b" give a,,b.
    if (i > 0) out.push_back(',');
    // An empty text stays an empty field: no value, as a ledger reads it.
    if (!fields[i].empty()) csv::AppendField(&out, fields[i]);
  }
  return out + "\r\n";
}

Status WriteFault(const std::string& path, int error) {
  return Status::Error(Status::Code::kIOError,
                       Format(Tr("cannot write %s: %s"), path, std::strerror(error)));
}

Status RefuseLink(const std::string& path) {
  struct stat info;
  // lstat() looks at the link itself, where stat() would follow it. When it fails, as for a file
  // not there yet, the answer is Ok.
  if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    return Status::Error(Status::Code::kIOError,
                         Format(Tr("cannot write %s: it is a symbolic link"), path));
  }
  return Status::Ok();
}

int MakeBeside(const std::string& path, std::string* temporary) {
  std::filesystem::path p(path);
  *temporary = (p.parent_path() / ("." + p.filename().string() + ".XXXXXX")).string();
  // mkstemp() overwrites the XXXXXX in place, so *temporary ends up holding the real name.
  int fd = mkstemp(temporary->data());
  // mkstemp() creates the file with mode 0600; a umask of 022 gives 0644 here, and 077 keeps 0600.
  if (fd >= 0) fchmod(fd, 0644 & ~CurrentUmask());
  return fd;
}

Status WriteWholeFile(const std::string& path, const std::string& content) {
  if (Status st = RefuseLink(path); !st.ok()) return st;
  std::string temporary;
  int fd = MakeBeside(path, &temporary);
  if (fd < 0) return WriteFault(path, errno);
  size_t done = 0;
  int error = 0;
  // write() may take only part of the content, so `done` moves on by what it took; after EINTR
  // nothing has moved and the same bytes are tried again.
  while (done < content.size() && error == 0) {
    ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno != EINTR) error = errno;
    if (n > 0) done += static_cast<size_t>(n);
  }
  // The data is flushed before the rename, so `path` never names content that failed to reach the
  // disk.
  if (error == 0 && fsync(fd) != 0) error = errno;
  // Closed even after an error, to free the descriptor; the first error is the one kept.
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(temporary.c_str());
    return WriteFault(path, error);
  }
  return Status::Ok();
}

}  // namespace tavlo::app
