// Printing: the rendered pages of a report as one PDF, into the print file
// when printing to a file is on, otherwise handed to the system print command
// (`lp -d PRINTER -n COPIES FILE`, run without a shell) for the current
// printer.
//
// Thread safety: reentrant; runs a child process and waits for it.
// Failure contract: returns an ok status when the pages were printed or
// written, else an error whose message names what failed ("no printer to
// print to: ..." when there is no printer name or no print command). Never a
// silent success.
#ifndef TAVLO_HOST_PRINT_PRINTER_H_
#define TAVLO_HOST_PRINT_PRINTER_H_

#include <string>
#include <vector>

#include "tavlo/host.h"
#include "tavlo/report_engine.h"
#include "tavlo/status.h"

namespace tavlo {

// `*written` gets the print file when one was written.
Status PrintPages(const std::vector<PageImage>& pages, int width, int height,
                  const PrinterState& printer, std::string* written);

// Runs `lp` on `file`; the print command is looked up on PATH.
Status SendToPrinter(const std::string& file, const std::string& printer, int copies);

}  // namespace tavlo

#endif  // TAVLO_HOST_PRINT_PRINTER_H_
