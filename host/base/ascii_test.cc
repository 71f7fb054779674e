#include "tavlo/ascii.h"

#include <gtest/gtest.h>

namespace tavlo {
namespace {

TEST(AsciiUpperTest, OnlyTheLettersAToZChange) {
  struct Case {
    std::string_view in, out;
  } cases[] = {
      {"", ""},
      {"empleado", "EMPLEADO"},
      {"Agrup_Cpt_BA", "AGRUP_CPT_BA"},
      {"az@[`{AZ09", "AZ@[`{AZ09"},
      // UTF-8 letters keep their bytes, as do the bytes that are no UTF-8.
      {"año ñandú", "AñO ñANDú"},
      {std::string_view("a\0\xff"
                        "b",
                        4),
       std::string_view("A\0\xff"
                        "B",
                        4)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AsciiUpper(c.in), c.out) << c.in;
    std::string one_by_one;
    for (char ch : c.in) one_by_one += AsciiUpper(ch);
    EXPECT_EQ(one_by_one, c.out) << c.in;
  }
}

}  // namespace
}  // namespace tavlo
