/*
 * Turns the current employee's frame into up to three outputs: a line kept on the run, a printed
 * detail and a comma-separated line of the text file. PrintDetailLine drives them all, and
 * PrintLineWithoutNovelty marks and counts the line before calling it. NoteLineNovelty later adds
 * the novelty to the kept line; it looks only at the last one, so it must run before another
 * employee's line is kept.
 */
#include "report/detail_line.h"

#include "host/base/csv_field.h"
#include "host/print/text_file.h"
#include "report/destinations.h"
#include "report/output_notes.h"
#include "tavlo/pictures.h"
#include "tavlo/report_engine.h"
#include "tavlo/staging.h"

namespace tavlo {

namespace {

// Appends TextValue(value) to `out`.
void AppendTextValue(std::string_view value, std::string* out) { AppendCsvField(out, value); }

}  // namespace

std::string TextValue(std::string_view value) {
  std::string out;
  AppendTextValue(value, &out);
  return out;
}

// Builds thirteen values in a fixed order, each followed by a comma, so the line also ends in one.
// Text goes through the CSV quoting; formatted numbers are added as they are.
std::string DetailTextLine(const Frame& f) {
  const Rpt& r = f.RPT;
  std::string line;
  line.reserve(decltype(TextFile::STRING)::kSize + 1);
  auto add = [&line](std::string_view value) {
    line.append(value);
    line.push_back(',');
  };
  auto text = [&line](std::string_view value) {
    AppendTextValue(value, &line);
    line.push_back(',');
  };
  auto number = [](const auto& field) { return field.value(); };
  text(f.h.EMP.EMPLEADO.Trimmed());
  text(r.NOMBRE.Trimmed());
  add(FormatNumber("D6.", r.FCH_ING.value()));
  add(FormatNumber("n015.2", number(r.SLR_DIA)));
  add(FormatNumber("n06", number(r.DIA_PRM)));
  add(FormatNumber("n06.2", number(r.DIA_AUS)));
  add(FormatNumber("n015", number(r.PRM_SEM)));
  add(FormatNumber("n-015", number(r.VLR_LEG)));
  text(r.REL_SND.Trimmed());
  text(r.CDG_CCO.Trimmed());
  text(r.OBS_ERR.Trimmed());
  text(f.h.EMP.TP_CONTR.Trimmed());
  add(FormatNumber("n015.2", number(r.H_SEM)));
  return line;
}

void KeepReportLine(Frame& f) {
  Host& h = f.h;
  const Rpt& r = f.RPT;
  ReportLine line;
  line.employee = std::string(h.EMP.EMPLEADO.Trimmed());
  line.name = std::string(r.NOMBRE.Trimmed());
  line.hire_date = r.FCH_ING.value();
  line.cost_centre = std::string(h.EMP.CCOSTO.Trimmed());
  line.observation = std::string(r.OBS_ERR.Trimmed());
  // An employee without salary reaches no value: the line's other fields are
  // blank, whatever the computation still holds.
  line.computed = f.work != nullptr && f.work->SIN_SALARIO == 0;
  if (line.computed) {
    line.days_paid = f.work->DIAS_PORC;
    line.value = h.GLO.W_VLR_LIQ;
    line.shown_value = r.VLR_LEG.value();
  }
  h.run.lines.push_back(std::move(line));
}

// Does nothing when lines are not kept, none exists yet, or the last one belongs to another
// employee than the NVN buffer.
void NoteLineNovelty(Host& h) {
  if (!h.run.keep_lines || h.run.lines.empty()) return;
  ReportLine& line = h.run.lines.back();
  if (line.employee != h.NVN.EMPLEADO.Trimmed()) return;
  line.novelty = true;
  line.novelty_value = h.NVN.VALOR;
  line.novelty_hours = h.NVN.HORAS;
}

void PrintDetailLine(Frame& f) {
  // Comes first, so the early returns below, which concern only the text file, never cost the run
  // its kept line.
  if (f.h.run.keep_lines) KeepReportLine(f);
  if (f.report) f.report->PrintDetail();
  if (!IsFileDestination(f.h) || f.text_file == nullptr) return;
  TextFile& file = *f.text_file;
  if (!file.is_open()) return;  // already named when it could not be made
  const std::string line = DetailTextLine(f);
  constexpr size_t kRecord = decltype(file.STRING)::kSize;
  // Measured in characters, not bytes: an accented letter that takes two bytes in UTF-8 counts
  // once against the record.
  if (Utf8Length(line) > kRecord) {
    // Cut to the record, a quoted value would lose its closing quote and run
    // on into the lines after it.
    NoteFailure(f.h, WithFinalNames(f.h.run, std::string(file.NAME.View())) +
                         ": cannot write the line of " + std::string(f.h.EMP.EMPLEADO.Trimmed()) +
                         ": " + std::to_string(Utf8Length(line)) + " characters, more than the " +
                         std::to_string(kRecord) + " of a line");
    return;
  }
  file.STRING.Clear();
  file.STRING.Set(line);
  Status appended = file.Append();
  if (!appended.ok()) {
    // A file short of a line is never put in place.
    SpoilOutput(f.h.run, std::string(file.NAME.View()));
    NoteFailure(f.h, WithFinalNames(f.h.run, appended.message()));
  }
}

// A blank observation becomes the note alone. Otherwise the note follows after "; ": "Ausente"
// gives 7 + 2 + 11 = 20 characters. When the sum exceeds the field's width, the observation is
// returned without the note, so that neither is cut.
std::string ObservationWithoutNovelty(std::string_view observation) {
  constexpr std::string_view kNote = "Sin Novedad";
  constexpr size_t kWidth = decltype(Rpt::OBS_ERR)::kSize;
  std::string kept(TrimRight(observation));
  if (kept.empty()) return std::string(kNote);
  if (Utf8Length(kept) + 2 + kNote.size() > kWidth) return kept;
  return kept + "; " + std::string(kNote);
}

void PrintLineWithoutNovelty(Frame& f, Real value) {
  Rpt& r = f.RPT;
  // Must precede PrintDetailLine, since the kept line and the text line both read OBS_ERR. A
  // second call for the same frame would add the note again if it fits.
  r.OBS_ERR.Set(ObservationWithoutNovelty(r.OBS_ERR.View()));
  RunState& run = f.h.run;
  run.lines_without_novelty = run.lines_without_novelty + 1;
  run.lines_without_novelty_value.Add(value);
  PrintDetailLine(f);
}

}  // namespace tavlo
