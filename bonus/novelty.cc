/*
 * Fills the host's NVN record from the current employee, concept and period and appends it through
 * a table that can hold rows back and send them together. KeptNovelties turns that holding on for
 * its own lifetime and WriteNovelty() appends the same way with or without it, so outside such a
 * scope a row goes at once.
 */
#include "bonus/novelty.h"

#include <string>

#include "host/runtime/runtime.h"
#include "report/detail_line.h"
#include "tavlo/calendar.h"

namespace tavlo {
namespace {

// The buffer holds the refused row.
[[noreturn]] void StopOnRefusedNovelty(Host& h, const Status& why) {
  Stop("ERROR ADD NVN " + std::string(h.NVN.EMPLEADO.Trimmed()) + " " + why.message() + " " +
       std::to_string(why.number()));
}

}  // namespace

KeptNovelties::KeptNovelties(Frame& f) : h_(f.h) {
  f.SEC_NOV = 1;
  // A nonzero rows_per_append of the run takes the place of the default batch size.
  h_.nvn.KeepAppends(h_.run.rows_per_append != 0 ? h_.run.rows_per_append : kNoveltiesPerInsert);
}

KeptNovelties::~KeptNovelties() {
  if (!sent_) h_.nvn.Close();  // drops the kept rows
  h_.nvn.KeepAppends(1);
}

void KeptNovelties::Send() {
  // Set before sending: a refused row makes StopOnRefusedNovelty() throw, and the destructor then
  // skips Close().
  sent_ = true;
  Status s = h_.nvn.SendKept();
  if (!s.ok()) StopOnRefusedNovelty(h_, s);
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
  Status s = h.nvn.AppendKept();
  if (!s.ok()) StopOnRefusedNovelty(h, s);
  // The number and the totals move only after the append succeeds, so a row refused here leaves
  // them as they were.
  f.SEC_NOV = f.SEC_NOV + 1;
  h.GLO.NUMERO = h.GLO.NUMERO + 1;
  h.GLO.VALORES = h.GLO.VALORES + n.VALOR;
  h.GLO.HORAS = h.GLO.HORAS + n.HORAS;
  h.run.novelties_value.Add(n.VALOR);
  h.run.novelties_hours.Add(n.HORAS);
  if (ExplainedEmployee* x = Explained(h)) {
    x->novelty_written = true;
    x->novelty_value = n.VALOR;
    x->novelty_hours = n.HORAS;
    x->novelty_date = DayNumberOf(n.FECHA);
    x->novelty_sequence = n.SECUENCIA;
  }
  NoteLineNovelty(h);
}

}  // namespace tavlo
