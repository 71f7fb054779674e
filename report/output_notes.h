// The run's account of its outputs: the files it wrote and the outputs that
// failed, each named once, in the order first met (RunState::outputs and
// RunState::failures). The command prints them after the run.
//
// Thread safety: works on the host it is given; call on that host's thread.
// Failure contract: none; noting never fails.
#ifndef TAVLO_REPORT_OUTPUT_NOTES_H_
#define TAVLO_REPORT_OUTPUT_NOTES_H_

#include <string>

#include "tavlo/host.h"

namespace tavlo {

// Adds `what` to the run's failures, unless it is there already.
void NoteFailure(Host& h, const std::string& what);
// Adds `path` to the run's outputs, unless it is there already.
void NoteOutput(Host& h, const std::string& path);

}  // namespace tavlo

#endif  // TAVLO_REPORT_OUTPUT_NOTES_H_
