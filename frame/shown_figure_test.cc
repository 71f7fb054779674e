#include "frame/shown_figure.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "tavlo/calendar.h"
#include "tavlo/pictures.h"

namespace tavlo {
namespace {

// The figure as the detail line had it: the number through its picture as a
// text (a value that is not a finite number shown as 0), read back.
Real ReadBack(const char* picture, Real value) {
  return DeformatNumber(FormatNumber(picture, std::isfinite(value) ? value : 0));
}

bool SameBits(Real a, Real b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

std::vector<Real> Values() {
  std::vector<Real> v = {0.0,
                         -0.0,
                         std::numeric_limits<Real>::infinity(),
                         -std::numeric_limits<Real>::infinity(),
                         std::numeric_limits<Real>::quiet_NaN(),
                         std::numeric_limits<Real>::denorm_min(),
                         std::numeric_limits<Real>::max(),
                         -std::numeric_limits<Real>::max(),
                         1e15,
                         999999999999999.0,
                         2.675,
                         1.005,
                         0.125,
                         -0.125,
                         0.005,
                         -0.005,
                         0.5,
                         -0.5,
                         99.995,
                         999999.995,
                         9999999.995,
                         1234.5,
                         -1234.5,
                         99999.5,
                         999999.5,
                         9999999999.5,
                         99999999999.5,
                         123456789012345.67,  // 15 digits before the point, more after
                         -98765432109876.5,
                         1234567890.123456789,
                         1e300,
                         -1e301};
  // Halves and quarters at every place a picture cuts, both signs, and the
  // neighbours of each.
  for (Real scale : {1.0, 10.0, 100.0, 1000.0, 10000.0}) {
    for (int64_t n = -3000; n <= 3000; n += 7) {
      for (Real frac : {0.5, 0.25, 0.75, 0.05, 0.005, 0.0005, 0.00005}) {
        const Real x = (static_cast<Real>(n) + frac) / scale;
        v.push_back(x);
        v.push_back(std::nextafter(x, 1e300));
        v.push_back(std::nextafter(x, -1e300));
      }
    }
  }
  // Salaries and their daily, hourly and averaged quotients, large amounts
  // and hours with up to four decimals, and plain random doubles.
  std::mt19937_64 rng(25);
  std::uniform_int_distribution<int64_t> amount(0, 99999999999);
  std::uniform_int_distribution<int> decimals(0, 4);
  std::uniform_real_distribution<Real> any(-1e12, 1e12);
  std::uniform_real_distribution<Real> small(-1000, 1000);
  const Real powers[] = {1, 10, 100, 1000, 10000};
  for (int i = 0; i < 200000; ++i) {
    const Real salary = static_cast<Real>(amount(rng));
    v.push_back(salary);
    v.push_back(salary / 30);
    v.push_back(salary / 240);
    v.push_back(-salary / 7);
    v.push_back(static_cast<Real>(amount(rng) % 100000000) / powers[decimals(rng)]);
    v.push_back(-static_cast<Real>(amount(rng) % 10000000) / powers[decimals(rng)]);
    v.push_back(any(rng));
    v.push_back(small(rng));
    v.push_back(small(rng) * 180 / 8);
  }
  for (int e = -20; e <= 20; ++e) {
    v.push_back(std::pow(10.0, e));
    v.push_back(-std::pow(10.0, e) * 9.99999);
  }
  return v;
}

// The number kept is bit for bit the one the shown text read back as, and
// its text through the picture is the text the picture showed.
TEST(ShownFigureTest, ValueIsTheShownTextReadBack) {
  const std::vector<Real> values = Values();
  for (const char* picture : {"n10.2", "n6", "n6.2", "n11", "n8.2", "n15.4", "n3.1", "n10.9"}) {
    int failures = 0;
    for (Real x : values) {
      const Real kept = ShownValue(picture, x);
      const Real old = ReadBack(picture, x);
      if (!SameBits(kept, old) && ++failures <= 5) {
        ADD_FAILURE() << picture << " " << std::hexfloat << x << std::defaultfloat << " (" << x
                      << "): kept " << kept << ", read back " << old;
      }
      const std::string shown = FormatNumber(picture, std::isfinite(x) ? x : 0);
      if (FormatNumber(picture, kept) != shown && ++failures <= 5) {
        ADD_FAILURE() << picture << " " << x << ": text " << FormatNumber(picture, kept)
                      << ", shown " << shown;
      }
    }
    EXPECT_EQ(failures, 0) << picture;
  }
}

TEST(ShownFigureTest, BlankFieldReadsAsZeroAndShowsBlanks) {
  ShownFigure<8> hours;
  EXPECT_TRUE(hours.blank());
  EXPECT_EQ(hours.Text(), "        ");
  hours.Show("n8.2", 47.996);
  EXPECT_EQ(hours.Text(), "   48.00");
  EXPECT_EQ(hours.value(), 48.0);
  hours.Show("n8.2", 1e9);
  EXPECT_EQ(hours.Text(), "########");
  EXPECT_TRUE(std::isnan(hours.value()));
  hours.Clear();
  EXPECT_EQ(hours.Text(), "        ");
  EXPECT_EQ(hours.value(), 0.0);
}

// The hire date keeps its day number: its text is the one the date picture
// showed, and its value the day that text read back as, for every day a
// table date can hold and the days around them.
TEST(ShownDateTest, DayNumberShowsAndReadsBackAsItsText) {
  const Long last_shown = DayNumber(9999, 12, 31);
  std::vector<Long> days = {0,
                            -1,
                            std::numeric_limits<Long>::min(),
                            1,  // 01.01.0001
                            2,
                            DayNumber(1, 12, 31),
                            DayNumber(1900, 2, 28),
                            DayNumber(1900, 3, 1),
                            DayNumber(2000, 2, 29),
                            DayNumber(2020, 1, 1),
                            DayNumber(2024, 12, 31),
                            last_shown,
                            last_shown + 1,  // 01.01.10000: '#' characters
                            DayNumber(65535, 12, 31),
                            std::numeric_limits<Long>::max()};
  for (Long d = 1; d < last_shown + 800; d += 97) days.push_back(d);
  for (Long d = DayNumber(1999, 12, 1); d <= DayNumber(2001, 3, 31); ++d) days.push_back(d);
  for (const char* picture : {"d6.", "D6."}) {
    int failures = 0;
    for (Long day : days) {
      ShownDate<10> hired;
      hired.Show(picture, day);
      const std::string shown = FormatNumber(picture, day);
      const Long read_back = DeformatDate(shown);
      if ((hired.Text() != shown || hired.value() != read_back ||
           hired.blank() != TrimRight(shown).empty()) &&
          ++failures <= 5) {
        ADD_FAILURE() << picture << " day " << day << ": text [" << hired.Text() << "] value "
                      << hired.value() << ", shown [" << shown << "] read back " << read_back;
      }
    }
    EXPECT_EQ(failures, 0) << picture;
  }
  ShownDate<10> hired;
  hired.Show("d6.", 1);
  EXPECT_EQ(hired.Text(), "01.01.0001");
  hired.Show("d6.", last_shown);
  EXPECT_EQ(hired.Text(), "31.12.9999");
  EXPECT_EQ(hired.value(), last_shown);
  hired.Show("d6.", last_shown + 1);
  EXPECT_EQ(hired.Text(), "##########");
  EXPECT_EQ(hired.value(), 0);
  EXPECT_FALSE(hired.blank());
}

TEST(ShownDateTest, BlankFieldReadsAsNoDay) {
  ShownDate<10> hired;
  EXPECT_TRUE(hired.blank());
  EXPECT_EQ(hired.Text(), std::string(10, ' '));
  EXPECT_EQ(hired.value(), 0);
  hired.Show("d6.", DayNumber(2020, 3, 5));
  EXPECT_EQ(hired.Text(), "05.03.2020");
  hired.Clear();
  EXPECT_TRUE(hired.blank());
  EXPECT_EQ(hired.Text(), std::string(10, ' '));
  EXPECT_EQ(hired.value(), 0);
}

}  // namespace
}  // namespace tavlo
