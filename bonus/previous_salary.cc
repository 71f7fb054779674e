/*
 * Walks the salary history from the oldest row to find the salary in force before the last change,
 * then turns it into an hourly one.
 */
#include "bonus/previous_salary.h"

#include <string>

#include "bonus/statement.h"
#include "frame/trace.h"
#include "tavlo/calendar.h"
#include "tavlo/routines.h"

namespace tavlo {

void LookupPreviousSalary(Frame& f) {
  Host& h = f.h;
  WorkArea& w = *f.work;
  // Without this reset, an employee with no earlier row would keep the value already in the work
  // area.
  w.SAL_ANT = 0.0;
  std::string sql = "SELECT * FROM HSL WHERE HSL.EMPLEADO = ";
  sql += FNSQLFMT(h.EMP.EMPLEADO.View());
  sql += " ";
  sql += "ORDER BY HSL.F_AUMENTO";
  h.GLO.FILTRADO.Set(sql);
  SendOrStop(h, h.GLO.FILTRADO.View(), [](Host& host, std::string_view statement) {
    return SalaryHistory(host, host.EMP.EMPLEADO.View(), statement);
  });
  Long last_change = DayNumberOf(h.EMP.F_ULT_SALAR);
  ExplainedEmployee* x = Explained(h);
  while (h.hsl.Next()) {
    // With rows of January, March and June and a last change in June, the walk stops at June and
    // March's salary stays.
    if (DayNumberOf(h.HSL.F_AUMENTO) >= last_change) break;
    w.SAL_ANT = h.HSL.SALARIO;
    if (x != nullptr) {
      x->has_previous = true;
      x->previous_date = DayNumberOf(h.HSL.F_AUMENTO);
    }
  }
  Real divisor = h.TNM.DIAS_P * h.TNM.HRS_DIA;
  if (divisor != 0) {
    h.GLO.W_SALH_ANT = w.SAL_ANT / divisor;
  } else {
    h.GLO.W_SALH_ANT = 0;
    f.no_base = true;
  }
  Trace(f, "SALARIO DIA ANTERIOR ", h.GLO.W_SALH_ANT);
  if (x != nullptr) {
    x->previous = w.SAL_ANT;
    x->previous_hourly = h.GLO.W_SALH_ANT;
  }
}

}  // namespace tavlo
