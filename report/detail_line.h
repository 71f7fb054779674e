// The detail line of the report and its comma-separated twin in the text file
// of the destination "Archivo".
//
// Thread safety: works on the frame of the calling thread's run.
// Failure contract: a line that cannot be appended to the text file is named
// once in the run's failures; the run goes on.
#ifndef TAVLO_REPORT_DETAIL_LINE_H_
#define TAVLO_REPORT_DETAIL_LINE_H_

#include <string>

#include "frame/frame.h"

namespace tavlo {

// The 13 values of the detail line, each followed by a comma.
std::string DetailTextLine(const Frame& f);

// Prints the detail band and, for "Archivo", writes the text line.
void PrintDetailLine(Frame& f);

}  // namespace tavlo

#endif  // TAVLO_REPORT_DETAIL_LINE_H_
