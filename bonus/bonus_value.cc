#include "bonus/bonus_value.h"

#include <cmath>
#include <string>

#include "bonus/shown_number.h"
#include "frame/trace.h"
#include "report/output.h"
#include "tavlo/calendar.h"
#include "tavlo/pictures.h"
#include "tavlo/runtime.h"

namespace tavlo {
namespace {

// The buffer holds the refused row.
[[noreturn]] void StopOnRefusedNovelty(Host& h) {
  Stop("ERROR ADD NVN " + std::string(h.NVN.EMPLEADO.Trimmed()) + " " +
       std::string(h.nvn.ErrorText()) + " " + std::to_string(h.nvn.ErrorCode()));
}

}  // namespace

void ComputeBonusValue(Frame& f) {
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
    value = w.DIAS_PORC * t.DIAS_PAG * w.SAL_PRO_LIQ / t.DIAS_SEM;
  } else {
    f.no_base = true;
  }
  if (!std::isfinite(value) || !std::isfinite(w.DIAS_PORC * hours_per_day)) f.no_base = true;
  if (f.no_base) {
    value = 0;
    f.RPT.OBS_ERR.Set("Sin Base de Liquidacion");
  }
  g.W_VLR_LIQ = value;
  Trace(f, "GLO:w_Vlr_Liq ", g.W_VLR_LIQ, " Dias_Porc$ ", w.DIAS_PORC, " TBC:DIAS_PAG ", t.DIAS_PAG,
        " SAL_PRO_LIQ$ ", w.SAL_PRO_LIQ, " TBC:DIAS_SEM ", t.DIAS_SEM, " FORMULA ES ",
        " GLO:w_Vlr_Liq   = Dias_Porc$ * TBC:DIAS_PAG * SAL_PRO_LIQ$ / TBC:DIAS_SEM ");
  Rpt& r = f.RPT;
  r.PRM_SEM.Set(ShownNumber("n11", w.W_VLR));
  r.DIA_PRM.Set(ShownNumber("n6", w.DIAS_PORC));
  r.DIA_AUS.Set(ShownNumber("n6.2", w.WDIAAUS));
  r.VLR_LEG.Set(FormatNumber("n11", g.W_VLR_LIQ));
  f.TO_PRIM = f.TO_PRIM + g.W_VLR_LIQ;
  w.HORAS_NOV = w.DIAS_PORC * hours_per_day;
  Trace(f, "RPT:Prm_Sem ", r.PRM_SEM, "RPT:Dia_Prm ", r.DIA_PRM, "RPT:Dia_Aus ", r.DIA_AUS,
        "RPT:Vlr_Leg ", r.VLR_LEG, "To_Prim$ ", f.TO_PRIM, "NVN:Horas ", w.HORAS_NOV,
        " GLO:w_vlr_liq ", g.W_VLR_LIQ);
  PrintDetailLine(f);
  if (g.W_VLR_LIQ > 0) WriteNovelty(f);
}

void FlushNovelties(Frame& f) {
  if (!f.h.nvn.Flush()) StopOnRefusedNovelty(f.h);
}

void WriteNovelty(Frame& f) {
  Host& h = f.h;
  const Glo& g = h.GLO;
  const EmpRecord& e = h.EMP;
  NvnRecord& n = h.NVN;
  h.nvn.Clear();
  n.TIPO_NOM.Set(g.TIPO_NOM.View());
  n.CLASE_NOM.Set(g.CLASE_NOM.View());
  n.SECUENCIA = f.SEC_NOV;
  n.ENVIO.Set(g.ENVIO.View());
  n.ANO.Set(g.ANO.View());
  n.MES.Set(g.MES.View());
  n.PRD.Set(g.PRD.View());
  n.EMPLEADO.Set(e.EMPLEADO.View());
  n.CONCEPTO.Set(h.CPT.CODIGO.View());
  n.HORAS = f.work->HORAS_NOV;
  n.VALOR = g.W_VLR_LIQ;
  n.FECHA = TableDateOf(DayNumberOf(g.F_FINAL));
  n.COD_1.Set(e.CCOSTO.View());
  n.COD_2.Set(e.COD_2.View());
  n.COD_PRD.Set(h.CPR.CODIGO.View());
  n.F_GRABACION = TableDateOf(Today());
  n.COD_3.Set(e.COD_3.View());
  if (!h.nvn.AppendBatched()) StopOnRefusedNovelty(h);
  f.SEC_NOV = f.SEC_NOV + 1;
  h.GLO.NUMERO = h.GLO.NUMERO + 1;
  h.GLO.VALORES = h.GLO.VALORES + n.VALOR;
  h.GLO.HORAS = h.GLO.HORAS + n.HORAS;
}

}  // namespace tavlo
