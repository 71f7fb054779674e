#include "bonus/employee_loop.h"

namespace tavlo {

void EmployeeLoop(Frame&) {}
void UpdateProgress(Frame&) {}

}  // namespace tavlo
