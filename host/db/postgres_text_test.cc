// Tests of the ORDER BY rewriting that gives PostgreSQL SQLite's place of
// NULL: the text alone; tests/null_order_test.cc runs it on both engines.
#include "host/db/postgres_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tavlo {
namespace {

// One statement and the exact text NullsAsSmallest() must return for it.
struct OrderCase {
  const char* in;
  const char* out;
};

// A value's text reads as the same real as strtod() reads it, bit for bit:
// the server's own writing of reals, and texts that are not one.
TEST(PgRealTest, ATextReadsAsStrtodReadsIt) {
  // The texts take both ways through ReadReal(). A plain number such as 0.1 is consumed whole by
  // from_chars(). The others fall back to strtod(): from_chars() takes neither the blank in " 3.5"
  // nor the plus in "+2", stops after 12 in "12abc" and after the 0 in "0x10", which strtod()
  // reads as 16, and reports 1e400 as out of range where strtod() gives infinity.
  const char* cases[] = {"0",
                         "-0",
                         "0.1",
                         "0.30000000000000004",
                         "-1e+15",
                         "1e+20",
                         "1.5e-07",
                         "123456789.12345679",
                         "2.2250738585072014e-308",
                         "4.9e-324",
                         "1.7976931348623157e+308",
                         "Infinity",
                         "-Infinity",
                         "NaN",
                         "1e400",
                         "-1e400",
                         "1e-400",
                         " 3.5",
                         "+2",
                         "12abc",
                         "0x10",
                         "",
                         "-",
                         ".",
                         "1.",
                         ".5",
                         "E0001",
                         "2026-07-01",
                         "9999999999999999999"};
  for (const char* text : cases) {
    // strtod() itself supplies the expected value, so the table needs no second column.
    double want = std::strtod(text, nullptr);
    // The size leaves out the terminator, yet the text must have one, since the fallback to
    // strtod() gets no length.
    double got = pg::ReadReal(text, std::strlen(text));
    // NaN has many bit patterns, so here it is enough that both readings are NaN.
    if (std::isnan(want)) {
      EXPECT_TRUE(std::isnan(got)) << text;
      continue;
    }
    // Comparing bytes tells -0 from 0, which == would treat as equal.
    EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0) << text << ": " << got << " for " << want;
  }
}

// The server gets each statement as written, its parameter marks numbered:
// an order key is never rewritten, whatever words follow it.
TEST(PgServerTextTest, OnlyTheParameterMarksChange) {
  const OrderCase cases[] = {
      {"SELECT a FROM t WHERE b = ? ORDER BY a DESC, ?",
       "SELECT a FROM t WHERE b = $1 ORDER BY a DESC, $2"},
      {"SELECT K.range FROM K ORDER BY K.range", "SELECT K.range FROM K ORDER BY K.range"},
      {"INSERT INTO u SELECT * FROM t WHERE id > ? ORDER BY id ON CONFLICT DO NOTHING",
       "INSERT INTO u SELECT * FROM t WHERE id > $1 ORDER BY id ON CONFLICT DO NOTHING"},
      {"SELECT * FROM EMR WHERE EMR.EMPLEADO   = 'S1' ORDER BY EMR.F_RETIRO",
       "SELECT * FROM EMR WHERE EMR.EMPLEADO   = 'S1' ORDER BY EMR.F_RETIRO"},
  };
  for (const OrderCase& c : cases) {
    int count = -1;
    EXPECT_EQ(pg::RenumberParams(c.in, &count), c.out) << c.in;
  }
}

}  // namespace
}  // namespace tavlo
