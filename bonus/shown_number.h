// The text of a computed number in a field of the detail line: the number
// through its picture, a value that is not a finite number shown as 0 (the
// picture alone would show it as '#' characters).
//
// Thread safety: a pure function.
// Failure contract: none.
#ifndef TAVLO_BONUS_SHOWN_NUMBER_H_
#define TAVLO_BONUS_SHOWN_NUMBER_H_

#include <string>
#include <string_view>

#include "tavlo/types.h"

namespace tavlo {

std::string ShownNumber(std::string_view picture, Real value);

}  // namespace tavlo

#endif  // TAVLO_BONUS_SHOWN_NUMBER_H_
