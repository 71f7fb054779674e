// Opening and leaving the relations of a run: EMR, CTB and VSY.
//
// Thread safety: works on the frame of the calling thread's run.
// Failure contract: OpenRelations() stops the run (Stop()) when the engine
// rejects the system-values statement.
#ifndef TAVLO_FRAME_RELATIONS_H_
#define TAVLO_FRAME_RELATIONS_H_

#include "frame/frame.h"

namespace tavlo {

// Opens EMR, CTB and VSY in that order and reads the first VSY row.
void OpenRelations(Frame& f);
// Closes EMR, CTB and VSY in that order. The caller goes on to the release
// steps.
void LeaveRun(Frame& f);

}  // namespace tavlo

#endif  // TAVLO_FRAME_RELATIONS_H_
