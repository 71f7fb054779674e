// Display pictures: how the report, the trace and the text file show numbers,
// dates and texts.
//
//   "D6." / "d6."     a day number as DD.MM.YYYY; day 0 shows blank (10 blanks).
//   "nW.D", "nW"      a number right-aligned in W characters with D decimals.
//   "n0W.D", "n0W"    the same, filled with leading zeros.
//   "n-0W"            the same as "n0W" (a negative number always shows a
//                     leading minus inside the width, in every numeric picture).
//   "NW"              a number right-aligned in W places, no leading zeros.
//   "sN" (or "SN")    a text in N characters (not bytes), cut.
//   "t4."             a time of day in hundredths as HH.MM.SS.
//   "Pagina <<<#"     "Pagina " and the page number right-aligned in four places.
//
// A number shown with fewer decimals than it has is rounded half away from
// zero. The rounding works on the number's shortest decimal digits (those of
// PlainReal), not on the binary fraction: 2.675 with two decimals is 2.68,
// although the nearest double lies a little below 2.675. A minus shows only
// when a digit other than 0 remains after rounding. A number too wide for its
// picture, not-a-number and the infinities show as W '#' characters (a date
// past 9999 and a time outside one day too). Numeric pictures show no
// thousands separators.
//
// "sN" cuts and never pads: the report's controls align their texts.
//
// Thread safety: pure functions.
// Failure contract: an unknown picture formats the value as its plain text.
#ifndef TAVLO_PICTURES_H_
#define TAVLO_PICTURES_H_

#include <optional>
#include <string>
#include <string_view>

#include "tavlo/types.h"

namespace tavlo {

// A number with a numeric, date ("D6."/"d6."), time ("t4.") or page picture.
std::string FormatNumber(std::string_view picture, Real value);
// A text with an "sN" picture. With a number, date, time or page picture
// the text is read back (DeformatNumber, DeformatDate) and shown with the
// picture; a blank text, or one that does not read back, is returned as it is.
std::string FormatText(std::string_view picture, std::string_view text);

// Reading back what a picture wrote: a number text (leading blanks, an
// optional minus, digits, an optional point and decimals) to its value, 0 for
// a blank or malformed text; a number that was too wide for its picture (a
// text of '#' characters alone) to not-a-number, which every numeric picture
// shows as '#' again; a "DD.MM.YYYY" text to its day number, 0 for a blank or
// malformed text.
Real DeformatNumber(std::string_view text);
Long DeformatDate(std::string_view text);

// The plain text of a REAL: the shortest digits that read back to the same
// double, no exponent, no decimals for a whole number, "-" for a negative.
// Not-a-number and infinities show as "nan", "inf", "-inf".
std::string PlainReal(Real value);

}  // namespace tavlo

#endif  // TAVLO_PICTURES_H_
