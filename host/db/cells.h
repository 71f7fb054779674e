// Cells of a result set read as the numbers and texts of record fields, with
// a test of whether each is of the field's kind.
//
// A number field takes the engine's number, or a text that is wholly a
// decimal number ("12", "-0.5", "1e3"), and only when it is finite; a whole
// number field takes only a whole value within its range; a text field takes
// any text without a NUL byte. The value read is the one the engine's own
// conversion gives (a text's leading number, 0 when it has none) whatever
// the test says, so a caller that does not look reads what it always read.
//
// Thread safety: pure functions over a result set of the calling thread.
// Failure contract: nothing fails or throws; each reader says whether the
// cell fits.
#ifndef TAVLO_HOST_DB_CELLS_H_
#define TAVLO_HOST_DB_CELLS_H_

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "tavlo/engine.h"

namespace tavlo {

// Why a cell does not fit its field.
enum class Unfit : uint8_t {
  kFits,
  kNotNumber,  // a text that is not wholly a decimal number
  kNotFinite,  // infinity or not-a-number
  kNotWhole,   // a fraction, or a number too large, for a whole-number field
  kNul,        // a text that holds a NUL byte
};

// Cell i of the current row as a real into *out (0 when NULL). `stored` is
// rows.StoredKind(i).
Unfit RealCell(const ResultSet& rows, int i, Value::Kind stored, double* out);

// Cell i as a whole number from `low` to `high` into *out (0 when NULL).
Unfit WholeCell(const ResultSet& rows, int i, Value::Kind stored, int64_t low, int64_t high,
                int64_t* out);

// Whether a text may be a text field's value.
inline Unfit TextFits(std::string_view text) {
  return text.empty() || std::memchr(text.data(), 0, text.size()) == nullptr ? Unfit::kFits
                                                                             : Unfit::kNul;
}

// Cell i as a message shows it: its text, "inf", "-inf" or "nan" for a real
// that is not finite.
std::string ShownCell(const ResultSet& rows, int i, Value::Kind stored);

// What follows "is '<value>'" in a message: ", not a number" and the like.
// REQUIRES: why != Unfit::kFits.
const char* UnfitWords(Unfit why);

// `text` fit to be quoted in a message: each NUL byte written "\0", cut to
// `max` bytes (never inside a UTF-8 character), "..." after a cut.
std::string QuotedText(std::string_view text, size_t max);

}  // namespace tavlo

#endif  // TAVLO_HOST_DB_CELLS_H_
