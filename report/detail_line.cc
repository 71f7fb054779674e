#include "report/detail_line.h"

#include "report/destinations.h"
#include "report/output_notes.h"
#include "tavlo/pictures.h"
#include "tavlo/report_engine.h"
#include "tavlo/text_file.h"

namespace tavlo {

std::string DetailTextLine(const Frame& f) {
  const Rpt& r = f.RPT;
  std::string line;
  auto add = [&line](std::string_view value) {
    line.append(value);
    line.push_back(',');
  };
  auto number = [](const auto& field) { return DeformatNumber(field.View()); };
  add(f.h.EMP.EMPLEADO.Trimmed());
  add(r.NOMBRE.Trimmed());
  add(FormatNumber("D6.", DeformatDate(r.FCH_ING.View())));
  add(FormatNumber("n015.2", number(r.SLR_DIA)));
  add(FormatNumber("n06", number(r.DIA_PRM)));
  add(FormatNumber("n06.2", number(r.DIA_AUS)));
  add(FormatNumber("n015", number(r.PRM_SEM)));
  add(FormatNumber("n-015", number(r.VLR_LEG)));
  add(r.REL_SND.Trimmed());
  add(r.CDG_CCO.Trimmed());
  add(r.OBS_ERR.Trimmed());
  add(f.h.EMP.TP_CONTR.Trimmed());
  add(FormatNumber("n015.2", number(r.H_SEM)));
  return line;
}

void PrintDetailLine(Frame& f) {
  if (f.report) f.report->PrintDetail();
  if (!IsFileDestination(f.h) || f.text_file == nullptr) return;
  TextFile& file = *f.text_file;
  if (!file.is_open()) return;  // already named when it could not be made
  file.STRING.Clear();
  file.STRING.Set(DetailTextLine(f));
  Status appended = file.Append();
  if (!appended.ok()) NoteFailure(f.h, appended.message());
}

}  // namespace tavlo
