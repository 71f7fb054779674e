// The host's own statement of a run's employees, which answers the
// procedure's (Employees() in tavlo/routines.h).
//
// Thread safety: a pure function.
// Failure contract: none.
#ifndef TAVLO_HOST_ROUTINES_EMPLOYEE_READS_H_
#define TAVLO_HOST_ROUTINES_EMPLOYEE_READS_H_

#include <string>
#include <string_view>

namespace tavlo {

// The employees of a payroll type, class and state (its three parameters, in
// that order) by surname in Spanish order and code, for an engine of
// `engine_kind` (Engine::Kind()).
std::string EmployeesStatement(std::string_view engine_kind);

}  // namespace tavlo

#endif  // TAVLO_HOST_ROUTINES_EMPLOYEE_READS_H_
