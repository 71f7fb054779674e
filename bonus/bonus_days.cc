/*
 * Counts the current employee's bonus days and decides whether they suffice. The first pass loads
 * the contract row and parameters, moves the period's start up to the seniority date, then counts;
 * a short employee of certain union relations gets a second pass once the spells have been walked.
 * Both passes leave their figures in the frame's work area, which the later salary and value steps
 * read. An explanation record, if there is one, is filled along the way and never affects the
 * outcome.
 */
#include "bonus/bonus_days.h"

#include "bonus/day_count.h"
#include "frame/parameters.h"
#include "frame/trace.h"
#include "tavlo/calendar.h"
#include "tavlo/routines.h"

namespace tavlo {
namespace {

// Only a company that has an exclusion code excludes anybody.
bool Excluded(const Host& h) {
  std::string_view company = h.VSY.COD_EXCL.Trimmed();
  return !company.empty() && h.EMP.COD_EXCL.Trimmed() == company;
}

// A type without a row ends with a cleared record, so FIJO is not "S" and the minimum applies.
void FetchContractType(Host& h) {
  h.ctb.Clear();
  h.CTB.CTBLLAVE.Set(h.EMP.TP_CONTR.View());
  if (!h.ctb.Fetch()) h.ctb.Clear();
}

void TraceDays(Frame& f) {
  const WorkArea& w = *f.work;
  Trace(f, "f_FIN$ ", TraceDate{w.F_FIN}, " f_ini$ ", TraceDate{w.F_INI}, " dias_prima$ ",
        w.DIAS_PRIMA, " ctb:fijo ", f.h.CTB.FIJO);
}

}  // namespace

DaysOutcome ComputeBonusDays(Frame& f) {
  Host& h = f.h;
  WorkArea& w = *f.work;
  Tbc& t = f.TBC;
  const EmpRecord& e = h.EMP;
  w.FACT = O_FACTOR(e.FACTOR.View());
  f.RPT.REL_SND.Set("RS:" + std::string(e.REL_SINDICAL.View()));
  f.RPT.CDG_CCO.Set("CC:" + std::string(e.CCOSTO.View()));
  ExplainedEmployee* x = Explained(h);
  if (x != nullptr) x->factor = w.FACT;
  if (Excluded(h)) {
    if (x != nullptr) x->outcome = ExplainedOutcome::kExcluded;
    return DaysOutcome::kNoBonus;
  }
  FetchContractType(h);
  // Read for each employee, since a variable can have a value of that employee's own. Fractions
  // are cut: "30.9" gives 30.
  t.DIAS_PAG = VariableLong(f, "Dias_Pag");
  t.DIAS_MINIMOS = VariableLong(f, "Dias_Minimos");
  t.TIPO_SAL.Set(VariableText(f, "Tipo_Sal", "No"));

  w.F_FIN = t.F_FINALSEM;
  w.F_INI = t.F_INISEM;
  Long seniority = DayNumberOf(e.F_ANTIGUEDAD);
  Trace(f, " EMPLEADO ", e.EMPLEADO, " F_ini$ ", TraceDate{w.F_INI}, " F_FIN$ ", TraceDate{w.F_FIN},
        " EMP:F_ANTIGUEDAD ", TraceDate{static_cast<Real>(seniority)});
  // Seniority on the semester's first day moves nothing. With 2024-02-15 and an end of 2024-06-30,
  // the count is 136 instead of 180.
  if (w.F_INI < seniority) {
    w.F_INI = seniority;
    Trace(f, " Nueva F_ini$ despues antiguedad ", TraceDate{w.F_INI});
  }
  // The work area outlives the employee, so totals left standing would run into the next one's
  // value.
  w.DIAS_PRO = 0;
  w.W_VLR = 0;
  w.W_HRS = 0;
  w.W_VLR_P = 0;
  w.W_HRS_P = 0;
  w.W_AUS_P = 0;
  w.DIAS_PRIMA = BonusDays(w.F_INI, w.F_FIN);
  TraceDays(f);
  if (x != nullptr) {
    x->contract_name = std::string(h.CTB.NOMBRE.Trimmed());
    x->fixed_contract = h.CTB.FIJO.Trimmed() == "S";
    x->semester_start = t.F_INISEM;
    x->semester_end = t.F_FINALSEM;
    x->from = WholeDay(w.F_INI);
    x->to = WholeDay(w.F_FIN);
    // Compared with the semester start because F_INI may already have been moved to the seniority
    // date.
    x->from_hire = t.F_INISEM < seniority;
    x->days = w.DIAS_PRIMA;
    x->days_with_spells = w.DIAS_PRIMA;
    x->minimum = t.DIAS_MINIMOS;
    x->salary_type = std::string(t.TIPO_SAL.Trimmed());
    x->days_reached = true;
    x->minimum_applies = !x->fixed_contract;
  }
  // Tested before the minimum, so even negative days pass for a fixed contract.
  if (h.CTB.FIJO.Trimmed() == "S") return DaysOutcome::kEnough;
  TraceDays(f);
  // Strictly more: with a minimum of 90, 90 days fall short and 91 pass.
  if (w.DIAS_PRIMA > t.DIAS_MINIMOS) {
    Trace(f, "TBC:TIPO_SAL ", t.TIPO_SAL.Trimmed(), " SAL_pro_LIQ$ ", w.SAL_PRO_LIQ,
          " GLO:W_SALH_ACT ", h.GLO.W_SALH_ACT, " TNM:HRS_DIA ", h.TNM.HRS_DIA);
    return DaysOutcome::kEnough;
  }
  Trace(f, "EMP:REL_SINDICAL ", e.REL_SINDICAL.Trimmed());
  std::string_view relation = e.REL_SINDICAL.Trimmed();
  if (relation != "4" && relation != "1") {
    if (x != nullptr) x->outcome = ExplainedOutcome::kShort;
    return DaysOutcome::kNoBonus;
  }
  if (x != nullptr) x->spells_walked = true;

  w.DIAS_T_T = 0;
  w.WFCHLIM = t.F_INISEM;
  w.PRMANT = 0;
  w.SINPRM = 0;
  return DaysOutcome::kShortBeforeSpells;
}

DaysOutcome DaysWithPriorSpells(Frame& f) {
  WorkArea& w = *f.work;
  const Tbc& t = f.TBC;
  Trace(f, "SinPrm# ", w.SINPRM, " TBC:DIAS_MINIMOS ", t.DIAS_MINIMOS, " Dias_Prima$ ",
        w.DIAS_PRIMA, " dias_T_T$ ", w.DIAS_T_T);
  ExplainedEmployee* x = Explained(f.h);
  if (x != nullptr) x->spell_days = w.DIAS_T_T;
  if (w.SINPRM != 0) {
    if (x != nullptr) x->outcome = ExplainedOutcome::kSpellBonusPaid;
    return DaysOutcome::kNoBonus;
  }
  // Added in place, so a second call would count the spells twice. 60 days plus 40 from spells
  // give 100, over a minimum of 90.
  w.DIAS_PRIMA = w.DIAS_PRIMA + w.DIAS_T_T;
  Trace(f, " Nuevos Dias_Prima$ ", w.DIAS_PRIMA, " TBC:DIAS_MINIMOS ", t.DIAS_MINIMOS);
  if (x != nullptr) x->days_with_spells = w.DIAS_PRIMA;
  if (w.DIAS_PRIMA > t.DIAS_MINIMOS) return DaysOutcome::kEnough;
  if (x != nullptr) x->outcome = ExplainedOutcome::kShortWithSpells;
  return DaysOutcome::kNoBonus;
}

}  // namespace tavlo
