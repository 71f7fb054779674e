// The employee loop: selects the employees of the run's payroll type and
// class, walks them in surname order and takes each one down its road, one
// step after the other, each step saying whether the employee goes on:
//
//   trace filter and NPag skip, progress, name fields of the detail line;
//   current salary (O_CNSHSL) -- none: a line "Sin Salario Definido",
//     counted as a line without a novelty (PrintLineWithoutNovelty);
//   previous salary (LookupPreviousSalary);
//   bonus days and the minimum (ComputeBonusDays), with the earlier spells
//     for an employee who falls short (AddPriorSpells, DaysWithPriorSpells);
//   salary base (ComputeSalaryBase);
//   value (ComputeBonusValue);
//   detail line and novelty for a positive value (PrintDetailLine,
//     WriteNovelty); for any other, a detail line that says it has no
//     novelty and is counted (PrintLineWithoutNovelty).
//
// The loop owns the run's kept novelties: the novelties are kept while it
// walks and sent when the last employee is done.
//
// Thread safety: works on the frame of the calling thread's run.
// Failure contract: a rejected statement, a failed first trace append or a
// refused novelty stops the run (Stop()); nothing else is reported.
#ifndef TAVLO_BONUS_EMPLOYEE_LOOP_H_
#define TAVLO_BONUS_EMPLOYEE_LOOP_H_

#include "frame/frame.h"

namespace tavlo {

void EmployeeLoop(Frame& f);
// Counts one employee taken and shows each new percentage of RECS_TOTAL.
void UpdateProgress(Frame& f);
// Shows 100 per cent once the loop has taken every employee: RECS_TOTAL counts
// every employee of EMP, and those of other classes and those skipped never
// move the percentage, so the last one taken may leave it below 100.
void CompleteProgress(Frame& f);

}  // namespace tavlo

#endif  // TAVLO_BONUS_EMPLOYEE_LOOP_H_
