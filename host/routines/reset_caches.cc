/*
 * Replaces this host's three routine caches with empty ones, whose attachment of 0 marks them as
 * not loaded.
 */
#include "host/routines/grouping_cache.h"
#include "host/routines/salary_block.h"
#include "host/routines/variable_cache.h"
#include "tavlo/host.h"
#include "tavlo/routines.h"

namespace tavlo {

void ResetRoutineCaches() {
  Host& h = ThisHost();
  VariableCacheOf(h) = VariableCache();
  GroupingCacheOf(h) = GroupingCache();
  SalaryBlockOf(h) = SalaryBlock();
}

}  // namespace tavlo
