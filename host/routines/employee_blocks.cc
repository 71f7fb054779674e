#include <unordered_set>

#include "host/routines/routine_caches.h"

namespace tavlo {

SalaryBlock& ThreadSalaryBlock() { return ThisHost().Slot<SalaryBlock>(); }

std::vector<std::string> BlockEmployees(Host& h, std::string_view employee) {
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

}  // namespace tavlo
