#include "frame/entry.h"

namespace tavlo {

void RunProcedure() {}

}  // namespace tavlo
