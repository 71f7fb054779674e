// The salaries of a block of employees, read at once by O_CNSHSL for the
// first employee of a block of EMP rows read ahead, when the block's salary
// history (EmployeeRows of HSL) cannot tell an employee's current salary.
//
// Keyed by the host's attachment, the block of EMP rows and the end date it
// was read for: any other, or an employee outside it, reads a new block in
// its place. A block of one employee is never kept (the history may change
// between calls). Dropped by ResetRoutineCaches().
//
// Thread safety: one per Host, so one per thread.
// Failure contract: none; a block that could not be read holds nothing.
#ifndef TAVLO_HOST_ROUTINES_SALARY_BLOCK_H_
#define TAVLO_HOST_ROUTINES_SALARY_BLOCK_H_

#include <cstdint>
#include <string>
#include <unordered_map>

#include "host/db/held_rows.h"
#include "tavlo/host.h"
#include "tavlo/records.h"
#include "tavlo/types.h"

namespace tavlo {

// The salary row O_CNSHSL positions HSL on, as HSL's buffer held it after
// loading the row.
struct HeldSalary {
  bool found = false;
  HslRecord record;
  std::string unfit;  // what loading the row noted
};

struct SalaryBlock {
  uint64_t attachment = 0;  // Host::attachment() when read; 0: nothing held
  uint64_t emp_block = 0;   // CurrentEmployeeBlock() when read
  Long end = 0;             // the end date it was read for
  std::unordered_map<std::string, HeldSalary> by_employee;
  HeldRows at;  // an employee's salary history, on its current salary
};

// The host's salary block.
SalaryBlock& SalaryBlockOf(Host& h);

}  // namespace tavlo

#endif  // TAVLO_HOST_ROUTINES_SALARY_BLOCK_H_
