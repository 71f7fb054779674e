/*
 * Swaps NaN and both infinities for 0 before formatting.
 */
#include "bonus/shown_number.h"

#include <cmath>

#include "tavlo/pictures.h"

namespace tavlo {

std::string ShownNumber(std::string_view picture, Real value) {
  return FormatNumber(picture, std::isfinite(value) ? value : 0);
}

}  // namespace tavlo
