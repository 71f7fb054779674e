/*
 * Fetches CPR again, given an engine and a nonblank CODIGO.
 */
#include "tavlo/host.h"
#include "tavlo/routines.h"

namespace tavlo {

void O_CARGARCPR() {
  Host& h = ThisHost();
  if (h.engine() != nullptr && !h.CPR.CODIGO.Trimmed().empty()) h.cpr.Fetch();
}

}  // namespace tavlo
