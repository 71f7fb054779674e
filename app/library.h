// Loads the procedure library and finds its one entry, TAVLO.
//
// The library is the file named by the environment variable TAVLO_LIBRARY,
// else libtavlo.so in the folder the build put it in, else libtavlo.so next
// to the executable.
//
// Thread safety: call from one thread; the library stays loaded.
// Failure contract: returns null and says why in *error.
#ifndef TAVLO_APP_LIBRARY_H_
#define TAVLO_APP_LIBRARY_H_

#include <string>

namespace tavlo::app {

using ProcedureEntry = void (*)();

// The path LoadProcedure() loads.
std::string ProcedureLibraryPath();

ProcedureEntry LoadProcedure(std::string* error);

}  // namespace tavlo::app

#endif  // TAVLO_APP_LIBRARY_H_
