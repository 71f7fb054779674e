#include "frame/parameters.h"

namespace tavlo {

void LoadParameters(Frame&) {}

}  // namespace tavlo
