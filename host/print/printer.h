// Printing: the rendered pages of a report as one PDF, into the print file
// when printing to a file is on (the copies collated in that one file),
// otherwise handed to the system print command (`lp -d PRINTER -n COPIES
// FILE`, run without a shell, with `-o media=MEDIA` before FILE when the pages
// are fitted on a paper) for the current printer. Both wait for the
// run's commit: the print file is staged as an output of the run, the PDF for
// the printer as a print job (staging.h).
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

// Writes the pages, fitted on `paper` when one is given (pdf_writer.h), and
// stages them in `run`: the print file as an output, or the PDF as a print
// job for the current printer on that paper.
Status PrintPages(const PageWalk& pages, int width, int height, const Paper* paper,
                  const PrinterState& printer, RunState& run);

// Runs `lp` on the file open as `fd`, given to it as its standard input and
// named /dev/stdin, asking for the paper `media` unless it is empty; the
// print command is looked up on PATH. `fd` stays open.
Status SendToPrinter(int fd, const std::string& printer, int copies, const std::string& media = "");

}  // namespace tavlo

#endif  // TAVLO_HOST_PRINT_PRINTER_H_
