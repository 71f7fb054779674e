// The blocks of employees that the routines read together: the rows EMP has
// read ahead (Table::ReadAhead) with the current one. The routines learn of
// reading ahead only through these two functions.
//
// Thread safety: works on the given Host, which belongs to the caller's
// thread.
// Failure contract: none.
#ifndef TAVLO_HOST_ROUTINES_EMPLOYEE_BLOCKS_H_
#define TAVLO_HOST_ROUTINES_EMPLOYEE_BLOCKS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tavlo/host.h"

namespace tavlo {

// The employees of the current block whose rows are read together with
// `employee`'s: the employee itself and, when it is the current EMP row, the
// employees EMP has read ahead of it (trimmed, each once).
std::vector<std::string> EmployeesOfCurrentBlock(Host& h, std::string_view employee);

// A number that changes whenever EMP starts a new block of rows (each row is
// a block of its own when EMP does not read ahead), and with each Send().
uint64_t CurrentEmployeeBlock(const Host& h);

}  // namespace tavlo

#endif  // TAVLO_HOST_ROUTINES_EMPLOYEE_BLOCKS_H_
