#include "bonus/prior_spells.h"

#include <string>

#include "bonus/day_count.h"
#include "bonus/payroll_sum.h"
#include "bonus/statement.h"
#include "frame/trace.h"
#include "tavlo/calendar.h"
#include "tavlo/routines.h"

namespace tavlo {
namespace {

void CountSpell(Frame& f, Long retired, Long started) {
  WorkArea& w = *f.work;
  const Tbc& t = f.TBC;
  Trace(f, "F_Ctl$ ", w.F_CTL, "EMR:F_RETIRO ", retired);
  if (retired > w.F_CTL) Trace(f, "F_Ctl$ ", w.F_CTL, "EMR:F_RETIRO ", retired);
  w.F_CTL = started;
  w.F_FIN = retired;
  Trace(f, "EMR:f_antiguedad ", started, "wFchLim$ ", w.WFCHLIM);
  if (w.WFCHLIM > started) w.F_CTL = w.WFCHLIM;
  w.DIAS_T_T = w.DIAS_T_T + CommercialDays(w.F_CTL, w.F_FIN);
  Trace(f, "Dias_T_T$ ", w.DIAS_T_T, "F_FIN$ ", TraceDate{w.F_FIN}, "EMR:f_antiguedad ", started,
        "TBC:F_INIACU ", t.F_INIACU);
  if (started < t.F_INIACU) w.F_CTL = t.F_INIACU;
  w.PRMANT = SumOf(f, t.AGRUP_CPT_AC, w.F_CTL, w.F_FIN, 0);
  Trace(f, "PrmAnt$ ", w.PRMANT);
  if (w.PRMANT > 0) w.SINPRM = 1;
  w.W_VLR = 0;
  w.W_HRS = 0;
  w.W_VLR = SumOf(f, t.AGRUP_CPT_BA, w.F_CTL, w.F_FIN, 0);
  w.W_HRS = SumOf(f, t.AGRUP_CPT_BH, w.F_CTL, w.F_FIN, 1);
  w.W_AUS_P = SumOf(f, t.AGRUP_CPT_AU, w.F_CTL, w.F_FIN, 1);
  w.W_VLR_P = w.W_VLR_P + w.W_VLR;
  w.W_HRS_P = w.W_HRS_P + w.W_HRS;
  Trace(f, "W_VLR$ ", w.W_VLR, "W_HRS$ ", w.W_HRS, " W_VLR$ ", w.W_VLR, " W_HRS$ ", w.W_HRS,
        "W_AUS_P$ ", w.W_AUS_P, "W_VLR_P$ ", w.W_VLR_P, "W_HRS_P$ ", w.W_HRS_P);
}

}  // namespace

void AddPriorSpells(Frame& f) {
  Host& h = f.h;
  WorkArea& w = *f.work;
  w.F_CTL = 0;
  std::string sql = "SELECT * FROM EMR WHERE EMR.EMPLEADO   = ";
  sql += FNSQLFMT(h.EMP.EMPLEADO.View());
  sql += " ";
  sql += "ORDER BY EMR.F_RETIRO";
  SetSql(f.sql2.get(), sql);
  SendOrStop(h.emr, SqlOf(f.sql2.get()));
  while (h.emr.Next()) {
    Long retired = DayNumberOf(h.EMR.F_RETIRO);
    Long started = DayNumberOf(h.EMR.F_ANTIGUEDAD);
    Trace(f, "EMR:F_RETIRO ", retired, "wFchLim$ ", w.WFCHLIM);
    if (!(retired > w.WFCHLIM)) continue;
    CountSpell(f, retired, started);
  }
}

}  // namespace tavlo
