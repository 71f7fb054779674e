// `tavlo explain`: one employee's bonus as the run computes it, shown in the
// messages' language or as JSON.
//
// The explanation is the run itself: the procedure runs as a dry run (rolled
// back, its outputs discarded) with the trace on for the employees asked for
// and Host::explanation set, and the routines and the bonus steps note the
// facts as they compute them (tavlo/explanation.h). These functions only show
// what was noted.
//
// Thread safety: pure functions.
// Failure contract: none.
#ifndef TAVLO_APP_EXPLAIN_H_
#define TAVLO_APP_EXPLAIN_H_

#include <string>

#include "tavlo/explanation.h"

namespace tavlo::app {

// The explanation of one employee as text, in the messages' language, its
// dates and amounts in that language's form; ends with a newline.
std::string ExplanationText(const ExplainedEmployee& x);

// The same figures as one JSON object on one line, ending with a newline;
// amounts in full (the shortest text that reads back as the same double).
std::string ExplanationJson(const ExplainedEmployee& x);

// `value` with two decimals and thousands grouped in the messages' form:
// 1,285,555.56 or 1.285.555,56.
std::string Money(double value);

// A day number as a date in the messages' form: 2026-07-01 or 01/07/2026.
std::string ShownDate(Long day);

}  // namespace tavlo::app

#endif  // TAVLO_APP_EXPLAIN_H_
