/*
 * Selects the employees of one payroll type and class and computes the bonus of each, leaving the
 * turn early at the step that rules it out. The steps pass their results on through the shared
 * Frame and its Host, not through return values, so their order matters and leftovers of the
 * previous employee must be cleared or overwritten. Step results decide between a detail line with
 * a novelty, a line without one, or no line. Progress is kept in the same Frame and shown when the
 * percentage changes.
 */
#include "bonus/employee_loop.h"

#include <string>

#include "bonus/bonus_days.h"
#include "bonus/bonus_value.h"
#include "bonus/novelty.h"
#include "bonus/previous_salary.h"
#include "bonus/prior_spells.h"
#include "bonus/salary_base.h"
#include "bonus/statement.h"
#include "frame/parameters.h"
#include "frame/trace.h"
#include "report/detail_line.h"
#include "tavlo/ascii.h"
#include "tavlo/calendar.h"
#include "tavlo/pictures.h"
#include "tavlo/routines.h"

namespace tavlo {
namespace {

// Employees() receives the same type, class and blank state as separate arguments, so a changed
// condition has to be changed in both places. The text, including its uneven blanks, is also what
// the trace and the stop message show.
std::string EmployeeStatement(const Glo& g) {
  std::string sql = "SELECT * FROM EMP WHERE EMP.TIPO_NOM   = ";
  sql += FNSQLFMT(g.TIPO_NOM.View());
  sql += " AND ";
  sql += "EMP.CLASE_NOM  = ";
  sql += FNSQLFMT(g.CLASE_NOM.View());
  sql += " AND ";
  sql += "EMP.ESTADO = ";
  sql += FNSQLFMT(" ");
  sql += " ";
  sql += "ORDER BY EMP.APELLIDO,EMP.EMPLEADO";
  return sql;
}

// `s` without trailing blanks, ASCII letters in upper case.
std::string UpperTrimmed(std::string_view s) { return AsciiUpper(TrimRight(s)); }

// The trace filter: with a DebugEmp value only that employee is traced. A
// trace the command asked for names the employee in place of CVR's value.
void ApplyTraceFilter(Frame& f) {
  f.TBC.DEBUGEMP.Set(VariableText(f, "DebugEmp", "No"));
  if (f.h.trace.given) f.TBC.DEBUGEMP.Set(f.h.trace.employee);
  if (f.TBC.DEBUGEMP.View().empty()) return;
  // Overrides the run's switch both ways: with DebugEmp "e1 ", E1 is traced even when DEBUG is 0,
  // and the others stay silent even when it is 1. An empty DebugEmp returns above and leaves the
  // switch as it was.
  f.trace = UpperTrimmed(f.h.EMP.EMPLEADO.View()) == UpperTrimmed(f.TBC.DEBUGEMP.View()) ? 1 : 0;
}

// Takes the employee into the explanation, when it is one explained, with
// who it is.
void BeginExplained(Frame& f) {
  Host& h = f.h;
  if (h.explanation == nullptr) return;
  const EmpRecord& e = h.EMP;
  h.explanation->Begin(e.EMPLEADO.View());
  ExplainedEmployee* x = Explained(h);
  if (x == nullptr) return;
  x->name = std::string(e.APELLIDO.Trimmed()) + " " + std::string(e.NOMBRE.Trimmed());
  x->hired = DayNumberOf(e.F_ANTIGUEDAD);
  x->contract = std::string(e.TP_CONTR.Trimmed());
  x->union_relation = std::string(e.REL_SINDICAL.Trimmed());
  x->type = std::string(e.TIPO_NOM.Trimmed());
  x->payroll_class = std::string(e.CLASE_NOM.Trimmed());
  x->cost_centre = std::string(e.CCOSTO.Trimmed());
  x->last_change = DayNumberOf(e.F_ULT_SALAR);
  x->days_per_period = h.TNM.DIAS_P;
  x->hours_per_day = h.TNM.HRS_DIA;
}

// Does nothing for an employee who is not being explained.
void NoteOutcome(Frame& f, ExplainedOutcome outcome) {
  if (ExplainedEmployee* x = Explained(f.h)) x->outcome = outcome;
}

bool Skipped(Frame& f) {
  f.TBC.NPAG.Set(VariableText(f, "NPag", "No"));
  // Only a capital S skips. This runs before UpdateProgress(), so with two employees and one
  // skipped the progress stays at 50%.
  if (f.TBC.NPAG.View() != "S") return false;
  NoteOutcome(f, ExplainedOutcome::kSkipped);
  return true;
}

void ShowEmployee(Frame& f) {
  const EmpRecord& e = f.h.EMP;
  if (f.progress == nullptr) return;
  f.progress->SetUserString(std::string(e.APELLIDO.Trimmed()) + "  " +
                            std::string(e.NOMBRE.Trimmed()));
  f.progress->Display();
}

void FillNameFields(Frame& f) {
  const EmpRecord& e = f.h.EMP;
  // Removes the remark left by the employee before.
  f.RPT.OBS_ERR.Clear();
  f.RPT.NOMBRE.Set(std::string(e.APELLIDO.Trimmed()) + " " + std::string(e.NOMBRE.Trimmed()));
  f.RPT.FCH_ING.Show("d6.", DayNumberOf(e.F_ANTIGUEDAD));
}

// An employee without salary prints a line of its own, not the computed
// columns of the employee before it.
void PrintWithoutSalary(Frame& f) {
  Trace(f, "Empleado ", f.h.EMP.EMPLEADO, " sin salario definido");
  Rpt& r = f.RPT;
  r.OBS_ERR.Set("Sin Salario Definido");
  r.SLR_DIA.Clear();
  r.DIA_PRM.Clear();
  r.DIA_AUS.Clear();
  r.PRM_SEM.Clear();
  r.VLR_LEG.Clear();
  r.REL_SND.Clear();
  r.CDG_CCO.Clear();
  r.H_SEM.Clear();
  // Passes 0 and not GLO.W_VLR_LIQ, which at this point still holds the previous employee's value;
  // the loop resets it only after the salary check.
  PrintLineWithoutNovelty(f, 0);
}

// The current salary of the employee (O_CNSHSL); with one, the current
// salary, hourly salary and daily salary of the detail line. Returns false
// for an employee without salary.
bool TakeCurrentSalary(Frame& f) {
  f.h.hsl.Clear();
  f.work->SIN_SALARIO = O_CNSHSL();
  if (f.work->SIN_SALARIO != 0) return false;
  Glo& g = f.h.GLO;
  const TnmRecord& t = f.h.TNM;
  Real salary = f.h.HSL.SALARIO;
  g.W_SALA_ACT = salary;
  // 15 days of 8 hours make 120, so a salary of 3,000,000 is 25,000 an hour. With either factor
  // zero the employee still goes on, marked as having no base.
  Real hours_divisor = t.DIAS_P * t.HRS_DIA;
  if (hours_divisor != 0) {
    g.W_SALH_ACT = salary / hours_divisor;
  } else {
    g.W_SALH_ACT = 0;
    f.no_base = true;
  }
  // Tested apart from the hours: with days set but hours zero, the daily salary is still shown.
  Real daily = t.DIAS_P != 0 ? salary / t.DIAS_P : 0;
  f.RPT.SLR_DIA.Show("n10.2", daily);
  Trace(f, "SALARIO DIA ACTAL ", f.RPT.SLR_DIA);
  if (ExplainedEmployee* x = Explained(f.h)) x->hourly = g.W_SALH_ACT;
  return true;
}

}  // namespace

void EmployeeLoop(Frame& f) {
  Host& h = f.h;
  SetSql(f.sql1.get(), EmployeeStatement(h.GLO));
  std::string_view statement = TrimRight(SqlOf(f.sql1.get()));
  TraceTested(f, "FILTRADO DEL EMP ", statement);
  SendOrStop(h, statement, [](Host& host, std::string_view sql) {
    return Employees(host, host.GLO.TIPO_NOM.View(), host.GLO.CLASE_NOM.View(), " ", sql);
  });
  // Must outlive the walk, since novelties are kept until Send() after the last employee. A stop
  // during the walk leaves by exception and does not reach that call.
  KeptNovelties novelties(f);
  while (h.emp.Next()) {
    // Comes first so that the trace lines of the later steps already obey the filter.
    ApplyTraceFilter(f);
    BeginExplained(f);
    if (Skipped(f)) continue;
    UpdateProgress(f);
    ShowEmployee(f);
    FillNameFields(f);
    // Must precede TakeCurrentSalary(), which may set it.
    f.no_base = false;
    if (!TakeCurrentSalary(f)) {
      NoteOutcome(f, ExplainedOutcome::kNoSalary);
      PrintWithoutSalary(f);
      continue;
    }
    LookupPreviousSalary(f);
    h.GLO.W_VLR_LIQ = 0.0;
    DaysOutcome days = ComputeBonusDays(f);
    // Earlier spells are looked up only for an employee who falls short without them. For example,
    // 60 days plus 59 from an earlier spell give 119, over a minimum of 90; the second outcome may
    // still be short.
    if (days == DaysOutcome::kShortBeforeSpells) {
      AddPriorSpells(f);
      days = DaysWithPriorSpells(f);
    }
    // Leaves without a detail line or a novelty.
    if (days != DaysOutcome::kEnough) continue;
    ComputeSalaryBase(f);
    if (ComputeBonusValue(f)) {
      NoteOutcome(f, ExplainedOutcome::kNovelty);
      PrintDetailLine(f);
      WriteNovelty(f);
    } else {
      NoteOutcome(f, f.no_base ? ExplainedOutcome::kNoBase : ExplainedOutcome::kNotPositive);
      // The value goes in with its sign, so a negative bonus such as -133,333.33 lowers the
      // counted total.
      PrintLineWithoutNovelty(f, h.GLO.W_VLR_LIQ);
    }
  }
  novelties.Send();
}

void UpdateProgress(Frame& f) {
  ++f.RECS_DONE;
  ++f.RECS_SEEN;
  if (f.PCT_DONE >= 100) return;
  int64_t percent = 100;
  // Widened before multiplying, because a 32-bit product would overflow beyond 21,474,836
  // employees. The division cuts: 2 of 3 shows 66. Without a total the percentage goes straight to
  // 100.
  if (f.RECS_TOTAL > 0) percent = int64_t{f.RECS_DONE} * 100 / f.RECS_TOTAL;
  // More employees than the total, such as 6 of 4, would give 150; both limits also keep the cast
  // to Byte in range.
  if (percent > 100) percent = 100;
  if (percent < 0) percent = 0;
  f.PCT_DONE = static_cast<Byte>(percent);
  f.thermometer = f.PCT_DONE;
  // Redraws only on a new percentage: with 1,000 employees, at every tenth.
  if (f.PCT_DONE == f.PCT_SHOWN) return;
  // Recorded even without a progress window, because CompleteProgress() tests it.
  f.PCT_SHOWN = f.PCT_DONE;
  if (f.progress == nullptr) return;
  f.progress->SetProgressText(FormatNumber("N3", f.PCT_DONE) + "% Completed");
  f.progress->Display();
}

void CompleteProgress(Frame& f) {
  if (f.PCT_SHOWN >= 100) return;
  // Setting both also makes any later UpdateProgress() count without redrawing.
  f.PCT_DONE = f.PCT_SHOWN = 100;
  f.thermometer = 100;
  if (f.progress == nullptr) return;
  f.progress->SetProgressText(FormatNumber("N3", 100) + "% Completed");
  f.progress->Display();
}

}  // namespace tavlo
