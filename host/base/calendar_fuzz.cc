// Checks the calendar on arbitrary table dates, day numbers and texts: what
// converts one way converts back to the same value.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "tavlo/calendar.h"

namespace {

// Aborts even under NDEBUG, where an assert would vanish, so the fuzzer sees the failure.
void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 4) {
    tavlo::TableDate d;
    std::memcpy(&d, data, 4);
    const tavlo::Long day = tavlo::DayNumberOf(d);
    // Day 0 means no date; a real date must come back in the same four bytes.
    if (day != 0) {
      const tavlo::TableDate back = tavlo::TableDateOf(day);
      Check(std::memcmp(&back, &d, 4) == 0);
    }
    int32_t n;
    std::memcpy(&n, data, 4);
    const tavlo::CivilDate c = tavlo::Civil(n);
    if (n >= 1) {
      Check(tavlo::DayNumber(c.year, c.month, c.day) == n);
      Check(tavlo::Civil(n + 0).day == c.day);
      // The text form has a four-digit year, so only days up to 9999-12-31 are asked to survive
      // it.
      if (c.year <= 9999) Check(tavlo::ParseIsoDate(tavlo::IsoDate(n)) == n);
    } else {
      Check(c.year == 0 && c.month == 0 && c.day == 0);
      Check(tavlo::TableDateOf(n).IsZero());
    }
  }
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // A text that parses must be exactly what IsoDate writes, so a second spelling of one date
  // counts as a failure.
  if (const auto day = tavlo::ParseIsoDate(text)) Check(tavlo::IsoDate(*day) == text);
  return 0;
}
