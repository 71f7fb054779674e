// Helpers shared by the routines of one employee's computation.
//
// Thread safety: works on the frame of the calling thread's run.
// Failure contract: SendOrStop() stops the run (Stop()) on a rejected
// statement, with the statement on the clipboard and as the message.
#ifndef TAVLO_BONUS_COMMON_H_
#define TAVLO_BONUS_COMMON_H_

#include <string>
#include <string_view>

#include "frame/frame.h"
#include "tavlo/table.h"

namespace tavlo {

// Sends `statement` without its trailing blanks to `table`.
void SendOrStop(Table& table, std::string_view statement);

// O_SALPRO for the current employee over a grouping, the days cut to whole
// days; kind 0 pay, 1 hours.
Real SumOf(Frame& f, const Fixed<4>& grouping, Real start, Real end, Byte kind);

// `s` without trailing blanks, ASCII letters in upper case.
std::string UpperTrimmed(std::string_view s);

// `value` when it is a finite number, else 0 (for what a picture shows).
Real Shown(Real value);

}  // namespace tavlo

#endif  // TAVLO_BONUS_COMMON_H_
