// `tavlo trace`: the trace lines of the last traced run, read back from RRU in
// the order they were written, for every employee or for one.
//
// RRU keeps the lines of every run traced through CVR's DEBUG and DebugEmp:
// nothing clears it. The lines of the last run start at the last line that
// opens a run traced for every employee ("FILTRADO DEL EMP " and the
// statement); when there is none, every line is taken. A run with --trace or
// --trace-employee drops the earlier lines first, so that RRU holds its own.
//
// An employee's lines start at the first line of its trace ("SALARIO DIA
// ACTAL " for an employee with a salary, "Empleado CODE sin salario definido"
// for one without) and run to the next employee's; they belong to the code
// that follows the first "EMPLEADO " of them, in any letter case, up to the
// words after it (" F_INI$ ", " sin salario definido"): a code may hold
// blanks. The lines before the first employee's (the statement) belong to
// none. The lines are printed with their controls escaped
// (tavlo/shown_text.h).
//
// Thread safety: plain functions; the command uses its own engine.
// Failure contract: TraceLines() returns the engine's error; the command
// reports on standard error and returns its exit status.
#ifndef TAVLO_APP_TRACE_COMMAND_H_
#define TAVLO_APP_TRACE_COMMAND_H_

#include <string>
#include <vector>

#include "tavlo/engine.h"

namespace tavlo::app {

// The lines of the last traced run in RRU, trailing blanks cut, in ID order;
// with `employee` not empty only that employee's (matched as DebugEmp is:
// trailing blanks cut, letter case ignored).
Status TraceLines(Engine& db, const std::string& employee, std::vector<std::string>* lines);

// Of `lines` (one run's, in order), those of `employee`.
std::vector<std::string> EmployeeLines(const std::vector<std::string>& lines,
                                       const std::string& employee);

}  // namespace tavlo::app

#endif  // TAVLO_APP_TRACE_COMMAND_H_
