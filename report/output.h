// The steps of the run's report and where it goes, in the order the entry
// procedure calls them: set-up, printer settings, the text file, showing the
// report, ending it (page images and index, preview) and closing it. The
// detail lines between ShowReport() and EndReport() are detail_line.h's.
//
// Thread safety: works on the frame of the calling thread's run.
// Failure contract: no error here stops the run; an output that cannot be
// written is named in RunState::failures.
#ifndef TAVLO_REPORT_OUTPUT_H_
#define TAVLO_REPORT_OUTPUT_H_

#include "frame/frame.h"

namespace tavlo {

// Set-up: prepares the report with its controls bound to the globals and the
// report fields, and makes the run's text file object, the page list, the
// second list and the previewer.
void PrepareReport(Frame& f);
// Printer settings: keeps the current printer in SYF:SAVPRINTER and makes
// SYF:GENPRINT current; for "Disco" switches printing to the file
// SYF:TMPFILE; sets the number of copies for every destination.
void ApplyPrinterSettings(Frame& f);
// For "Archivo": makes the ".syt" file empty and opens it.
void OpenTextFile(Frame& f);
// Shows the report, applies font and orientation, renders into the page list.
void ShowReport(Frame& f);
// Ends the last page; for "MetaFile" writes the page copies and the index;
// shows the preview and prints when it answers yes.
void EndReport(Frame& f);
// Closes the text file and the report, puts the printer kept in
// SYF:SAVPRINTER back, switches printing to a file off, empties the page
// list.
void CloseReport(Frame& f);

}  // namespace tavlo

#endif  // TAVLO_REPORT_OUTPUT_H_
