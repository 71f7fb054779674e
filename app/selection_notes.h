// The notes that tell why a run left employees out: the employee selection
// of the bonus (payroll type, class, state one blank for an active employee,
// then the company's exclusion code) read back from EMP, so that a run that
// computed nothing says which of those conditions no employee met.
//
//   no active employee of type QUIN, class 09; EMP holds classes 01, 02 for
//   type QUIN
//   3 employees of type QUIN, class 01 were passed over: their state
//   (ESTADO) is empty, not one blank (active): E001, E002, E003
//
// The selection itself stays the procedure's: the notes only explain it.
// They take a payroll type or class that differs from the run's in trailing
// blanks alone for the run's, as the procedure compares codes, and name the
// active employees that the employee statement, comparing exactly, passed
// over for those blanks.
//
// Thread safety: reads the calling thread's Host and the given engine.
// Failure contract: SelectionNotes() returns the engine's error when EMP
// cannot be read, with no notes; ExplainSelection() then writes nothing.
#ifndef TAVLO_APP_SELECTION_NOTES_H_
#define TAVLO_APP_SELECTION_NOTES_H_

#include <string>
#include <vector>

#include "tavlo/engine.h"
#include "tavlo/host.h"

namespace tavlo::app {

// The notes on the employee selection of the run that `h` holds (GLO's
// payroll type and class, VSY's exclusion code), in the order of the
// conditions: type, class, state, exclusion. None when EMP holds no employee
// at all (the procedure says so itself) or when the run was cancelled at the
// device dialog (it selected nobody on purpose). A run that wrote a novelty
// (GLO.NUMERO above 0: the command's host makes one run) selected somebody
// whom the exclusion code let through, so only the blank states are read
// back, with the codes that end in blanks; EMP is counted only after a run
// that wrote none.
Status SelectionNotes(Engine& db, const Host& h, std::vector<std::string>* notes);

// Writes the notes on standard error, each as a complaint of the command.
void ExplainSelection(Engine& db, const Host& h);

}  // namespace tavlo::app

#endif  // TAVLO_APP_SELECTION_NOTES_H_
