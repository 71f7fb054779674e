// Checks the display pictures on arbitrary pictures, numbers and texts:
// a numeric picture fills exactly its width, reads back to the number within
// its rounding, and the plain text of a number reads back to the same double.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "tavlo/pictures.h"
#include "tavlo/types.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

struct NumberPicture {
  const char* picture;
  int width;
  int decimals;
};

constexpr NumberPicture kPictures[] = {
    {"n10.2", 10, 2}, {"n11", 11, 0},    {"n6", 6, 0},  {"n6.2", 6, 2},  {"n8.2", 8, 2},
    {"n15", 15, 0},   {"n015.2", 15, 2}, {"n06", 6, 0}, {"n06.2", 6, 2}, {"n015", 15, 0},
    {"n-015", 15, 0}, {"N2", 2, 0},      {"N3", 3, 0},  {"N4", 4, 0},    {"n20.9", 20, 9},
};

void CheckNumber(const NumberPicture& p, double v) {
  const std::string shown = tavlo::FormatNumber(p.picture, v);
  Check(static_cast<int>(shown.size()) == p.width);
  if (shown == std::string(p.width, '#')) return;
  Check(std::isfinite(v));
  const double back = tavlo::DeformatNumber(shown);
  const double step = 0.5 * std::pow(10.0, -p.decimals);
  Check(std::fabs(back - v) <= step * (1 + 1e-9) + 1e-12 * std::fabs(v));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 9) {
    double v;
    std::memcpy(&v, data + 1, sizeof v);
    CheckNumber(kPictures[data[0] % std::size(kPictures)], v);
    const std::string plain = tavlo::PlainReal(v);
    if (std::isfinite(v)) Check(std::strtod(plain.c_str(), nullptr) == v);
    Check(tavlo::FormatNumber("D6.", v).size() == 10);
    Check(tavlo::FormatNumber("t4.", v).size() == 8);
  }
  // The rest: a picture, a zero byte, then a text.
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const size_t zero = in.find('\0');
  const std::string_view picture = in.substr(0, zero);
  const std::string_view text = zero == std::string_view::npos ? "" : in.substr(zero + 1);
  const std::string shown = tavlo::FormatText(picture, text);
  if (picture.size() >= 2 && picture[0] == 's' &&
      picture.find_first_not_of("0123456789", 1) == std::string_view::npos) {
    Check(text.substr(0, shown.size()) == shown);
    Check(shown.size() == tavlo::Utf8CutLength(text, shown.size()));
  }
  tavlo::FormatNumber(picture, static_cast<double>(size) - 100.5);
  tavlo::DeformatNumber(text);
  tavlo::DeformatDate(text);
  return 0;
}
