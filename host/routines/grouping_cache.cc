/*
 * Keeps the grouping cache in the Host's own slot and reads factors cell by cell for its loader,
 * turning an unfit one into a fault of the run.
 */
#include "host/routines/grouping_cache.h"

#include "host/db/cells.h"

namespace tavlo {

GroupingCache& GroupingCacheOf(Host& h) { return h.Slot<GroupingCache>(); }

void ReadFactor(Host& h, const ResultSet& rows, int column, std::string_view code, double* factor) {
  Value::Kind stored = rows.StoredKind(column);
  Unfit unfit = RealCell(rows, column, stored, factor);
  // An earlier fault is kept, so no text is made for this one.
  if (unfit == Unfit::kFits || !h.run.fault.ok()) return;
  h.run.fault.Note(
      Status::Error(Status::Code::kData, "FAC.FACTOR of CODIGO '" + std::string(code) + "' is '" +
                                             QuotedText(ShownCell(rows, column, stored), 40) + "'" +
                                             UnfitWords(unfit)));
}

}  // namespace tavlo
