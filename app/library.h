// Loads the procedure library and finds its one entry, TAVLO.
//
// The library is the file named by the environment variable TAVLO_LIBRARY,
// else libtavlo.so.1 beside the executable (the build tree), else
// libtavlo.so.1 in the library folder of the install the executable is in
// (../lib of its folder, for bin/tavlo).
//
// Thread safety: call from one thread; the library stays loaded.
// Failure contract: LoadProcedure() says in its Status why it found no entry.
#ifndef TAVLO_APP_LIBRARY_H_
#define TAVLO_APP_LIBRARY_H_

#include <string>

#include "tavlo/status.h"
#include "tavlo/tavlo.h"

namespace tavlo::app {

// The path LoadProcedure() loads.
std::string ProcedureLibraryPath();

// Loads the library and sets *entry to its TAVLO; cannot-open when the
// library does not load, not-found when it has no such entry.
Status LoadProcedure(ProcedureEntry* entry);

}  // namespace tavlo::app

#endif  // TAVLO_APP_LIBRARY_H_
