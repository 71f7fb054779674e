#include "report/destinations.h"

#include <algorithm>

#include "report/detail_line.h"
#include "report/output.h"
#include "report/report_objects.h"
#include "tavlo/ascii.h"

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
  preview.SetOption(PreviewOption::kFitWidth, true);
  bool print = preview.Display(1, 1, 1, 0);
  preview.Kill();
  if (print) f.report->SetPrintOnClose(true);
}

}  // namespace

bool DestinationIs(const Host& h, std::string_view upper) {
  std::string_view d = h.SYF.DESTINO.Trimmed();
  return std::equal(d.begin(), d.end(), upper.begin(), upper.end(),
                    [](char a, char b) { return AsciiUpper(a) == b; });
}

std::string OutputBase(const Host& h) { return h.SYF.TMPFILE.Str(); }

void NoteFailure(Host& h, const std::string& what) {
  std::vector<std::string>& v = h.run.failures;
  if (std::find(v.begin(), v.end(), what) == v.end()) v.push_back(what);
}

void NoteOutput(Host& h, const std::string& path) {
  std::vector<std::string>& v = h.run.outputs;
  if (std::find(v.begin(), v.end(), path) == v.end()) v.push_back(path);
}

bool MakeEmptyFile(TextFile& file, const std::string& name, std::string* error) {
  file.NAME.Set(name);
  file.Open(FileAccess::kReadWriteDenyWrite);
  file.Close();
  file.Remove();
  bool created = file.Create();
  std::string create_error = file.error();
  file.Close();
  if (file.Open(FileAccess::kReadWriteDenyWrite)) return true;
  *error = created ? file.error() : create_error;
  return false;
}

void ApplyPrinterSettings(Frame& f) {
  Syf& s = f.h.SYF;
  PrinterState& printer = f.h.printer;
  if (s.DESTINO.Trimmed() == "Disco") {
    s.SAVPRINTER.Set(printer.current);
    printer.current = s.GENPRINT.Str();
    printer.to_file = true;
    printer.file = OutputBase(f.h);
  }
  printer.copies = s.NCOPIAS;
}

void OpenTextFile(Frame& f) {
  if (!IsFileDestination(f.h) || f.text_file == nullptr) return;
  std::string name = OutputBase(f.h) + ".syt";
  std::string error;
  if (MakeEmptyFile(*f.text_file, name, &error)) {
    NoteOutput(f.h, name);
  } else {
    NoteFailure(f.h, error);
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
  report.SetPreview(f.pages.get());
}

void EndReport(Frame& f) {
  f.report->EndPage();
  for (const std::string& error : f.report->errors()) NoteFailure(f.h, error);
  if (DestinationIs(f.h, "METAFILE")) WriteMetafiles(f);
  AskThePreview(f);
}

void CloseReport(Frame& f) {
  if (IsFileDestination(f.h) && f.text_file != nullptr) f.text_file->Close();
  if (f.report) f.report->Close(f.h.printer, f.h.run);
  f.h.printer.current = f.h.SYF.SAVPRINTER.Str();
  f.h.printer.to_file = false;
  if (f.pages) f.pages->Free();
}

}  // namespace tavlo
