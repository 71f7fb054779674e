// A computed number of the detail line as its numeric picture shows it. The
// field keeps the number the shown text stands for, not the text: the text
// is made only where an output needs it, and every other picture the line is
// written with formats the number.
//
//   ShownValue(picture, x)  the number the text of `x` through `picture`
//                           ("nW" or "nW.D") reads back as: `x` rounded half
//                           away from zero to the picture's decimals, a
//                           value that is not a finite number taken as 0,
//                           not-a-number when the text is too wide for the
//                           picture (it shows as '#' characters); bit for
//                           bit DeformatNumber(FormatNumber(picture, x)).
//
//   ShownFigure<N>          a field of N characters: blank (all blanks, read
//                           as 0) or a number shown with a picture N wide.
//
//   ShownDay(picture, day)  the day number the text of `day` through a date
//                           picture ("d6." or "D6.") reads back as: `day`
//                           when it shows as a date, 0 when it shows blank
//                           (day 0 or less) or as '#' characters (a year past
//                           9999); DeformatDate(FormatNumber(picture, day)).
//
//   ShownDate<N>            a field of N characters: blank (all blanks, read
//                           as day 0) or a day number shown with a date
//                           picture N wide.
//
// Thread safety: pure functions; a field is a plain value.
// Failure contract: none.
#ifndef TAVLO_FRAME_SHOWN_FIGURE_H_
#define TAVLO_FRAME_SHOWN_FIGURE_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "tavlo/types.h"

namespace tavlo {

Real ShownValue(std::string_view picture, Real value);

Long ShownDay(std::string_view picture, Long day);

// FormatNumber(picture, value), or `width` blanks when `picture` is null.
std::string ShownText(const char* picture, Real value, size_t width);

template <size_t N>
class ShownFigure {
 public:
  static constexpr size_t kSize = N;

  // Shows `value` with `picture`, a numeric picture N characters wide.
  void Show(const char* picture, Real value) {
    picture_ = picture;
    value_ = ShownValue(picture, value);
  }
  void Clear() {
    picture_ = nullptr;
    value_ = 0;
  }
  bool blank() const { return picture_ == nullptr; }
  // The number the field's text reads back as: 0 when blank.
  Real value() const { return value_; }
  // The field's text, its N characters.
  std::string Text() const { return ShownText(picture_, value_, N); }

 private:
  const char* picture_ = nullptr;
  Real value_ = 0;
};

template <size_t N>
class ShownDate {
 public:
  static constexpr size_t kSize = N;

  // Shows the day number `day` with `picture`, a date picture N wide.
  void Show(const char* picture, Long day) {
    picture_ = picture;
    day_ = day;
  }
  void Clear() {
    picture_ = nullptr;
    day_ = 0;
  }
  // True when the text is all blanks: never shown, or a day before the first.
  bool blank() const { return picture_ == nullptr || day_ < 1; }
  // The day number the field's text reads back as: 0 when it shows no date.
  Long value() const { return picture_ == nullptr ? 0 : ShownDay(picture_, day_); }
  // The field's text, its N characters.
  std::string Text() const { return ShownText(picture_, static_cast<Real>(day_), N); }

 private:
  const char* picture_ = nullptr;
  Long day_ = 0;
};

}  // namespace tavlo

#endif  // TAVLO_FRAME_SHOWN_FIGURE_H_
