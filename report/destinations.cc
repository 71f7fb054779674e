/*
 * Compares the run's destination setting with a name the caller gives in upper case: only the
 * setting is folded, so a lower-case letter in the name never matches.
 */
#include "report/destinations.h"

#include <algorithm>

#include "tavlo/ascii.h"

namespace tavlo {

bool DestinationIs(const Host& h, std::string_view upper) {
  std::string_view d = h.SYF.DESTINO.Trimmed();
  return std::equal(d.begin(), d.end(), upper.begin(), upper.end(),
                    [](char a, char b) { return AsciiUpper(a) == b; });
}

bool IsFileDestination(const Host& h) { return DestinationIs(h, "ARCHIVO"); }

std::string OutputBase(const Host& h) { return h.SYF.TMPFILE.Str(); }

}  // namespace tavlo
