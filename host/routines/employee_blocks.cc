/*
 * Turns EMP's read-ahead blocks into lists of employee codes.
 */
#include "host/routines/employee_blocks.h"

#include <algorithm>

#include "host/tables/employee_rows.h"

namespace tavlo {

std::vector<std::string> EmployeesOfCurrentBlock(Host& h, std::string_view employee) {
  // An employee other than the current EMP row is read alone.
  if (employee != h.EMP.EMPLEADO.Trimmed()) return {std::string(employee)};
  std::vector<std::string> out = CodesOfBlock(h.emp);
  // The caller looks this employee up among the codes read, so it must be listed.
  if (std::find(out.begin(), out.end(), employee) == out.end()) {
    out.insert(out.begin(), std::string(employee));
  }
  return out;
}

std::vector<std::string> EmployeesOfNextBlock(Host& h) { return CodesOfNextBlock(h.emp); }

uint64_t CurrentEmployeeBlock(const Host& h) { return h.emp.read_ahead_block(); }

}  // namespace tavlo
