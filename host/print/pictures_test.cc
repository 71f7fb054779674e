#include "tavlo/pictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tavlo/calendar.h"

namespace tavlo {
namespace {

struct NumberCase {
  const char* picture;
  Real value;
  const char* shown;
};

TEST(FormatNumberTest, NumericPictures) {
  const NumberCase cases[] = {
      // Right-aligned in the width, with the picture's decimals.
      {"n10.2", 1234.5, "   1234.50"},
      {"n10.2", 0, "      0.00"},
      {"n11", 1500000, "    1500000"},
      {"n11", 0, "          0"},
      {"n6", 180, "   180"},
      {"n6.2", 3.25, "  3.25"},
      {"n8.2", 96, "   96.00"},
      {"n15", 123456789012.0, "   123456789012"},
      {"n6.0", 7.4, "     7"},
      // Zero-filled.
      {"n015.2", 1234.5, "000000001234.50"},
      {"n06", 180, "000180"},
      {"n06.2", 3.5, "003.50"},
      {"n015", 42, "000000000000042"},
      {"n-015", 66667, "000000000066667"},
      // A negative number keeps its minus inside the width, in front of the zeros.
      {"n-015", -66667, "-00000000066667"},
      {"n015", -66667, "-00000000066667"},
      {"n06", -24, "-00024"},
      {"n11", -5, "         -5"},
      {"n10.2", -0.5, "     -0.50"},
      {"N3", -7, " -7"},
      // A minus only when something non-zero is left after rounding.
      {"n6.2", -0.004, "  0.00"},
      {"n06", -0.4, "000000"},
      {"n6", -0.0, "     0"},
      // Exactly filling the width, and one character too many.
      {"n6.2", 999.99, "999.99"},
      {"n6.2", 9999.99, "######"},
      {"n6.2", 999.995, "######"},
      {"n06", -99999, "-99999"},
      {"n06", -100000, "######"},
      {"n11", 1e300, "###########"},
      {"N2", 100, "##"},
      // N pictures: right-aligned, no leading zeros.
      {"N2", 6, " 6"},
      {"N3", 7, "  7"},
      {"N3", 100, "100"},
      {"N4", 2024, "2024"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatNumber(c.picture, c.value), c.shown) << c.picture << " of " << c.value;
  }
}

TEST(FormatNumberTest, RoundsHalfAwayFromZeroOnTheDecimalValue) {
  // Each value's nearest double lies below (2.675, 1.005, 0.285) or above the
  // written decimal: rounding follows the decimal as written.
  const NumberCase cases[] = {
      {"n6.2", 2.675, "  2.68"},       {"n6.2", -2.675, " -2.68"},   {"n6.2", 1.005, "  1.01"},
      {"n6.2", 0.285, "  0.29"},       {"n6.2", 1.115, "  1.12"},    {"n6.2", 1.114999, "  1.11"},
      {"n6", 0.5, "     1"},           {"n6", -0.5, "    -1"},       {"n6", 1.5, "     2"},
      {"n6", 2.5, "     3"},           {"n6", 2.4999999, "     2"},  {"n6.1", 0.05, "   0.1"},
      {"n10.2", 99.995, "    100.00"}, {"n06.2", -9.995, "-10.00"},  {"n8.2", 1e-9, "    0.00"},
      {"n8.2", 0.005, "    0.01"},     {"n8.2", 0.0049, "    0.00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatNumber(c.picture, c.value), c.shown) << c.picture << " of " << c.value;
  }
}

TEST(FormatNumberTest, NotANumberAndInfinityShowHashes) {
  const Real nan = std::numeric_limits<Real>::quiet_NaN();
  const Real inf = std::numeric_limits<Real>::infinity();
  EXPECT_EQ(FormatNumber("n10.2", nan), "##########");
  EXPECT_EQ(FormatNumber("n06", inf), "######");
  EXPECT_EQ(FormatNumber("n-015", -inf), "###############");
  EXPECT_EQ(FormatNumber("D6.", nan), "##########");
  EXPECT_EQ(FormatNumber("t4.", inf), "########");
}

TEST(FormatNumberTest, Dates) {
  EXPECT_EQ(FormatNumber("D6.", DayNumber(2024, 2, 29)), "29.02.2024");
  EXPECT_EQ(FormatNumber("d6.", DayNumber(1, 1, 1)), "01.01.0001");
  EXPECT_EQ(FormatNumber("d6.", DayNumber(9999, 12, 31)), "31.12.9999");
  // A day number held as REAL with a fraction is cut to its day.
  EXPECT_EQ(FormatNumber("D6.", DayNumber(2023, 12, 31) + 0.75), "31.12.2023");
  // No date: blank, in the same width.
  EXPECT_EQ(FormatNumber("D6.", 0), std::string(10, ' '));
  EXPECT_EQ(FormatNumber("d6.", -3), std::string(10, ' '));
  EXPECT_EQ(FormatNumber("d6.", 0.5), std::string(10, ' '));
  // A year of five digits does not fit.
  EXPECT_EQ(FormatNumber("D6.", DayNumber(10000, 1, 1)), "##########");
}

TEST(FormatNumberTest, TimeOfDay) {
  EXPECT_EQ(FormatNumber("t4.", 0), "00.00.00");
  EXPECT_EQ(FormatNumber("t4.", ((13 * 60 + 5) * 60 + 9) * 100 + 99), "13.05.09");
  EXPECT_EQ(FormatNumber("t4.", 8639999), "23.59.59");
  EXPECT_EQ(FormatNumber("t4.", 8640000), "########");
  EXPECT_EQ(FormatNumber("t4.", -1), "########");
}

TEST(FormatNumberTest, PageNumber) {
  EXPECT_EQ(FormatNumber("Pagina <<<#", 1), "Pagina    1");
  EXPECT_EQ(FormatNumber("Pagina <<<#", 1234), "Pagina 1234");
  EXPECT_EQ(FormatNumber("Pagina <<<#", 12345), "Pagina ####");
}

TEST(FormatNumberTest, UnknownPictureGivesPlainText) {
  EXPECT_EQ(FormatNumber("", 2.5), "2.5");
  EXPECT_EQ(FormatNumber("x9", 600000), "600000");
  EXPECT_EQ(FormatNumber("n", 1), "1");
  EXPECT_EQ(FormatNumber("n0", 1), "1");
  EXPECT_EQ(FormatNumber("n10.2x", 1), "1");
  EXPECT_EQ(FormatNumber("s3", 123456), "123");
}

TEST(FormatTextTest, CutsToCharactersNotBytes) {
  EXPECT_EQ(FormatText("s5", "abc"), "abc");  // not padded
  EXPECT_EQ(FormatText("s2", "0102"), "01");
  EXPECT_EQ(FormatText("s4", "Nómina"), "Nómi");  // ó is two bytes, one character
  EXPECT_EQ(FormatText("s3", "Nómina"), "Nóm");
  EXPECT_EQ(FormatText("s2", "Nómina"), "Nó");
  EXPECT_EQ(FormatText("s2", "ÑÑÑ"), "ÑÑ");
  EXPECT_EQ(FormatText("s12", "Begoña Ibáñez"), "Begoña Ibáñe");
  EXPECT_EQ(FormatText("s0", "abc"), "");
  EXPECT_EQ(FormatText("s12", "ab  "), "ab  ");
  EXPECT_EQ(FormatText("S3", "abcd"), "abc");
}

TEST(FormatTextTest, ANumberTextIsShownWithANumericPicture) {
  // What a picture wrote into a text field, shown again with a picture.
  EXPECT_EQ(FormatText("n10.2", "   1234.50"), "   1234.50");
  EXPECT_EQ(FormatText("n015.2", "   1234.50"), "000000001234.50");
  EXPECT_EQ(FormatText("n-015", "     -66667"), "-00000000066667");
  EXPECT_EQ(FormatText("D6.", "29.02.2024"), "29.02.2024");
  // A blank field stays blank; a text that is no number is shown as it is.
  EXPECT_EQ(FormatText("n10.2", "          "), "          ");
  EXPECT_EQ(FormatText("n6", "######"), "######");
  EXPECT_EQ(FormatText("d6.", "31.02.2024"), "31.02.2024");
}

TEST(DeformatTest, ReadsBackWhatThePicturesWrote) {
  const struct {
    const char* picture;
    Real value;
  } cases[] = {{"n10.2", 1234.56}, {"n015.2", -1234.56}, {"n-015", -66667}, {"n11", 0},
               {"n6.2", 0.01},     {"n06", 180},         {"N3", 7}};
  for (const auto& c : cases) {
    EXPECT_EQ(DeformatNumber(FormatNumber(c.picture, c.value)), c.value) << c.picture;
  }
  for (const Long day : {DayNumber(1, 1, 1), DayNumber(2000, 2, 29), DayNumber(9999, 12, 31)}) {
    EXPECT_EQ(DeformatDate(FormatNumber("d6.", day)), day);
  }
}

TEST(DeformatTest, BlankOrMalformedIsZero) {
  for (const char* text : {"", "          ", "12a", "1.2.3", "--1", "-", ".", "+5", "1 2", "1e5",
                           "nan", "#1", "-##"}) {
    EXPECT_EQ(DeformatNumber(text), 0.0) << '"' << text << '"';
  }
  EXPECT_EQ(DeformatNumber(" 5. "), 5.0);
  EXPECT_EQ(DeformatNumber(".25"), 0.25);
  EXPECT_EQ(DeformatNumber("-000042"), -42.0);
  // Past 15 digits the text is read digit by digit to the nearest double.
  EXPECT_EQ(DeformatNumber("123456789012345.5"), 123456789012345.5);
  EXPECT_EQ(DeformatNumber("0.0000000000000000000000012"), 1.2e-24);
  EXPECT_EQ(DeformatNumber("9007199254740993"), 9007199254740992.0);
  EXPECT_TRUE(std::signbit(DeformatNumber("-0.00")));
  for (const char* text : {"", "          ", "##########", "31.02.2024", "00.00.0000", "1.1.2024",
                           "01-01-2024", "01.01.2O24", "01.13.2024"}) {
    EXPECT_EQ(DeformatDate(text), 0) << '"' << text << '"';
  }
}

// A number too wide for its picture is not lost when the text it left is read
// back: it shows as '#' in the width of whatever picture shows it next.
TEST(DeformatTest, HashesOfANumberTooWideStayHashes) {
  const std::string wide = FormatNumber("n10.2", 3e14);
  ASSERT_EQ(wide, "##########");
  for (const char* text : {"##########", "#", "   ######  "}) {
    EXPECT_TRUE(std::isnan(DeformatNumber(text))) << '"' << text << '"';
  }
  const struct {
    const char* picture;
    const char* shown;
  } cases[] = {{"n015.2", "###############"},
               {"n-015", "###############"},
               {"n6", "######"},
               {"N2", "##"},
               {"t4.", "########"}};
  for (const auto& c : cases) {
    EXPECT_EQ(FormatText(c.picture, wide), c.shown) << c.picture;
    EXPECT_EQ(FormatNumber(c.picture, DeformatNumber(wide)), c.shown) << c.picture;
  }
}

TEST(PlainRealTest, ShortestDigitsWithoutExponent) {
  const struct {
    Real value;
    const char* text;
  } cases[] = {
      {600000, "600000"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e21, "1000000000000000000000"},
      {1.5e-7, "0.00000015"},
      {-2.5, "-2.5"},
      {-0.0, "0"},
      {0, "0"},
      {123.456, "123.456"},
      {-180, "-180"},
      {1.0 / 3, "0.3333333333333333"},
      // Around the short decimals (15 digits, 4 decimals) that skip the
      // general digit conversion.
      {0.05, "0.05"},
      {123456789012345, "123456789012345"},
      {99999999999.9999, "99999999999.9999"},
      {1e15, "1000000000000000"},
      {0.00012, "0.00012"},
      {-1234.5, "-1234.5"},
      {std::numeric_limits<Real>::quiet_NaN(), "nan"},
      {std::numeric_limits<Real>::infinity(), "inf"},
      {-std::numeric_limits<Real>::infinity(), "-inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(PlainReal(c.value), c.text);
  // The smallest double: its one digit at the 324th decimal.
  EXPECT_EQ(PlainReal(5e-324), "0." + std::string(323, '0') + "5");
}

TEST(PlainRealTest, ReadsBackToTheSameDouble) {
  for (const Real v : {0.1, 2.675, 1e-300, 1.7976931348623157e308, 123456.789, -1e-5, 4.35}) {
    EXPECT_EQ(std::strtod(PlainReal(v).c_str(), nullptr), v) << PlainReal(v);
  }
}

}  // namespace
}  // namespace tavlo
