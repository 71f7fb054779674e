// The detail line of the report and its comma-separated twin in the text file
// of the destination "Archivo".
//
// Thread safety: works on the frame of the calling thread's run.
// Failure contract: a line that cannot be appended to the text file, or that
// is longer than the file's record of 255 bytes (only quoting can make it so),
// is named in the run's failures and left out; the run goes on.
#ifndef TAVLO_REPORT_DETAIL_LINE_H_
#define TAVLO_REPORT_DETAIL_LINE_H_

#include <string>
#include <string_view>

#include "frame/frame.h"

namespace tavlo {

// A text value of the line as RFC 4180 writes it: as it stands, or, when it
// holds a comma, a double quote or a line break, in double quotes with each
// double quote inside doubled.
std::string TextValue(std::string_view value);

// The 13 values of the detail line, each followed by a comma.
std::string DetailTextLine(const Frame& f);

// Prints the detail band and, for "Archivo", writes the text line.
void PrintDetailLine(Frame& f);

}  // namespace tavlo

#endif  // TAVLO_REPORT_DETAIL_LINE_H_
