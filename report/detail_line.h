// The detail line of the report and its comma-separated twin in the text file
// of the destination "Archivo". A line that gets no novelty (a value of zero
// or less, or no salary) says so in its observation and is counted in the
// run's state, so that the report's general total can be reconciled with the
// novelties' total.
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

// Prints the detail band and, for "Archivo", writes the text line. With
// RunState::keep_lines, first keeps the line's figures (KeepReportLine()).
void PrintDetailLine(Frame& f);

// Appends the figures of the detail line about to be printed to
// RunState::lines.
void KeepReportLine(Frame& f);

// The novelty in the NVN buffer, just written for the line printed last,
// gives that line its value and hours (with RunState::keep_lines).
void NoteLineNovelty(Host& h);

// The observation of a line that gets no novelty, from the observation it
// has: "Sin Novedad" when it has none; else the observation, then "; " and
// "Sin Novedad" when the whole fits in the field's 25 characters; else the
// observation as it stands, whole (the observations that the computation
// writes, "Sin Salario Definido" and "Sin Base de Liquidacion", are
// themselves reasons for no novelty and leave no room for more).
std::string ObservationWithoutNovelty(std::string_view observation);

// Prints the detail line of an employee who gets no novelty, whose line adds
// `value` to the report's total (0 for a line without salary): the line's
// observation becomes ObservationWithoutNovelty() of it, and the line and its
// value are counted in the run's state (RunState::lines_without_novelty and
// lines_without_novelty_value).
void PrintLineWithoutNovelty(Frame& f, Real value);

}  // namespace tavlo

#endif  // TAVLO_REPORT_DETAIL_LINE_H_
