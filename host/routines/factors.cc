/*
 * Finds a factor in the grouping cache if that was loaded under the current attachment, else by a
 * query.
 */
#include <memory>
#include <string>

#include "host/routines/grouping_cache.h"
#include "tavlo/host.h"
#include "tavlo/routines.h"

namespace tavlo {

Real O_FACTOR(std::string_view code) {
  Host& h = ThisHost();
  std::string key(TrimRight(code));
  if (key.empty() || h.engine() == nullptr) return 1.0;
  GroupingCache& cache = GroupingCacheOf(h);
  if (cache.attachment == h.attachment()) {
    auto it = cache.factors.find(key);
    // A loaded cache is final: a code it lacks gives 1.0 without a query.
    return it == cache.factors.end() ? 1.0 : it->second;
  }
  std::unique_ptr<ResultSet> rows;
  Status s =
      h.engine()->Query("SELECT FACTOR FROM FAC WHERE CODIGO = ?", {Value::TextValue(key)}, &rows);
  if (!s.ok() || !rows->Next() || rows->IsNull(0)) return 1.0;
  Real factor;
  ReadFactor(h, *rows, 0, key, &factor);
  return factor;
}

}  // namespace tavlo
