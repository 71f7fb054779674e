// The blocks of employees that the routines read together: the rows EMP has
// read ahead (Table::ReadAhead) with the current one, and the block after it.
// The routines learn of reading ahead only through these functions.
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
// `employee`'s: the employee itself or, when it is the current EMP row, every
// employee of EMP's block, those handed out already too (trimmed, each once,
// in EMP's order), so that the block's statement is the same whichever of
// its employees asks first.
std::vector<std::string> EmployeesOfCurrentBlock(Host& h, std::string_view employee);

// The employees of the block after the current one, as
// EmployeesOfCurrentBlock() will give them there: what its block
// statements will be asked for (empty: EMP does not read ahead, or
// nothing comes after). Reads that block of EMP when it is not read yet.
std::vector<std::string> EmployeesOfNextBlock(Host& h);

// A number that changes whenever EMP starts a new block of rows (each row is
// a block of its own when EMP does not read ahead), and with each Send().
uint64_t CurrentEmployeeBlock(const Host& h);

}  // namespace tavlo

#endif  // TAVLO_HOST_ROUTINES_EMPLOYEE_BLOCKS_H_
