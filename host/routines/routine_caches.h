// The caches of the payroll routines, kept in the Host, filled by the
// loaders (O_CARGARCVR, O_CARGARCAD) and dropped by ResetRoutineCaches().
//
// Thread safety: one per Host, so one per thread.
// Failure contract: none; a cache filled under another attachment of the
// host is not used.
#ifndef TAVLO_HOST_ROUTINES_ROUTINE_CACHES_H_
#define TAVLO_HOST_ROUTINES_ROUTINE_CACHES_H_

#include <string>
#include <unordered_map>
#include <vector>

#include "host/db/sql_literals.h"
#include "tavlo/engine.h"
#include "tavlo/host.h"
#include "tavlo/records.h"
#include "tavlo/types.h"

namespace tavlo {

struct ConceptVariable {
  bool has_general = false;
  std::string general;
  std::unordered_map<std::string, std::string> by_employee;
};

struct VariableCache {
  uint64_t attachment = 0;  // Host::attachment() when loaded; 0: not loaded
  std::string concept_code;
  // Keyed by the upper-case variable name.
  std::unordered_map<std::string, ConceptVariable> variables;
};

// One recorded amount of the employee whose amounts are held, in a grouping
// (an amount whose concept is in several groupings is held once for each).
struct GroupedAmount {
  int grouping;  // index into GroupingCache::grouping_ids' values
  Long day;
  double value;
  double hours;
};

// The amounts of one employee, read with those of a block of employees.
struct EmployeeAmounts {
  std::vector<GroupedAmount> amounts;
  std::string unfit;  // an ACU.FECHA that is not a date, noted when held
};

struct GroupingCache {
  uint64_t attachment = 0;  // Host::attachment() when loaded; 0: not loaded
  // Grouping name (trimmed) to its index; concept (as stored) to the
  // indexes of the groupings that list it, once for each AGR row.
  std::unordered_map<std::string, int> grouping_ids;
  std::unordered_map<std::string, std::vector<int>> concept_groupings;
  std::unordered_map<std::string, double> factors;
  // The amounts of a block of employees, read at the first O_SALPRO for one
  // of them; `held` is the one whose amounts O_SALPRO sums.
  std::unordered_map<std::string, EmployeeAmounts> block;
  const EmployeeAmounts* held = nullptr;
  std::string held_employee;
};

// The salary row O_CNSHSL positions HSL on, as HSL's buffer held it after
// loading the row.
struct HeldSalary {
  bool found = false;
  HslRecord record;
  std::string unfit;  // what loading the row noted
};

// The salaries of a block of employees, read at once for the first employee
// of a block of EMP rows read ahead; it serves O_CNSHSL for that block and
// end date only.
struct SalaryBlock {
  uint64_t attachment = 0;  // Host::attachment() when read; 0: nothing held
  uint64_t batch = 0;       // Table::read_ahead_block() of EMP when read
  Long end = 0;             // the end date it was read for
  std::unordered_map<std::string, HeldSalary> by_employee;
};

// The host's caches.
VariableCache& ThreadVariableCache();
GroupingCache& ThreadGroupingCache();
SalaryBlock& ThreadSalaryBlock();

// The employees whose rows are read together with `employee`'s: the employee
// itself and, when it is the current EMP row, the employees EMP has read
// ahead of it (trimmed, each once).
std::vector<std::string> BlockEmployees(Host& h, std::string_view employee);

}  // namespace tavlo

#endif  // TAVLO_HOST_ROUTINES_ROUTINE_CACHES_H_
