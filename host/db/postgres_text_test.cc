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

// Whole texts are compared, so a change to spacing, letter case or a comment fails a case just as
// a misplaced NULLS does.
TEST(PgNullOrderTest, EveryOrderKeyPlacesNullAsTheSmallestValue) {
  // The last token of a key decides its addition: "b DESC" gets NULLS LAST, "a asc" and a bare "2"
  // get NULLS FIRST. The addition goes right after that token, so in "a -- the date" it lands
  // before the comment and not inside it. Commas within parentheses, as in coalesce(a, 'x'), do
  // not split a key. An ORDER BY with no key after it stays unchanged.
  const OrderCase cases[] = {
      // The procedure's statements.
      {"SELECT * FROM EMR WHERE EMR.EMPLEADO   = 'S1' ORDER BY EMR.F_RETIRO",
       "SELECT * FROM EMR WHERE EMR.EMPLEADO   = 'S1' ORDER BY EMR.F_RETIRO NULLS FIRST"},
      {"SELECT * FROM EMP WHERE X = 1 ORDER BY EMP.APELLIDO,EMP.EMPLEADO",
       "SELECT * FROM EMP WHERE X = 1 ORDER BY EMP.APELLIDO NULLS FIRST,EMP.EMPLEADO NULLS FIRST"},
      // Directions, in any case, and keys that place NULL themselves.
      {"select a from t order by a asc, b DESC, c desc nulls first, d nulls last",
       "select a from t order by a asc NULLS FIRST, b DESC NULLS LAST, c desc nulls first, d nulls "
       "last"},
      {"SELECT a FROM t ORDER BY a USING >", "SELECT a FROM t ORDER BY a USING >"},
      // Expressions, numbers, collations and parameters as keys.
      {"SELECT a FROM t ORDER BY coalesce(a, 'x') DESC, 2, a COLLATE \"C\", ?",
       "SELECT a FROM t ORDER BY coalesce(a, 'x') DESC NULLS LAST, 2 NULLS FIRST, a COLLATE \"C\" "
       "NULLS FIRST, ? NULLS FIRST"},
      {"SELECT a FROM t ORDER BY CASE WHEN a > 0 THEN a END DESC",
       "SELECT a FROM t ORDER BY CASE WHEN a > 0 THEN a END DESC NULLS LAST"},
      // Where the list ends.
      {"SELECT a FROM t ORDER BY a LIMIT 5 OFFSET 2",
       "SELECT a FROM t ORDER BY a NULLS FIRST LIMIT 5 OFFSET 2"},
      {"SELECT a FROM t ORDER BY a\n  FOR UPDATE;",
       "SELECT a FROM t ORDER BY a NULLS FIRST\n  FOR UPDATE;"},
      {"SELECT a FROM t ORDER BY a -- the date\n",
       "SELECT a FROM t ORDER BY a NULLS FIRST -- the date\n"},
      {"(SELECT a FROM t ORDER BY a) UNION ALL (SELECT b FROM u ORDER BY b DESC)",
       "(SELECT a FROM t ORDER BY a NULLS FIRST) UNION ALL (SELECT b FROM u ORDER BY b DESC NULLS "
       "LAST)"},
      // Windows, aggregates and subqueries, also inside a key.
      {"SELECT row_number() OVER (PARTITION BY k ORDER BY a DESC ROWS UNBOUNDED PRECEDING) FROM t",
       "SELECT row_number() OVER (PARTITION BY k ORDER BY a DESC NULLS LAST ROWS UNBOUNDED "
       "PRECEDING) FROM t"},
      {"SELECT string_agg(a, ',' ORDER BY b), percentile_cont(0.5) WITHIN GROUP (ORDER BY c) FROM "
       "t",
       "SELECT string_agg(a, ',' ORDER BY b NULLS FIRST), percentile_cont(0.5) WITHIN GROUP (ORDER "
       "BY c NULLS FIRST) FROM t"},
      {"SELECT a FROM t ORDER BY (SELECT max(b) FROM u ORDER BY c LIMIT 1), a",
       "SELECT a FROM t ORDER BY (SELECT max(b) FROM u ORDER BY c NULLS FIRST LIMIT 1) NULLS "
       "FIRST, "
       "a NULLS FIRST"},
      // Words that only look like an order.
      {"SELECT 'x ORDER BY y', \"ORDER\", E'\\' ORDER BY z', $q$ ORDER BY w $q$ FROM t",
       "SELECT 'x ORDER BY y', \"ORDER\", E'\\' ORDER BY z', $q$ ORDER BY w $q$ FROM t"},
      {"SELECT order_no FROM t /* ORDER BY a */ -- order by b\n",
       "SELECT order_no FROM t /* ORDER BY a */ -- order by b\n"},
      {"SELECT a FROM t GROUP BY a", "SELECT a FROM t GROUP BY a"},
      {"SELECT a FROM t ORDER BY", "SELECT a FROM t ORDER BY"},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, and the input is printed to tell which case
  // failed.
  for (const OrderCase& c : cases) EXPECT_EQ(pg::NullsAsSmallest(c.in), c.out) << c.in;
}

TEST(PgNullOrderTest, TheServerTextHasBothRewritings) {
  // No count of marks can be -1, so the check below also shows that ServerText() wrote to it.
  int count = -1;
  // The second mark is a sort key as well as a parameter: it first gets NULLS FIRST and then
  // becomes $2, numbered from left to right across the whole statement.
  EXPECT_EQ(pg::ServerText("SELECT a FROM t WHERE b = ? ORDER BY a DESC, ?", &count),
            "SELECT a FROM t WHERE b = $1 ORDER BY a DESC NULLS LAST, $2 NULLS FIRST");
  EXPECT_EQ(count, 2);
}

}  // namespace
}  // namespace tavlo
