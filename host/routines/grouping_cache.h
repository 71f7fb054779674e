// The groupings and factors that O_CARGARCAD loads, and the amounts of the
// block of employees O_SALPRO last read, so that O_FACTOR and O_SALPRO need
// no statement per call.
//
// Keyed by the host's attachment it was loaded for; replaced by the next
// O_CARGARCAD, dropped by ResetRoutineCaches(), and not used under a later
// attachment. The block of amounts is replaced when an employee outside it
// is asked for.
//
// Thread safety: one per Host, so one per thread.
// Failure contract: none; a load that fails leaves the cache not loaded, a
// block that could not be read holds nothing.
#ifndef TAVLO_HOST_ROUTINES_GROUPING_CACHE_H_
#define TAVLO_HOST_ROUTINES_GROUPING_CACHE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tavlo/host.h"
#include "tavlo/types.h"

namespace tavlo {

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
  // The concept of each amount, kept only while a run is explained.
  std::vector<std::string> concepts;
  std::string unfit;  // an ACU row's date, value or hours unfit, noted when held
};

struct GroupingCache {
  uint64_t attachment = 0;  // Host::attachment() when loaded; 0: not loaded
  // Grouping name (trimmed) to its index; concept (as stored) to the
  // indexes of the groupings that list it, once for each AGR row.
  std::unordered_map<std::string, int> grouping_ids;
  std::unordered_map<std::string, std::vector<int>> concept_groupings;
  std::unordered_map<std::string, double> factors;
  // The amounts of a block of employees, read at the first O_SALPRO for one
  // of them; `held` is the one whose amounts O_SALPRO sums. The block holds
  // the amounts dated `from` or later (every one when `from` is 0): the
  // earliest start O_SALPRO was asked for under this load when the block was
  // read, so that the amounts before every range asked for are not read; a
  // later call asking from before it reads the block again.
  std::unordered_map<std::string, EmployeeAmounts> block;
  Long from = 0;
  Long earliest = 0;  // the earliest start asked for under this load; 0: none yet
  const EmployeeAmounts* held = nullptr;
  std::string held_employee;
};

// The host's grouping cache.
GroupingCache& GroupingCacheOf(Host& h);

// Reads the FAC.FACTOR of `code` in column `column` of the current row of
// `rows` into *factor; a factor that is not a finite number is noted in
// h.run.fault (FirstFailure::Note()), which stops the run.
void ReadFactor(Host& h, const ResultSet& rows, int column, std::string_view code, double* factor);

}  // namespace tavlo

#endif  // TAVLO_HOST_ROUTINES_GROUPING_CACHE_H_
