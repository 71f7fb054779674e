#include "app/run_setup.h"

#include <poll.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "app/tr.h"
#include "tavlo/interrupt.h"
#include "tavlo/records.h"

namespace tavlo::app {
namespace {

// A kind of code the run names: a concept, a period, a payroll type; with
// the messages that name it, whole, for the translations.
struct CodeKind {
  const char* table;     // "CPR"
  const char* column;    // "CODIGO"
  const char* unknown;   // "unknown period %s"
  const char* too_wide;  // the code %s is wider than %s characters
  const char* held;      // "; CPR holds periods %s"
  const char* none;      // "; CPR holds no periods"
};

// N_() leaves the texts constant, so they can stand in a constexpr table; Tr() translates them
// when a message is built.
constexpr CodeKind kConcept = {
    "CPT",
    "CODIGO",
    N_("unknown concept %s"),
    N_("unknown concept %s: a concept is a code of CPT, at most %s characters"),
    N_("; CPT holds concepts %s"),
    N_("; CPT holds no concepts"),
};
constexpr CodeKind kPeriod = {
    "CPR",
    "CODIGO",
    N_("unknown period %s"),
    N_("unknown period %s: a period is a code of CPR, at most %s characters"),
    N_("; CPR holds periods %s"),
    N_("; CPR holds no periods"),
};
constexpr CodeKind kType = {
    "TNM",
    "TIPO_NOM",
    N_("unknown payroll type %s"),
    N_("unknown payroll type %s: a payroll type is a code of TNM, at most %s characters"),
    N_("; TNM holds payroll types %s"),
    N_("; TNM holds no payroll types"),
};

std::string Trimmed(std::string_view s) { return std::string(TrimRight(s)); }

// "; CPR holds periods 12, 24", or "" when the table cannot be read.
std::string CodesHeld(Engine& db, const CodeKind& kind) {
  // Table and column names cannot be bound as parameters, so they are joined into the text; they
  // come from the constants above, not from the options.
  std::string sql =
      std::string("SELECT ") + kind.column + " FROM " + kind.table + " ORDER BY " + kind.column;
  std::string listed;
  int64_t count = 0;
  // The list only adds to an error already being reported, so a failure here is dropped and does
  // not hide that error.
  if (!ListCodes(db, sql, {}, &listed, &count).ok()) return "";
  if (count == 0) return Tr(kind.none);
  return Format(Tr(kind.held), listed);
}

// Puts `code` into the key field of `table` and fetches its row. Not found,
// naming the codes there are, when there is none, or when `code` is too wide
// to be one.
template <class Field>
Status FetchCode(Table& table, Field& key, const CodeKind& kind, const std::string& code,
                 Engine& db) {
  constexpr size_t kWidth = Field::kSize - 1;
  if (Utf8Length(code) > kWidth) {
    return Status::Error(
        Status::Code::kNotFound,
        Format(Tr(kind.too_wide), code, std::to_string(kWidth)) + CodesHeld(db, kind));
  }
  table.Clear();
  key.Set(code);
  Found row = table.Fetch();
  if (row) return Status::Ok();
  const Status& st = row.status;
  if (!st.ok()) {
    return Status::Error(
        st.code(), Format(Tr("cannot read %s: %s"), table.desc().name, st.message()), st.number());
  }
  return Status::Error(Status::Code::kNotFound,
                       Format(Tr(kind.unknown), code) + CodesHeld(db, kind));
}

// The company's name, VSY.EMPRESA of its first row; empty without one.
Status ReadCompany(Engine& db, std::string* company) {
  company->clear();
  std::unique_ptr<ResultSet> rows;
  Status st = db.Query("SELECT EMPRESA FROM VSY", {}, &rows);
  if (!st.ok()) return st;
  Found row = rows->Next();
  if (row && !rows->IsNull(0)) *company = rows->Text(0);
  return row.status;
}

}  // namespace

Status ListCodes(Engine& db, const std::string& sql, const std::vector<Value>& params,
                 std::string* listed, int64_t* count) {
  constexpr int64_t kListed = 10;
  listed->clear();
  *count = 0;
  std::unique_ptr<ResultSet> rows;
  Status st = db.Query(sql, params, &rows);
  if (!st.ok()) return st;
  Found row;
  while ((row = rows->Next())) {
    if (++*count > kListed) continue;
    if (*count > 1) *listed += ", ";
    *listed += rows->IsNull(0) ? "(null)" : Trimmed(rows->Text(0));
  }
  if (!row.status.ok()) return row.status;
  if (*count > kListed) *listed += Format(Tr(" and %s more"), std::to_string(*count - kListed));
  return Status::Ok();
}

Status PositionRecords(const RunOptions& o, Host& h) {
  Engine& db = *h.engine();
  h.run.fault.Clear();
  Status st = FetchCode(h.cpt, h.CPT.CODIGO, kConcept, o.concept_code, db);
  if (!st.ok()) return st;
  st = FetchCode(h.cpr, h.CPR.CODIGO, kPeriod, o.period, db);
  if (!st.ok()) return st;
  std::string type = o.type.empty() ? Trimmed(h.CPR.TIPO_NOM.View()) : o.type;
  return FetchCode(h.tnm, h.TNM.TIPO_NOM, kType, type, db);
}

std::string LoginName() {
  std::string name;
  char buf[256];
  if (getlogin_r(buf, sizeof buf) == 0) {
    name = buf;
  } else if (const passwd* pw = getpwuid(geteuid()); pw != nullptr && pw->pw_name != nullptr) {
    name = pw->pw_name;
  } else if (const char* user = std::getenv("USER"); user != nullptr) {
    name = user;
  }
  return name.substr(0, Utf8CharCut(name, 20, name.size()));
}

Status SetGlobals(const RunOptions& o, Host& h) {
  Glo& g = h.GLO;
  g.ANO.Set(Trimmed(h.CPR.ANO.View()));
  g.MES.Set(Trimmed(h.CPR.MES.View()));
  g.PRD.Set(Trimmed(h.CPR.PRD.View()));
  g.TIPO_NOM.Set(Trimmed(h.TNM.TIPO_NOM.View()));
  g.CLASE_NOM.Set(o.class_nom);
  g.ENVIO.Set(o.run_number);
  g.USUARIO.Set(o.user.empty() ? LoginName() : o.user);
  std::string company = o.company;
  if (!o.has_company) {
    if (Status st = ReadCompany(*h.engine(), &company); !st.ok()) {
      return Status::Error(st.code(), Format(Tr("cannot read %s: %s"), "VSY", st.message()),
                           st.number());
    }
    company = Trimmed(company);
  }
  g.EMPRESA.Set(company);
  return Status::Ok();
}

// The environment wins over the CUPS files, and the user's file over the system's. A variable set
// to nothing counts as unset, and "" means that no default was found.
std::string CurrentPrinter() {
  for (const char* var : {"PRINTER", "LPDEST"}) {
    if (const char* v = std::getenv(var); v != nullptr && *v != '\0') return v;
  }
  std::vector<std::string> files;
  if (const char* home = std::getenv("HOME"); home != nullptr) {
    files.push_back(std::string(home) + "/.cups/lpoptions");
  }
  files.push_back("/etc/cups/lpoptions");
  for (const std::string& file : files) {
    std::FILE* f = std::fopen(file.c_str(), "r");
    if (f == nullptr) continue;
    char line[512];
    std::string name;
    while (name.empty() && std::fgets(line, sizeof line, f) != nullptr) {
      std::string_view l = line;
      if (!l.starts_with("Default ")) continue;
      l.remove_prefix(8);
      // "Default laser/draft sides=one" gives "laser": the instance and the options are cut off.
      // Without a separator `end` is npos and the rest of the line is taken.
      size_t end = l.find_first_of(" /\t\r\n");
      name = std::string(l.substr(0, end));
    }
    std::fclose(f);
    if (!name.empty()) return name;
  }
  return "";
}

namespace {

// One line typed at `in` (without its end), false at the end of input or at
// a signal. A stream on a file descriptor is read from the descriptor itself,
// so that the wait for the person ends at a signal (interrupt.h); the
// question is its first reader.
bool ReadAnswer(std::FILE* in, std::string* line) {
  line->clear();
  const int fd = fileno(in);
  if (fd < 0) {
    char buf[256];
    if (std::fgets(buf, sizeof buf, in) == nullptr) return false;
    *line = buf;
    return true;
  }
  for (;;) {
    if (PollUnlessInterrupted(fd, POLLIN, -1) != 1) return false;
    char c;
    ssize_t got = read(fd, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return !line->empty();
    if (c == '\n') return true;
    if (line->size() < 4096) line->push_back(c);
  }
}

// The destination asked at a terminal; cancels the device dialog on an empty
// answer, the end of input or a signal (which then ends the run).
void AskDestination(std::FILE* in, std::FILE* out, DeviceRequest& device) {
  while (true) {
    std::fputs(Tr("Destination (Pantalla, Disco, Archivo, MetaFile; empty to cancel): "), out);
    std::fflush(out);
    std::string line;
    if (!ReadAnswer(in, &line)) {
      if (PendingInterrupt() != 0) std::fputs("\n", out);
      device.cancelled = true;
      return;
    }
    std::string answer = line;
    while (!answer.empty() &&
           (answer.back() == '\n' || answer.back() == '\r' || answer.back() == ' ')) {
      answer.pop_back();
    }
    if (answer.empty()) {
      device.cancelled = true;
      return;
    }
    std::string canonical = CanonicalDestination(answer);
    if (!canonical.empty()) {
      device.destination = canonical;
      return;
    }
    std::fputs(Format(Tr("unknown destination %s\n"), answer).c_str(), out);
  }
}

}  // namespace

void SetDevice(const RunOptions& o, bool interactive, std::FILE* in, std::FILE* out, Host& h) {
  h.device = o.device;
  h.device.interactive = interactive;
  h.device.cancelled = false;
  // The question comes before the suffix is added, because the answer may itself choose Disco. A
  // destination given as an option is not asked for, and an output name given as an option gets no
  // suffix.
  if (interactive && !o.has_destination) AskDestination(in, out, h.device);
  // The print file is a PDF; the default base keeps its name for the other
  // destinations' files.
  if (h.device.destination == "Disco" && !o.has_output) h.device.output += ".pdf";
}

std::string NothingPrintedNote(const Host& h) {
  const DeviceRequest& d = h.device;
  if (d.interactive || d.cancelled || d.print) return "";
  if (d.destination == "Pantalla") {
    return Tr(
        "destination Pantalla: no terminal, so no preview was shown; the report can be had with "
        "--destination Disco --print or explained with tavlo explain");
  }
  if (d.destination != "Disco") return "";
  return Format(
      Tr("destination Disco: nothing was printed; add --print to write the print file %s"),
      d.output);
}

std::string BlankPaddedMatch(std::string_view column, std::string_view value, size_t width,
                             std::vector<Value>* params) {
  std::string text = Trimmed(value);
  std::string condition(column);
  if (Utf8Length(text) >= width) {
    params->push_back(Value::TextValue(text));
    return condition + " = ?";
  }
  condition += " IN (";
  for (std::string padded = text; Utf8Length(padded) <= width; padded += ' ') {
    condition += padded.size() == text.size() ? "?" : ", ?";
    params->push_back(Value::TextValue(padded));
  }
  return condition + ")";
}

RunKey NoveltyKey(const Host& h) {
  // A key text matches with its trailing blanks ignored, as the procedure
  // compares codes: a novelty loaded from a fixed-width export ('01  ') is
  // of run '01'.
  const struct {
    const char* column;
    std::string_view value;
  } parts[] = {{"CONCEPTO", h.CPT.CODIGO.View()},
               {"TIPO_NOM", h.GLO.TIPO_NOM.View()},
               {"CLASE_NOM", h.GLO.CLASE_NOM.View()},
               {"ANO", h.GLO.ANO.View()},
               {"MES", h.GLO.MES.View()},
               {"PRD", h.GLO.PRD.View()},
               {"ENVIO", h.GLO.ENVIO.View()}};
  RunKey key;
  const TableDesc& nvn = DescOf<NvnRecord>();
  for (const auto& part : parts) {
    const FieldDesc* field = FindField(nvn, part.column);
    key.texts.push_back(Trimmed(part.value));
    key.where += key.where.empty() ? " WHERE " : " AND ";
    key.where += BlankPaddedMatch(part.column, part.value, field != nullptr ? TextWidth(*field) : 0,
                                  &key.params);
  }
  return key;
}

Status CountNovelties(Engine& db, const RunKey& key, int64_t* count) {
  *count = 0;
  std::unique_ptr<ResultSet> rows;
  Status st = db.Query("SELECT COUNT(*) FROM NVN" + key.where, key.params, &rows);
  if (!st.ok()) return st;
  if (Found row = rows->Next(); !row) {
    return row.status.ok() ? Status::Error("no count") : row.status;
  }
  *count = rows->Integer(0);
  return Status::Ok();
}

}  // namespace tavlo::app
