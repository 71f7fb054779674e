#include "host/routines/employee_blocks.h"

#include <algorithm>
#include <unordered_set>

namespace tavlo {
namespace {

// The codes trimmed, each once, in their order.
std::vector<std::string> Distinct(std::vector<std::string> codes) {
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  for (std::string& code : codes) {
    code.resize(TrimRight(code).size());
    if (seen.insert(code).second) out.push_back(std::move(code));
  }
  return out;
}

}  // namespace

std::vector<std::string> EmployeesOfCurrentBlock(Host& h, std::string_view employee) {
  if (employee != h.EMP.EMPLEADO.Trimmed()) return {std::string(employee)};
  std::vector<std::string> out = Distinct(h.emp.TextsOfBlock("EMPLEADO"));
  if (std::find(out.begin(), out.end(), employee) == out.end()) {
    out.insert(out.begin(), std::string(employee));
  }
  return out;
}

std::vector<std::string> EmployeesOfNextBlock(Host& h) {
  return Distinct(h.emp.TextsOfNextBlock("EMPLEADO"));
}

uint64_t CurrentEmployeeBlock(const Host& h) { return h.emp.read_ahead_block(); }

}  // namespace tavlo
