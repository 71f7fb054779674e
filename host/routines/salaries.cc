#include <memory>
#include <vector>

#include "host/db/held_rows.h"
#include "host/db/sql_literals.h"
#include "host/routines/employee_blocks.h"
#include "host/routines/salary_block.h"
#include "host/tables/employee_rows.h"
#include "tavlo/ascii.h"
#include "tavlo/calendar.h"
#include "tavlo/host.h"
#include "tavlo/routines.h"

namespace tavlo {
namespace {

// What an employee's salary history tells of the current salary.
enum class FromHistory { kFound, kNone, kUnknown };

// The row of `rows` with the latest F_AUMENTO on or before `end` (any, when
// `end` is empty), as ReadSalaries' statement picks it. The engine compares
// the dates in its own way; their texts tell the same only when each is a
// date "YYYY-MM-DD" and no two are one date: anything else is kUnknown.
FromHistory LatestRow(const HeldRows& rows, std::string_view end, size_t* row) {
  int date = -1;
  for (int i = 0; i < rows.ColumnCount(); ++i) {
    if (AsciiUpper(rows.ColumnName(i)) == "F_AUMENTO") date = i;
  }
  if (date < 0) return FromHistory::kUnknown;
  std::string_view latest;
  bool found = false;
  for (size_t r = 0; r < rows.rows(); ++r) {
    const Value& v = rows.Cell(r, date);
    if (v.kind != Value::Kind::kText || v.s.size() != 10 || !ParseIsoDate(v.s)) {
      return FromHistory::kUnknown;
    }
    if (!end.empty() && v.s > end) continue;
    if (found && v.s == latest) return FromHistory::kUnknown;
    if (!found || v.s > latest) {
      latest = v.s;
      *row = r;
      found = true;
    }
  }
  return found ? FromHistory::kFound : FromHistory::kNone;
}

// Positions HSL on `employee`'s current salary taken from the salary history
// that HSL holds for its block, loaded as ReadSalaries loads its row. A
// history block that could not be read is kUnknown, with *failure saying why.
FromHistory SalaryFromHistory(Host& h, const std::string& employee, Long end, Status* failure) {
  EmployeeRows* history = h.Slot<SalaryHistorySource>().rows;
  if (history == nullptr) return FromHistory::kUnknown;
  std::string bound = end > 0 ? IsoDate(end) : "";
  if (end > 0 && bound.size() != 10) return FromHistory::kUnknown;
  const HeldRows* rows = history->RowsOf(h.hsl, employee, failure);
  if (rows == nullptr) return FromHistory::kUnknown;
  size_t row = 0;
  FromHistory got = LatestRow(*rows, bound, &row);
  if (got != FromHistory::kFound) return got;
  HeldRows& at = SalaryBlockOf(h).at;
  at = *rows;
  for (size_t i = 0; i <= row; ++i) at.Next();
  std::string unfit;
  h.hsl.Clear();
  h.hsl.Load(at, &unfit);
  if (!unfit.empty()) h.run.fault.Note(Status::Error(Status::Code::kData, unfit));
  return FromHistory::kFound;
}

// Reads into `block` the latest salary on or before `end` (any, when `end` is
// 0) of each of `codes`; false on an engine error (nothing is then held).
// `unnoted`: a failure met in the statement's place, noted as its own.
bool ReadSalaries(Host& h, const std::vector<std::string>& codes, Long end, const Status& unnoted,
                  SalaryBlock* block) {
  block->attachment = 0;
  block->end = end;
  block->by_employee.clear();
  std::vector<Value> params;
  for (const std::string& code : codes) {
    params.push_back(Value::TextValue(code));
    block->by_employee[code];
  }
  std::string sql = "SELECT * FROM HSL AS S WHERE S.EMPLEADO IN (" + ParameterMarks(codes.size()) +
                    ") AND S.F_AUMENTO = (SELECT MAX(F_AUMENTO) FROM HSL WHERE EMPLEADO = "
                    "S.EMPLEADO";
  if (end > 0) {
    sql += " AND F_AUMENTO <= ?";
    params.push_back(Value::TextValue(IsoDate(end)));
  }
  sql += ")";
  std::unique_ptr<ResultSet> rows;
  Status status = h.engine()->Query(sql, params, &rows);
  if (!unnoted.ok()) {
    EmployeeRows* history = h.Slot<SalaryHistorySource>().rows;
    if (history != nullptr) history->NoteFailure(sql, unnoted);
  }
  if (!status.ok()) {
    block->by_employee.clear();
    return false;
  }
  int employee = -1;
  for (int i = 0; i < rows->ColumnCount(); ++i) {
    if (AsciiUpper(rows->ColumnName(i)) == "EMPLEADO") employee = i;
  }
  Found row;
  while (employee >= 0 && (row = rows->Next())) {
    auto it = block->by_employee.find(std::string(rows->TextView(employee)));
    if (it == block->by_employee.end()) continue;
    HeldSalary& held = it->second;
    h.hsl.Clear();
    h.hsl.Load(*rows, &held.unfit);
    held.record = h.HSL;
    held.found = true;
  }
  h.hsl.Clear();
  if (!row.status.ok()) {
    block->by_employee.clear();
    return false;
  }
  block->attachment = h.attachment();
  return true;
}

// Notes the current salary that HSL holds, when the employee is explained.
void NoteSalary(Host& h) {
  ExplainedEmployee* x = Explained(h);
  if (x == nullptr) return;
  x->has_salary = true;
  x->salary_date = DayNumberOf(h.HSL.F_AUMENTO);
  x->salary = h.HSL.SALARIO;
}

}  // namespace

Byte O_CNSHSL() {
  Host& h = ThisHost();
  h.hsl.Clear();
  if (h.engine() == nullptr) return 1;
  std::string employee(h.EMP.EMPLEADO.Trimmed());
  Long end = h.GLO.F_FINAL.IsZero() ? 0 : DayNumberOf(h.GLO.F_FINAL);
  Status failure;
  switch (SalaryFromHistory(h, employee, end, &failure)) {
    case FromHistory::kFound:
      NoteSalary(h);
      return 0;
    case FromHistory::kNone:
      return 1;
    case FromHistory::kUnknown:
      break;
  }
  SalaryBlock& block = SalaryBlockOf(h);
  // A failed history block is noted as this statement's failure: it runs.
  bool held = failure.ok() && block.attachment == h.attachment() &&
              block.emp_block == CurrentEmployeeBlock(h) && block.end == end &&
              block.by_employee.count(employee) > 0;
  if (!held) {
    std::vector<std::string> codes = EmployeesOfCurrentBlock(h, employee);
    if (!ReadSalaries(h, codes, end, failure, &block)) return 1;
    // A block of one is read again at every call: the history may change.
    block.emp_block = CurrentEmployeeBlock(h);
    if (codes.size() == 1) block.attachment = 0;
  }
  const HeldSalary& salary = block.by_employee[employee];
  if (!salary.found) return 1;
  h.HSL = salary.record;
  if (!salary.unfit.empty()) h.run.fault.Note(Status::Error(Status::Code::kData, salary.unfit));
  NoteSalary(h);
  return 0;
}

}  // namespace tavlo
