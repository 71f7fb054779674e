/*
 * Turns each kind of trace piece into text and stores the finished line through the frame's RRU
 * record; a failed append either comes back as false or stops the run.
 */
#include "frame/trace.h"

#include <cmath>

#include "host/runtime/runtime.h"
#include "tavlo/pictures.h"

namespace tavlo {
namespace trace_internal {

void Put(std::string& line, std::string_view text) { line.append(text); }

void Put(std::string& line, Real value) { line.append(PlainReal(value)); }

void Put(std::string& line, Long value) { line.append(std::to_string(value)); }

void Put(std::string& line, TraceDate date) {
  // The fraction is cut, not rounded: 5.75 shows day 5. An infinite or not-a-number day becomes 0,
  // which shows as blanks.
  Real day = std::isfinite(date.day) ? std::trunc(date.day) : 0;
  line.append(FormatNumber("D6.", day));
}

}  // namespace trace_internal

bool AppendTraceLine(Frame& f, std::string_view line) {
  f.h.RRU.LINEA.Set(line);
  return f.h.rru.AppendKept().ok();
}

void AppendTestedTraceLine(Frame& f, std::string_view line) {
  f.h.RRU.LINEA.Set(line);
  Status s = f.h.rru.Append();
  if (s.ok()) return;
  Stop("ERROR ADD RRU " + s.message() + " " + std::to_string(s.number()));
}

}  // namespace tavlo
