// The figures of each detail line of the run's report, kept for the command
// to write as a spreadsheet file (`run --csv`) and in its JSON summary. The
// report keeps them as it prints each line, from the fields and values the
// computation left; the novelty's own value and hours are added when the
// line's novelty is written. Nothing here is computed anew.
//
// Thread safety: plain data of one run, on its host's thread.
// Failure contract: none.
#ifndef TAVLO_REPORT_LINES_H_
#define TAVLO_REPORT_LINES_H_

#include <string>

#include "tavlo/types.h"

namespace tavlo {

struct ReportLine {
  std::string employee;     // EMP.EMPLEADO, trailing blanks cut
  std::string name;         // the report's name (surnames and names)
  Long hire_date = 0;       // the report's "Ingreso" as a day number; 0: none
  std::string cost_centre;  // EMP.CCOSTO, which the novelty keeps as COD_1
  std::string observation;  // the report's "Observaciones", as printed
  // False for the line of an employee without salary: it shows no days, no
  // value and no novelty.
  bool computed = false;
  Real days_paid = 0;      // the days paid (the report's "Dias Prima")
  Real value = 0;          // the value as computed (the report's "Valor Prima")
  Real shown_value = 0;    // that value in whole pesos, read back from the report
  bool novelty = false;    // the line's NVN row was written
  Real novelty_value = 0;  // NVN.VALOR
  Real novelty_hours = 0;  // NVN.HORAS
};

}  // namespace tavlo

#endif  // TAVLO_REPORT_LINES_H_
