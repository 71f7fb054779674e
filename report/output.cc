#include "report/output.h"

#include <string>

#include "host/print/preview.h"
#include "host/print/text_file.h"
#include "host/runtime/runtime.h"
#include "report/destinations.h"
#include "report/metafile.h"
#include "report/output_notes.h"
#include "report/p1_report.h"
#include "tavlo/report_engine.h"
#include "tavlo/staging.h"

namespace tavlo {
namespace {

ReportFont FontOf(const Syf& s) {
  ReportFont font;
  font.typeface = s.TYPEFACE.Str();
  font.size = s.FONTSIZE;
  font.color = static_cast<uint32_t>(s.FONTCOLOR);
  font.style = s.FONTSTYLE;
  return font;
}

void AskThePreview(Frame& f) {
  PrintPreview& preview = *f.previewer;
  preview.Init(f.pages.get());
  preview.SetOption(PreviewOption::kPageNumbers, true);
  preview.SetReport(f.report.get());
  // The progress window stays above the preview's question, at 100 per cent.
  if (f.h.device.interactive && f.progress != nullptr) f.progress->Release();
  bool print = preview.Display(1, 1, 1, 0);
  preview.Kill();
  if (print) f.report->SetPrintOnClose(true);
}

// Makes SYF:SAVPRINTER current again, unless the current printer is that one
// already (its name may be longer than the field).
void PutPrinterBack(Host& h) {
  const decltype(h.SYF.SAVPRINTER) current(h.printer.current);
  if (current.View() != h.SYF.SAVPRINTER.View()) h.printer.current = h.SYF.SAVPRINTER.Str();
  h.printer.to_file = false;
}

}  // namespace

void PrepareReport(Frame& f) {
  f.text_file = std::make_unique<TextFile>();
  f.report = std::make_unique<Report>(P1ReportLayout(f));
  f.pages = std::make_unique<PageList>();
  f.second_list = std::make_unique<PageList>();
  PreviewTerminal terminal;
  terminal.interactive = f.h.device.interactive;
  terminal.batch_answer = f.h.device.print;
  terminal.desktop = f.h.device.desktop_viewer;
  f.previewer = std::make_unique<PrintPreview>(terminal);
}

void ApplyPrinterSettings(Frame& f) {
  Syf& s = f.h.SYF;
  PrinterState& printer = f.h.printer;
  // SYF:GENPRINT is the printer of every print of the run, not only of the
  // print file; the printer current before is kept to be put back when the
  // report is closed. A current printer whose name is longer than the field
  // keeps its whole name when the request names no other printer.
  s.SAVPRINTER.Set(printer.current);
  const decltype(s.GENPRINT) current(printer.current);
  if (!s.GENPRINT.View().empty() && s.GENPRINT.View() != current.View()) {
    printer.current = s.GENPRINT.Str();
  }
  if (s.DESTINO.Trimmed() == "Disco") {
    printer.to_file = true;
    printer.file = OutputBase(f.h);
  }
  printer.copies = s.NCOPIAS;
}

void OpenTextFile(Frame& f) {
  if (!IsFileDestination(f.h) || f.text_file == nullptr) return;
  // Written under a temporary name and put in place after the commit, so the
  // ".syt" of an earlier run stays until this one is recorded.
  RunState& run = f.h.run;
  std::string name = OutputBase(f.h) + ".syt";
  std::string temp;
  Status made = StageOutput(run, name, &temp);
  if (made.ok()) {
    f.text_file->NAME.Set(temp);
    made = f.text_file->Open(FileAccess::kReadWriteDenyWrite);
  }
  if (!made.ok()) {
    SpoilOutput(run, name);
    NoteFailure(f.h, WithFinalNames(run, made.message()));
  }
}

void ShowReport(Frame& f) {
  Report& report = *f.report;
  const Syf& s = f.h.SYF;
  report.Open();
  if (s.SLCFONT != 0) {
    ReportFont font = FontOf(s);
    for (int i = 0; i < report.ControlCount(); ++i) report.SetControlFont(i, font);
  }
  if (s.LANDSCAPE != 0) report.SetLandscape(true);
  report.SetPaper(FindPaper(f.h.device.paper));
  report.SetPreview(f.pages.get());
  // The page images are read by the "MetaFile" copies and by the preview at a
  // terminal; the pages themselves only when they may be printed. A batch run
  // without printing keeps neither.
  const DeviceRequest& device = f.h.device;
  report.SetPageImages(DestinationIs(f.h, "METAFILE") || device.interactive);
  report.SetKeepPages(device.interactive || device.print);
}

void EndReport(Frame& f) {
  Report& report = *f.report;
  report.EndPage();
  for (const std::string& error : report.errors()) NoteFailure(f.h, error);
  if (DestinationIs(f.h, "METAFILE")) {
    // A page image that failed is named after its copy there.
    WriteMetafiles(f);
  } else if (report.has_folder()) {
    for (size_t i = 0; i < f.pages->Records(); ++i) {
      if (report.ImageError(static_cast<int>(i) + 1) == 0) continue;
      NoteFailure(f.h, "page image " + f.pages->Get(i).FILENAME.Str() + ": cannot be written");
    }
  }
  AskThePreview(f);
}

void CloseReport(Frame& f) {
  if (IsFileDestination(f.h) && f.text_file != nullptr && f.text_file->is_open()) {
    // The last lines are written here: a file short of them is never put in
    // place.
    std::string name(f.text_file->NAME.View());
    Status closed = f.text_file->Close();
    if (!closed.ok()) {
      SpoilOutput(f.h.run, name);
      NoteFailure(f.h, WithFinalNames(f.h.run, closed.message()));
    }
  }
  if (f.report) f.report->Close(f.h.printer, f.h.run);
  PutPrinterBack(f.h);
  if (f.pages) f.pages->Free();
  if (!f.h.run.defer_outputs) PublishOutputs(f.h.run);
}

}  // namespace tavlo
