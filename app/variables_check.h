// The concept variables that a run reads, checked before the run begins for
// what would pay wrongly or pay nobody, and for nothing else: the values
// are otherwise taken as the procedure reads them.
//
// The semester's dates (F_IniSem, F_FinalSem), the first day of the pay
// averaged (F_IniAcu) and of the projection (F_InicialPr) need the concept's
// general row (EMPLEADO empty) with a date, YYYY-MM-DD or the day number the
// procedure also reads; the days of a semester (Dias_Sem) and its bonus days
// (Dias_Pag) need a whole number above 0. The last day of the projection
// (F_FinalPr) and the counts PrdPry, Dias_Cambio and Dias_Minimos may be
// missing or empty (no projection, 0); a value given must be of its kind.
// The procedure reads Dias_Pag and Dias_Minimos for each employee, so an
// employee's own row of them is checked too; the others are read once before
// the employees, from the general row alone, and an employee's row of them
// is never read. A variable is found as the procedure finds it: its name in
// any case, trailing blanks of the name and of the employee code ignored.
// The variables that have a meaning when empty (the groupings, Tipo_Sal,
// NPag, DEBUG, DebugEmp) are texts and are not checked.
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
enum class VariableKind { kDate, kWholeNumber, kPositiveNumber };

struct VariableCheck {
  const char* name;  // as the procedure asks for it; matched in any case
  VariableKind kind;
  const char* meaning;  // "the first day of the semester"
  bool required;        // missing or empty, it would pay wrongly or nobody
  bool per_employee;    // read for each employee: an employee's row counts
};

// The variables checked, in the order the run reads them.
const std::vector<VariableCheck>& VariableChecks();

// Whether `value` is of `kind` as the procedure reads it: a date YYYY-MM-DD
// or a day number from 1 (0001-01-01) to that of 9999-12-31; a decimal
// number (blanks around it, a sign, a fraction that is cut); such a number
// whose whole part is 1 or more.
bool IsOfKind(std::string_view value, VariableKind kind);

// Checks the variables of `concept_code` in CVR, with lines such as
//   concept PRIM: variable F_IniSem is missing (the first day of the
//   semester, a date YYYY-MM-DD)
//   concept PRIM: variable Dias_Sem is "0", not a whole number above 0
Status CheckVariables(Engine& db, std::string_view concept_code,
                      std::vector<std::string>* problems);

}  // namespace tavlo::app

#endif  // TAVLO_APP_VARIABLES_CHECK_H_
