// The concept variables that a run reads, checked before the run begins: a
// variable that the bonus rules need and the concept does not have, and a
// value that is not of its variable's kind, would otherwise be read as 0 and
// pay the wrong amounts.
//
// The variables needed are the semester's and the projection's dates
// (YYYY-MM-DD) and the day and period counts (whole numbers), each with the
// concept's general row (EMPLEADO empty): that row is what every employee
// without a row of its own reads. Each value of these variables, general or
// an employee's own, must be of the variable's kind. The variables that have
// a meaning when empty (the groupings, Tipo_Sal, NPag, DEBUG, DebugEmp) are
// texts and are not checked.
//
// Thread safety: works on the engine given, on the calling thread.
// Failure contract: returns the engine's error when CVR cannot be read;
// otherwise ok, with one line per problem found in *problems (none: the
// variables fit), in the order of VariableChecks(), an employee's after the
// general row, employees in code order.
#ifndef TAVLO_APP_VARIABLES_CHECK_H_
#define TAVLO_APP_VARIABLES_CHECK_H_

#include <string>
#include <string_view>
#include <vector>

#include "tavlo/engine.h"

namespace tavlo::app {

// The kind of value a concept variable holds.
enum class VariableKind { kDate, kWholeNumber };

struct VariableCheck {
  const char* name;  // as the procedure asks for it; matched in any case
  VariableKind kind;
  const char* meaning;  // "the first day of the semester"
};

// The variables checked, in the order the run reads them.
const std::vector<VariableCheck>& VariableChecks();

// Whether `value` is of `kind` as the procedure reads it: a date YYYY-MM-DD,
// or a decimal number (blanks around it, a sign, a fraction that is cut).
bool IsOfKind(std::string_view value, VariableKind kind);

// Checks the variables of `concept_code` in CVR, with lines such as
//   concept PRIM: variable F_IniSem is missing (the first day of the
//   semester, a date YYYY-MM-DD)
//   concept PRIM: variable Dias_Sem is "abc", not a whole number
Status CheckVariables(Engine& db, std::string_view concept_code,
                      std::vector<std::string>* problems);

}  // namespace tavlo::app

#endif  // TAVLO_APP_VARIABLES_CHECK_H_
