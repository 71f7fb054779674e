// The run's trace: one line appended to RRU for every step worth seeing,
// while the trace switch of the frame is on.
//
// A line is its pieces joined with nothing in between:
//   a text (a literal, a Fixed or a Text field)  as it stands, blanks included;
//   a ShownFigure                                its text, blanks included;
//   a Real                                       its plain text (PlainReal);
//   a Long                                       its digits;
//   TraceDate{day}                               the day with "D6.".
// The line goes into RRU.LINEA, blank-padded or cut at 1,500 characters.
//
//   Trace(f, pieces...)        builds and appends the line only when the switch
//                              is on; a failed append is lost.
//   TraceTested(f, pieces...)  the same, but a failed append stops the run
//                              with "ERROR ADD RRU " + error text + " " + code.
//
// Thread safety: works on the frame of the calling thread's run.
// Failure contract: only TraceTested() stops the run (Stop()).
// REQUIRES: the host has an engine attached.
#ifndef TAVLO_FRAME_TRACE_H_
#define TAVLO_FRAME_TRACE_H_

#include <string>
#include <string_view>

#include "frame/frame.h"
#include "frame/shown_figure.h"
#include "tavlo/types.h"

namespace tavlo {

// A day number shown as a date ("D6.") in a trace line.
struct TraceDate {
  Real day;
};

namespace trace_internal {

void Put(std::string& line, std::string_view text);
void Put(std::string& line, Real value);
void Put(std::string& line, Long value);
void Put(std::string& line, TraceDate date);
template <size_t N>
void Put(std::string& line, const Fixed<N>& text) {
  Put(line, text.View());
}
template <size_t N>
void Put(std::string& line, const ShownFigure<N>& figure) {
  Put(line, std::string_view(figure.Text()));
}
template <size_t N>
void Put(std::string& line, const Text<N>& text) {
  Put(line, text.View());
}

}  // namespace trace_internal

// The line of `pieces`.
template <class... P>
std::string TraceText(const P&... pieces) {
  std::string line;
  (trace_internal::Put(line, pieces), ...);
  return line;
}

// Appends `line` to RRU; false when the engine refused it.
bool AppendTraceLine(Frame& f, std::string_view line);

template <class... P>
void Trace(Frame& f, const P&... pieces) {
  if (f.trace == 0) return;
  AppendTraceLine(f, TraceText(pieces...));
}

// Stops the run when the append of `line` fails.
void AppendTestedTraceLine(Frame& f, std::string_view line);

template <class... P>
void TraceTested(Frame& f, const P&... pieces) {
  if (f.trace == 0) return;
  AppendTestedTraceLine(f, TraceText(pieces...));
}

}  // namespace tavlo

#endif  // TAVLO_FRAME_TRACE_H_
