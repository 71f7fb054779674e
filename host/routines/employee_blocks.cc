#include "host/routines/employee_blocks.h"

#include <unordered_set>

namespace tavlo {

std::vector<std::string> EmployeesOfCurrentBlock(Host& h, std::string_view employee) {
  std::vector<std::string> out{std::string(employee)};
  if (employee != h.EMP.EMPLEADO.Trimmed()) return out;
  std::unordered_set<std::string_view> seen{employee};
  std::vector<std::string> ahead = h.emp.TextsAhead("EMPLEADO");
  for (std::string& code : ahead) {
    code.resize(TrimRight(code).size());
    if (seen.insert(code).second) out.push_back(code);
  }
  return out;
}

uint64_t CurrentEmployeeBlock(const Host& h) { return h.emp.read_ahead_block(); }

}  // namespace tavlo
