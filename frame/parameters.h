// The concept's parameter set, read through VARCPTGEN.
//
// Thread safety: works on the frame of the calling thread's run.
// Failure contract: none; a variable the host does not have gives blank or 0.
#ifndef TAVLO_FRAME_PARAMETERS_H_
#define TAVLO_FRAME_PARAMETERS_H_

#include <string>
#include <string_view>

#include "frame/frame.h"

namespace tavlo {

// Loads the parameters read once per run, then the trace switch "DEBUG".
void LoadParameters(Frame& f);

// A concept variable of the run's concept, read as a whole number, as a
// grouping code and as a text.
Long VariableLong(const Frame& f, std::string_view name);
std::string VariableText(const Frame& f, std::string_view name, std::string_view type);

}  // namespace tavlo

#endif  // TAVLO_FRAME_PARAMETERS_H_
