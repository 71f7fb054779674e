/*
 * Hands out the VariableCache kept in the host's slot for it.
 */
#include "host/routines/variable_cache.h"

namespace tavlo {

VariableCache& VariableCacheOf(Host& h) { return h.Slot<VariableCache>(); }

}  // namespace tavlo
