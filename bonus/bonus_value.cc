/*
 * Turns the bonus days and the daily salary base into the bonus value. Absence hours become days
 * and are taken off first; the rest is prorated over the semester, shown on the detail line and
 * added to the run total. Any failed divisor or non-finite result raises no_base, which forces the
 * value to 0.
 */
#include "bonus/bonus_value.h"

#include <cmath>

#include "frame/trace.h"

namespace tavlo {

bool ComputeBonusValue(Frame& f) {
  WorkArea& w = *f.work;
  Glo& g = f.h.GLO;
  const Tbc& t = f.TBC;
  Real hours_per_day = f.h.TNM.HRS_DIA;
  if (hours_per_day != 0) {
    w.WDIAAUS = w.W_AUS_P / hours_per_day;
  } else {
    w.WDIAAUS = 0;
    f.no_base = true;
  }
  w.DIAS_PORC = w.DIAS_PRIMA - w.WDIAAUS;
  Trace(f, "wDiaAus$ ", w.WDIAAUS, "Dias_Porc$ ", w.DIAS_PORC, " dias_prima$ ", w.DIAS_PRIMA);
  Real value = 0;
  if (t.DIAS_SEM != 0) {
    // 90 days, 30 paid, a base of 80,000 and a 180-day semester give 1,200,000.
    value = w.DIAS_PORC * t.DIAS_PAG * w.SAL_PRO_LIQ / t.DIAS_SEM;
  } else {
    f.no_base = true;
  }
  if (!std::isfinite(value) || !std::isfinite(w.DIAS_PORC * hours_per_day)) f.no_base = true;
  // The flag is not cleared here, so one raised before the call also zeroes the value.
  if (f.no_base) {
    value = 0;
    f.RPT.OBS_ERR.Set("Sin Base de Liquidacion");
  }
  g.W_VLR_LIQ = value;
  Trace(f, "GLO:w_Vlr_Liq ", g.W_VLR_LIQ, " Dias_Porc$ ", w.DIAS_PORC, " TBC:DIAS_PAG ", t.DIAS_PAG,
        " SAL_PRO_LIQ$ ", w.SAL_PRO_LIQ, " TBC:DIAS_SEM ", t.DIAS_SEM, " FORMULA ES ",
        " GLO:w_Vlr_Liq   = Dias_Porc$ * TBC:DIAS_PAG * SAL_PRO_LIQ$ / TBC:DIAS_SEM ");
  Rpt& r = f.RPT;
  r.PRM_SEM.Show("n11", w.W_VLR);
  r.DIA_PRM.Show("n6", w.DIAS_PORC);
  r.DIA_AUS.Show("n6.2", w.WDIAAUS);
  r.VLR_LEG.Show("n11", g.W_VLR_LIQ);  // finite: a value that is not is 0 above
  f.TO_PRIM = f.TO_PRIM + g.W_VLR_LIQ;
  w.HORAS_NOV = w.DIAS_PORC * hours_per_day;
  if (ExplainedEmployee* x = Explained(f.h)) {
    x->value_reached = true;
    x->absence_hours = w.W_AUS_P;
    x->absence_days = w.WDIAAUS;
    x->days_paid = w.DIAS_PORC;
    x->bonus_days = t.DIAS_PAG;
    x->semester_days = t.DIAS_SEM;
    x->daily_base = w.SAL_PRO_LIQ;
    x->value = g.W_VLR_LIQ;
    x->novelty_hours = w.HORAS_NOV;
  }
  Trace(f, "RPT:Prm_Sem ", r.PRM_SEM, "RPT:Dia_Prm ", r.DIA_PRM, "RPT:Dia_Aus ", r.DIA_AUS,
        "RPT:Vlr_Leg ", r.VLR_LEG, "To_Prim$ ", f.TO_PRIM, "NVN:Horas ", w.HORAS_NOV,
        " GLO:w_vlr_liq ", g.W_VLR_LIQ);
  // Negative days of a fixed contract can make the value negative, which also returns false.
  return g.W_VLR_LIQ > 0;
}

}  // namespace tavlo
