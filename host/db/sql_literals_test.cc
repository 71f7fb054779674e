/*
 * Checks the lifting of string literals in two ways. The first test compares the text and values
 * that LiftStringLiterals returns with a table of expected ones. The second reads rows through a
 * Table attached to an in-memory database and compares them with a direct query that has the same
 * conditions.
 */
#include "host/db/sql_literals.h"

#include <gtest/gtest.h>

#include "tavlo/table.h"
#include "tests/testing/record_tables.h"
#include "tests/testing/testing.h"

namespace tavlo {
namespace {

struct LiftCase {
  const char* sql;
  const char* text;  // nullptr: left as it is
  std::vector<std::string> values;
};

// Several refused statements hold a literal that could be lifted before the piece that stops the
// scan, as 'x' comes before the ? in A = 'x' AND B = ?. They show that one doubtful piece leaves
// the whole statement alone.
TEST(LiftStringLiteralsTest, LiftsOnlyCompleteLiteralsAfterAComparison) {
  const LiftCase cases[] = {
      {"SELECT * FROM HSL WHERE HSL.EMPLEADO = 'E0001' ORDER BY HSL.F_AUMENTO",
       "SELECT * FROM HSL WHERE HSL.EMPLEADO = ? ORDER BY HSL.F_AUMENTO",
       {"E0001"}},
      {"SELECT * FROM EMP WHERE A='x' AND B <> 'O''Brien' AND C>='' AND D != ' '",
       "SELECT * FROM EMP WHERE A=? AND B <> ? AND C>=? AND D != ?",
       {"x", "O'Brien", "", " "}},
      {"SELECT 'a' AS K, X FROM T WHERE X = 'b' || 'c'",
       "SELECT 'a' AS K, X FROM T WHERE X = ? || 'c'",
       {"b"}},
      {"SELECT * FROM T WHERE \"a = 'b'\" = 'c' -- = 'd'\n AND y = /* = 'e' */ 'f'",
       "SELECT * FROM T WHERE \"a = 'b'\" = ? -- = 'd'\n AND y = /* = 'e' */ 'f'",
       {"c"}},
      {"SELECT * FROM T WHERE N = '\xc3\xb1o?:$'", "SELECT * FROM T WHERE N = ?", {"\xc3\xb1o?:$"}},
      {"SELECT * FROM T WHERE A = 'x' AND B = ?", nullptr, {}},
      {"SELECT * FROM T WHERE A = 'x' AND B = :b", nullptr, {}},
      {"SELECT * FROM T WHERE A = x'00' AND B = 'y'", nullptr, {}},
      {"SELECT * FROM T WHERE A = E'\\'' AND B = 'y'", nullptr, {}},
      {"SELECT * FROM T WHERE A = 'x", nullptr, {}},
      {"SELECT * FROM T WHERE A = 'x' /* open", nullptr, {}},
      {"SELECT * FROM T WHERE A = 'x'\n'y'", nullptr, {}},
      {"SELECT * FROM T WHERE A LIKE 'x%'", nullptr, {}},
  };
  for (const LiftCase& c : cases) {
    SCOPED_TRACE(c.sql);
    std::string text;
    std::vector<Value> params;
    EXPECT_EQ(LiftStringLiterals(c.sql, &text, &params), c.text != nullptr);
    // A refused statement must also come back with text and params empty, not half filled, so its
    // row expects "" and no values.
    EXPECT_EQ(text, c.text != nullptr ? c.text : "");
    std::vector<std::string> values;
    for (const Value& v : params) {
      EXPECT_EQ(v.kind, Value::Kind::kText);
      values.push_back(v.s);
    }
    EXPECT_EQ(values, c.values);
  }
}

// A statement sent with its literals lifted finds the rows that the literal
// statement finds, for every employee, quotes and all.
TEST(LiftStringLiteralsTest, TableFindsTheSameRowsAsTheLiteralStatement) {
  auto db = testing::NewDatabase(":memory:");
  testing::Exec(*db,
                "INSERT INTO HSL (EMPLEADO, F_AUMENTO, SALARIO) VALUES "
                "('E1', '2026-01-01', 1), ('E1', '2026-07-01', 2), ('O''B', '2026-03-01', 3), "
                "('\xc3\xb1', '2026-02-01', 4)");
  testing::RecordTables t;
  Table& hsl = t.hsl_;
  hsl.Attach(db.get());
  for (const char* who : {"'E1'", "'O''B'", "'\xc3\xb1'", "'E1 '", "'nobody'"}) {
    // The limits fall on either side of 2026-07-01. Of the rows inserted above, 'E1' finds
    // salaries 1 and 2 under the first limit and only 1 under the second.
    for (const char* limit : {"'2026-12-31'", "'2026-06-30'"}) {
      std::string where = std::string("FROM HSL WHERE HSL.EMPLEADO = ") + who +
                          " AND HSL.F_AUMENTO <= " + limit + " ORDER BY HSL.F_AUMENTO";
      std::string sql = "SELECT * " + where;
      SCOPED_TRACE(sql);
      // A refused Send ends the whole test here, as there would be no rows to compare.
      ASSERT_TRUE(hsl.Send(sql).ok());
      // Next() moves to a row and the salary is then read from the record t.HSL, so it must be
      // copied out before the next call.
      std::vector<double> got;
      while (hsl.Next()) got.push_back(t.HSL.SALARIO);
      std::vector<double> want;
      for (const std::string& row : testing::QueryRows(*db, "SELECT SALARIO " + where)) {
        want.push_back(std::stod(row));
      }
      // Both lists keep the order of ORDER BY, so rows in another order fail as well as missing or
      // extra ones; when nothing matches, both must be empty.
      EXPECT_EQ(got, want);
    }
  }
}

}  // namespace
}  // namespace tavlo
