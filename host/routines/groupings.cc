/*
 * Loads every grouping and factor into the host's cache, with one statement for AGR and one for
 * FAC. The attachment is stamped last, so a load cut short by an engine error leaves a cache that
 * is not used.
 */
#include <memory>
#include <string>

#include "host/routines/grouping_cache.h"
#include "tavlo/host.h"
#include "tavlo/routines.h"

namespace tavlo {

void O_CARGARCAD() {
  Host& h = ThisHost();
  GroupingCache& cache = GroupingCacheOf(h);
  cache = GroupingCache();
  if (h.engine() == nullptr) return;
  std::unique_ptr<ResultSet> rows;
  if (!h.engine()->Query("SELECT AGRUPACION, CONCEPTO FROM AGR", {}, &rows).ok()) return;
  Found row;
  while ((row = rows->Next())) {
    std::string name(TrimRight(rows->TextView(0)));
    // A name already there keeps its index: the rows (AC, SAL), (AC, EXT), (BA, SAL) make AC 0, BA
    // 1 and SAL's list {0, 1}.
    auto id = cache.grouping_ids.emplace(name, static_cast<int>(cache.grouping_ids.size()));
    cache.concept_groupings[std::string(rows->TextView(1))].push_back(id.first->second);
  }
  if (!row.status.ok()) {
    cache = GroupingCache();
    return;
  }
  if (!h.engine()->Query("SELECT CODIGO, FACTOR FROM FAC", {}, &rows).ok()) {
    cache = GroupingCache();
    return;
  }
  while ((row = rows->Next())) {
    std::string code(TrimRight(rows->TextView(0)));
    ReadFactor(h, *rows, 1, code, &cache.factors[code]);
  }
  if (!row.status.ok()) {
    cache = GroupingCache();
    return;
  }
  cache.attachment = h.attachment();
}

}  // namespace tavlo
