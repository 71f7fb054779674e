#include "report/output.h"

#include "report/destinations.h"
#include "report/p1_report.h"
#include "report/report_objects.h"

namespace tavlo {

TextFile& ThreadTextFile() {
  thread_local TextFile file;
  return file;
}

void PrepareReport(Frame& f) {
  f.text_file = &ThreadTextFile();
  f.report = std::make_unique<Report>(P1ReportLayout(f));
  f.pages = std::make_unique<PageList>();
  f.second_list = std::make_unique<PageList>();
  PreviewTerminal terminal;
  terminal.interactive = f.h.device.interactive;
  terminal.batch_answer = f.h.device.print;
  f.previewer = std::make_unique<PrintPreview>(terminal);
}

}  // namespace tavlo
