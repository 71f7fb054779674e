// The per-thread caches of the payroll routines, filled by the loaders
// (O_CARGARCVR, O_CARGARCAD) and dropped by ResetRoutineCaches().
//
// Thread safety: each thread has its own caches.
// Failure contract: none; a cache made for another engine than the host's is
// not used.
#ifndef TAVLO_HOST_ROUTINE_CACHES_H_
#define TAVLO_HOST_ROUTINE_CACHES_H_

#include <string>
#include <unordered_map>
#include <vector>

#include "tavlo/engine.h"
#include "tavlo/types.h"

namespace tavlo {

struct ConceptVariable {
  bool has_general = false;
  std::string general;
  std::unordered_map<std::string, std::string> by_employee;
};

struct VariableCache {
  Engine* engine = nullptr;  // null: not loaded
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

struct GroupingCache {
  Engine* engine = nullptr;  // null: not loaded
  // Grouping name (trimmed) to its index; concept (as stored) to the
  // indexes of the groupings that list it, once for each AGR row.
  std::unordered_map<std::string, int> grouping_ids;
  std::unordered_map<std::string, std::vector<int>> concept_groupings;
  std::unordered_map<std::string, double> factors;
  // The amounts of one employee, read at the first O_SALPRO for them.
  bool has_employee = false;
  std::string employee;
  std::vector<GroupedAmount> amounts;
};

VariableCache& ThreadVariableCache();
GroupingCache& ThreadGroupingCache();

// ASCII upper case, for names matched without regard to case.
std::string UpperAscii(std::string_view s);

}  // namespace tavlo

#endif  // TAVLO_HOST_ROUTINE_CACHES_H_
