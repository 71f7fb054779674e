#include <memory>
#include <vector>

#include "host/db/sql_literals.h"
#include "host/routines/employee_blocks.h"
#include "host/routines/salary_block.h"
#include "tavlo/ascii.h"
#include "tavlo/calendar.h"
#include "tavlo/host.h"
#include "tavlo/routines.h"

namespace tavlo {
namespace {

// Reads into `block` the latest salary on or before `end` (any, when `end` is
// 0) of each of `codes`; false on an engine error (nothing is then held).
bool ReadSalaries(Host& h, const std::vector<std::string>& codes, Long end, SalaryBlock* block) {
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
  if (!h.engine()->Query(sql, params, &rows).ok()) {
    block->by_employee.clear();
    return false;
  }
  int employee = -1;
  for (int i = 0; i < rows->ColumnCount(); ++i) {
    if (AsciiUpper(rows->ColumnName(i)) == "EMPLEADO") employee = i;
  }
  while (employee >= 0 && rows->Next()) {
    auto it = block->by_employee.find(std::string(rows->TextView(employee)));
    if (it == block->by_employee.end()) continue;
    HeldSalary& held = it->second;
    h.hsl.Clear();
    h.hsl.Load(*rows, &held.unfit);
    held.record = h.HSL;
    held.found = true;
  }
  h.hsl.Clear();
  if (!rows->status().ok()) {
    block->by_employee.clear();
    return false;
  }
  block->attachment = h.attachment();
  return true;
}

}  // namespace

Byte O_CNSHSL() {
  Host& h = ThisHost();
  h.hsl.Clear();
  if (h.engine() == nullptr) return 1;
  std::string employee(h.EMP.EMPLEADO.Trimmed());
  Long end = h.GLO.F_FINAL.IsZero() ? 0 : DayNumberOf(h.GLO.F_FINAL);
  SalaryBlock& block = SalaryBlockOf(h);
  bool held = block.attachment == h.attachment() && block.emp_block == CurrentEmployeeBlock(h) &&
              block.end == end && block.by_employee.count(employee) > 0;
  if (!held) {
    std::vector<std::string> codes = EmployeesOfCurrentBlock(h, employee);
    if (!ReadSalaries(h, codes, end, &block)) return 1;
    // A block of one is read again at every call: the history may change.
    block.emp_block = CurrentEmployeeBlock(h);
    if (codes.size() == 1) block.attachment = 0;
  }
  const HeldSalary& salary = block.by_employee[employee];
  if (!salary.found) return 1;
  h.HSL = salary.record;
  if (!salary.unfit.empty() && h.run.fault.empty()) h.run.fault = salary.unfit;
  return 0;
}

}  // namespace tavlo
