/*
 * Works out the daily salary behind the bonus and leaves it in SAL_PRO_LIQ. Unless TIPO_SAL is "P"
 * that is simply the current hourly salary times the hours of a day. Otherwise it is an average:
 * Accumulate() sums past pay and hours, Project() may add expected pay, and FallBack() replaces
 * the result when the range held no pay. The steps hand values on through W_VLR, W_HRS and the
 * running totals of the work area, so their order matters.
 */
#include "bonus/salary_base.h"

#include "bonus/day_count.h"
#include "bonus/payroll_sum.h"
#include "frame/trace.h"
#include "tavlo/calendar.h"

namespace tavlo {
namespace {

// The tail of the lines of the O_SALPRO sums: employee and range.
void TraceSum(Frame& f, std::string_view label, Real sum, std::string_view grouping_label,
              const Fixed<4>& grouping) {
  // The range is read from the work area, so a call must come before F_INI or F_FIN changes again.
  const WorkArea& w = *f.work;
  Trace(f, label, sum, grouping_label, grouping, " EMP:EMPLEADO ", f.h.EMP.EMPLEADO, " F_INI$ ",
        TraceDate{w.F_INI}, " F_FIN$ ", TraceDate{w.F_FIN});
}

// The accumulation range: from TBC.F_INIACU (the seniority date at the
// earliest) to the start of the projection.
void Accumulate(Frame& f, Long seniority) {
  WorkArea& w = *f.work;
  const Tbc& t = f.TBC;
  Trace(f, "FECHA INICIAL ACU ", TraceDate{static_cast<Real>(t.F_INIACU)}, " TBC:F_INICIALPR ",
        TraceDate{static_cast<Real>(t.F_INICIALPR)});
  w.F_INI = t.F_INIACU;
  w.F_FIN = t.F_INICIALPR;
  Trace(f, "FECHA ANTIGEDAD EMPLEADO", TraceDate{static_cast<Real>(seniority)}, " FECHA INICIAL ",
        TraceDate{w.F_INI});
  // An employee whose seniority starts inside the range is summed from that date on.
  if (w.F_INI < seniority) {
    w.F_INI = seniority;
    Trace(f, "NUEVA FECHA INICIAL POR ANTIGUEDAD ", TraceDate{w.F_INI});
  }
  if (ExplainedEmployee* x = Explained(f.h)) {
    x->window_from = WholeDay(w.F_INI);
    x->window_to = WholeDay(w.F_FIN);
    x->window_from_hire = t.F_INIACU < seniority;
  }
  w.W_VLR = 0;
  w.W_HRS = 0;
  w.W_VLR = SumOf(f, t.AGRUP_CPT_BA, w.F_INI, w.F_FIN, 0, "pay");
  TraceSum(f, "BASE EN VALOR ", w.W_VLR, " TBC:Agrup_Cpt_BA ", t.AGRUP_CPT_BA);
  w.W_HRS = SumOf(f, t.AGRUP_CPT_BH, w.F_INI, w.F_FIN, 1, "hours");
  TraceSum(f, "BASE EN HORAS ", w.W_HRS, " TBC:Agrup_Cpt_BH ", t.AGRUP_CPT_BH);
  // Keeps the pay of this range alone, without what W_VLR_P already held; ComputeSalaryBase()
  // tests it to decide on FallBack().
  w.PRIM = w.W_VLR;
  // Added, not assigned: AddPriorSpells() grows the same totals with the pay and hours of earlier
  // spells.
  w.W_VLR_P = w.W_VLR_P + w.W_VLR;
  w.W_HRS_P = w.W_HRS_P + w.W_HRS;
  w.W_HRS = 0;
  // W_VLR has to leave here as 0. With no projection, ComputeSalaryBase() adds W_VLR_P to it, and
  // this pay would count twice.
  w.W_VLR = 0;
  w.W_HRS = SumOf(f, t.AGRUP_CPT_AU, w.F_INI, w.F_FIN, 1, "absence");
  w.W_AUS_P = w.W_AUS_P + w.W_HRS;
  Trace(f, "AUSENCIA EN HORAS ", w.W_HRS, " TBC:Agrup_Cpt_AU ", t.AGRUP_CPT_AU, " EMP:EMPLEADO ",
        f.h.EMP.EMPLEADO, " F_INI$ ", TraceDate{w.F_INI}, " F_FIN$ ", TraceDate{w.F_FIN},
        " W_AUS_P$ ", w.W_AUS_P, " TBC:F_INICIALPR ", TraceDate{static_cast<Real>(t.F_INICIALPR)},
        " TBC:F_FINALPR ", TraceDate{static_cast<Real>(t.F_FINALPR)});
}

// The pay expected to the end of the projection period, from the pay per hour
// of the last TBC.PRDPRY payroll periods.
void Project(Frame& f, Long seniority) {
  WorkArea& w = *f.work;
  const Tbc& t = f.TBC;
  const TnmRecord& tnm = f.h.TNM;
  Trace(f, "TBC:F_INICIALPR ", t.F_INICIALPR, " TBC:F_FINALPR ", t.F_FINALPR);
  w.DIAS_PRO = CommercialDays(t.F_INICIALPR, t.F_FINALPR);
  w.F_FIN = t.F_INICIALPR;
  // The sample reaches back from the projection start: 2 periods of 15 days begin 30 days before
  // it.
  w.F_INI = w.F_FIN - t.PRDPRY * tnm.DIAS_P;
  Trace(f, "Dias_Pro$ ", w.DIAS_PRO, " F_FIN$ ", TraceDate{w.F_FIN}, " F_INI$ ", TraceDate{w.F_INI},
        " TBC:PrdPry ", t.PRDPRY, " TNM:DIAS_P ", tnm.DIAS_P);
  if (w.F_INI < seniority) w.F_INI = seniority;
  ExplainedEmployee* x = Explained(f.h);
  if (x != nullptr) {
    x->projected = true;
    x->projection_days = w.DIAS_PRO;
    x->projection_from = t.F_INICIALPR;
    x->projection_to = t.F_FINALPR;
    x->sample_from = WholeDay(w.F_INI);
    x->sample_to = WholeDay(w.F_FIN);
    x->sample_periods = t.PRDPRY;
  }
  w.W_VLR = SumOf(f, t.AGRUP_CPT_PR, w.F_INI, w.F_FIN, 0, "sample_pay");
  TraceSum(f, " VALOR PROYECTAR ", w.W_VLR, " TBC:Agrup_Cpt_PR ", t.AGRUP_CPT_PR);
  w.W_HRS = SumOf(f, t.AGRUP_CPT_BH, w.F_INI, w.F_FIN, 1, "sample_hours");
  TraceSum(f, " HORAS PROYECTAR ", w.W_HRS, " TBC:Agrup_Cpt_BH ", t.AGRUP_CPT_BH);
  if (w.W_HRS > 0) {
    // Pay per hour times the hours of the projected days: 300 over 30 hours is 10 an hour, and 15
    // days of 8 hours give 1200.
    w.W_VLR = w.W_VLR / w.W_HRS * tnm.HRS_DIA * w.DIAS_PRO;
    Trace(f, " VALOR  ", w.W_VLR, " w_Hrs$ ", w.W_HRS, " TNM:Hrs_Dia ", tnm.HRS_DIA, " Dias_Pro$ ",
          w.DIAS_PRO);
  }
  if (x != nullptr) x->projected_pay = w.W_VLR;
}

// No pay in the accumulation range: the current hourly salary over the bonus
// days, the days before a recent change at the previous one.
void FallBack(Frame& f) {
  WorkArea& w = *f.work;
  const Tbc& t = f.TBC;
  const Glo& g = f.h.GLO;
  Long last_change = DayNumberOf(f.h.EMP.F_ULT_SALAR);
  w.DIAS_CMB = BonusDays(last_change, t.F_FINALSEM);
  Trace(f, "Dias_CMB$ ", w.DIAS_CMB, " TBC:F_FinalSem ", TraceDate{static_cast<Real>(t.F_FINALSEM)},
        " EMP:F_ULT_SALAR ", TraceDate{static_cast<Real>(last_change)});
  // An hourly salary times days, with W_HRS set to the same days, so the caller's division gives
  // an hourly salary again: 10000 * 60 / 60 = 10000.
  w.W_VLR = g.W_SALH_ACT * w.DIAS_PRIMA;
  w.W_HRS = w.DIAS_PRIMA;
  Trace(f, " W_VLR$ ", w.W_VLR, " GLO:W_SALH_ACT ", g.W_SALH_ACT, " DIAS_PRIMA$ ", w.DIAS_PRIMA,
        " W_HRS$ ", w.W_HRS, " DIAS_CMB$ ", w.DIAS_CMB, " TBC:Dias_Cambio ", t.DIAS_CAMBIO);
  ExplainedEmployee* x = Explained(f.h);
  if (x != nullptr) {
    x->fallback = true;
    x->change_days = w.DIAS_CMB;
    x->change_limit = t.DIAS_CAMBIO;
  }
  // A change fewer than DIAS_CAMBIO days before the semester's end is weighted by days. With 180
  // bonus days, 60 of them since a rise from 9000 to 10000, the pay is 120 * 9000 + 60 * 10000 =
  // 1680000, or about 9333 once divided by 180. W_SALH_ANT must already be set.
  if (t.DIAS_CAMBIO > w.DIAS_CMB) {
    w.W_VLR = (w.DIAS_PRIMA - w.DIAS_CMB) * g.W_SALH_ANT;
    w.W_VLR = g.W_SALH_ACT * w.DIAS_CMB + w.W_VLR;
    Trace(f, "W_VLR$ ", w.W_VLR, " GLO:W_SALH_ANT ", g.W_SALH_ANT, " DIAS_PRIMA$ ", w.DIAS_PRIMA,
          " GLO:W_SALH_ACT ", g.W_SALH_ACT, " DIAS_CMB$ ", w.DIAS_CMB);
    if (x != nullptr) x->blended = true;
  }
  if (x != nullptr) {
    x->fallback_pay = w.W_VLR;
    x->fallback_hours = w.W_HRS;
  }
}

}  // namespace

void ComputeSalaryBase(Frame& f) {
  WorkArea& w = *f.work;
  const Tbc& t = f.TBC;
  const TnmRecord& tnm = f.h.TNM;
  const Glo& g = f.h.GLO;
  Trace(f, "TBC:TIPO_SAL ", t.TIPO_SAL, " GLO:W_SALH_ACT ", g.W_SALH_ACT, " TNM:HRS_DIA ",
        tnm.HRS_DIA);
  ExplainedEmployee* x = Explained(f.h);
  if (x != nullptr) x->base_reached = true;
  if (t.TIPO_SAL.Trimmed() != "P") {
    w.SAL_PRO_LIQ = g.W_SALH_ACT * tnm.HRS_DIA;
    // This way has no hours to report, so the field is blanked.
    f.RPT.H_SEM.Clear();
    if (x != nullptr) x->daily_base = w.SAL_PRO_LIQ;
    return;
  }
  if (x != nullptr) x->average = true;
  Long seniority = DayNumberOf(f.h.EMP.F_ANTIGUEDAD);
  Accumulate(f, seniority);
  if (t.F_INICIALPR < t.F_FINALPR) Project(f, seniority);
  // W_VLR holds the projected pay here, or 0 when Project() did not run.
  w.W_VLR = w.W_VLR + w.W_VLR_P;
  w.W_HRS = w.DIAS_PRO * tnm.HRS_DIA * w.FACT + w.W_HRS_P;
  // Shown before FallBack() can replace the hours with a count of days.
  f.RPT.H_SEM.Show("n8.2", w.W_HRS);
  Trace(f, "PRIM$ ", w.PRIM);
  if (x != nullptr) {
    x->total_pay = w.W_VLR;
    x->total_hours = w.W_HRS;
    x->accumulated_pay = w.PRIM;
  }
  // Overwrites both W_VLR and W_HRS, so pay from earlier spells and the projection no longer
  // counts.
  if (w.PRIM <= 0) FallBack(f);
  if (w.W_HRS != 0) {
    w.W_VLR = w.W_VLR / w.W_HRS;
  } else {
    w.W_VLR = 0;
    // With no hours to divide by, the base becomes 0 and the frame is flagged, as
    // LookupPreviousSalary() does for a zero divisor.
    f.no_base = true;
  }
  w.SAL_PRO_LIQ = w.W_VLR * tnm.HRS_DIA;
  if (x != nullptr) {
    x->hourly_base = w.W_VLR;
    x->daily_base = w.SAL_PRO_LIQ;
  }
  Trace(f, "w_vlr$ ", w.W_VLR, " W_HRS$ ", w.W_HRS, " sal_pro_LIQ$ ", w.SAL_PRO_LIQ,
        " TNM:HRS_DIA ", tnm.HRS_DIA);
}

}  // namespace tavlo
