#include "host/routines/grouping_cache.h"

namespace tavlo {

GroupingCache& GroupingCacheOf(Host& h) { return h.Slot<GroupingCache>(); }

}  // namespace tavlo
