#include "app/trace_command.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/commands.h"
#include "app/engine_counters.h"
#include "app/host_messages.h"
#include "app/options.h"
#include "app/tr.h"
#include "tavlo/ascii.h"
#include "tavlo/engine.h"
#include "tavlo/shown_text.h"
#include "tavlo/types.h"

namespace tavlo::app {
namespace {

// The first line of a run traced for every employee.
constexpr std::string_view kRunOpens = "FILTRADO DEL EMP ";
// The first line of an employee's trace, with a salary and without.
constexpr std::string_view kWithSalary = "SALARIO DIA ACTAL ";
constexpr std::string_view kWithoutSalary = "Empleado ";

// Both the code asked for and the code found in a line pass through here, so the two compare equal
// whatever their case or trailing blanks.
std::string Key(std::string_view code) { return AsciiUpper(TrimRight(code)); }

// The words that follow an employee's code in the lines that carry it: the
// dates of its spell and of its pay, or the note that it has no salary. A
// code may hold blanks ("E 01"), so it runs up to them, not to a blank.
constexpr std::string_view kAfterCode[] = {" F_INI$ ", " SIN SALARIO DEFINIDO"};

// The code after the first "EMPLEADO " of `line`, any letter case, up to the
// words that follow it (or the end of the line); "" when the line carries
// none.
std::string CodeIn(std::string_view line) {
  std::string upper = AsciiUpper(line);
  size_t at = upper.find("EMPLEADO ");
  if (at == std::string::npos) return "";
  at += 9;
  size_t end = upper.size();
  for (std::string_view after : kAfterCode) end = std::min(end, upper.find(after, at));
  return Key(line.substr(at, end - at));
}

}  // namespace

std::vector<std::string> EmployeeLines(const std::vector<std::string>& lines,
                                       const std::string& employee) {
  const std::string wanted = Key(employee);
  std::vector<std::string> out;
  size_t i = 0;
  while (i < lines.size()) {
    if (!lines[i].starts_with(kWithSalary) && !lines[i].starts_with(kWithoutSalary)) {
      ++i;
      continue;
    }
    // The block is lines i to end - 1; starting at i + 1 steps over its own opening line, so the
    // outer loop moves on each time.
    size_t end = i + 1;
    while (end < lines.size() && !lines[end].starts_with(kWithSalary) &&
           !lines[end].starts_with(kWithoutSalary)) {
      ++end;
    }
    std::string code;
    // The search stops at the first code found, so a later line naming another employee does not
    // change whose block it is.
    for (size_t k = i; k < end && code.empty(); ++k) code = CodeIn(lines[k]);
    if (code == wanted) out.insert(out.end(), lines.begin() + i, lines.begin() + end);
    i = end;
  }
  return out;
}

Status TraceLines(Engine& db, const std::string& employee, std::vector<std::string>* lines) {
  lines->clear();
  std::unique_ptr<ResultSet> rows;
  Status st = db.Query("SELECT LINEA FROM RRU ORDER BY ID", {}, &rows);
  if (!st.ok()) return st;
  Found row;
  while ((row = rows->Next())) {
    std::string line = rows->IsNull(0) ? "" : std::string(TrimRight(rows->Text(0)));
    if (line.starts_with(kRunOpens)) lines->clear();
    lines->push_back(std::move(line));
  }
  if (!row.status.ok()) return row.status;
  if (!employee.empty()) *lines = EmployeeLines(*lines, employee);
  return Status::Ok();
}

int TraceCommand(const Args& args) {
  TraceOptions o;
  if (Status st = ParseTrace(args, &o); !st.ok()) return UsageError(st.message());
  std::error_code ec;
  if (!IsPostgresDatabase(o.db) && !std::filesystem::exists(o.db, ec)) {
    Complain(Format(Tr("database not found: %s"), o.db));
    return kExitUsage;
  }
  Status st;
  std::unique_ptr<Engine> db = OpenEngine(o.db, /*create=*/false, &st, EngineCounters());
  if (db == nullptr) {
    Complain(HostMessage(st.message()));
    return st.IsBusy() ? kExitStopped : kExitUsage;
  }
  std::vector<std::string> lines;
  st = TraceLines(*db, o.employee, &lines);
  if (!st.ok()) {
    Complain(Format(Tr("cannot read RRU: %s"), st.message()));
    return kExitUsage;
  }
  // The lines hold values of the data: their controls show escaped.
  for (const std::string& line : lines) {
    std::printf("%s\n", ShownText(line, kShownWhole).c_str());
  }
  std::fflush(stdout);
  return kExitOk;
}

}  // namespace tavlo::app
