// The ORDER BY rewriting that sorts surnames in Spanish order: the text
// alone; tests/spanish_order_test.cc runs it on both engines.
#include "host/db/spanish_order.h"

#include <gtest/gtest.h>

#include <string>

namespace tavlo {
namespace {

// Folds the two results of a call, the returned bool and the text in out, into one string to
// compare. On true that is the rewritten text; on false it is the input, with " (written)" added
// when out lost its starting marker, so a call that reports no rewrite yet changes out fails its
// case.
std::string Rewritten(const std::string& sql) {
  std::string out = "untouched";
  return OrderSurnamesInSpanish(sql, &out) ? out : sql + (out == "untouched" ? "" : " (written)");
}

// The clause goes right behind the column, before DESC, ASC, NULLS LAST or LIMIT, and keeps the
// qualifier and the letters' case. The ORDER BY of a window or a subquery counts like the
// outermost one. An expression, a longer name such as APELLIDOS or a bare ORDER BY at the end
// stays as it is.
TEST(SpanishOrderTest, EverySurnameKeyIsCollatedAndNothingElse) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Where in and out are the same text, a case passes when no rewrite is reported and out keeps
  // its marker, or when the same text is written back.
  const Case cases[] = {
      // The run's own statement.
      {"SELECT * FROM EMP WHERE EMP.TIPO_NOM   = 'QUIN' AND EMP.ESTADO = ' ' "
       "ORDER BY EMP.APELLIDO,EMP.EMPLEADO",
       "SELECT * FROM EMP WHERE EMP.TIPO_NOM   = 'QUIN' AND EMP.ESTADO = ' ' "
       "ORDER BY EMP.APELLIDO COLLATE \"es-x-icu\",EMP.EMPLEADO"},
      {"select apellido from emp order by apellido desc nulls last, empleado",
       "select apellido from emp order by apellido COLLATE \"es-x-icu\" desc nulls last, empleado"},
      {"SELECT K, row_number() OVER (ORDER BY e.APELLIDO) FROM EMP e ORDER BY K",
       "SELECT K, row_number() OVER (ORDER BY e.APELLIDO COLLATE \"es-x-icu\") FROM EMP e ORDER BY "
       "K"},
      {"SELECT * FROM (SELECT * FROM EMP ORDER BY APELLIDO LIMIT 3) ORDER BY APELLIDO ASC;",
       "SELECT * FROM (SELECT * FROM EMP ORDER BY APELLIDO COLLATE \"es-x-icu\" LIMIT 3) ORDER BY "
       "APELLIDO COLLATE \"es-x-icu\" ASC;"},
      // Keys that are not the surname alone, or that name their own order.
      {"SELECT * FROM EMP ORDER BY APELLIDO COLLATE NOCASE, EMPLEADO",
       "SELECT * FROM EMP ORDER BY APELLIDO COLLATE NOCASE, EMPLEADO"},
      {"SELECT * FROM EMP ORDER BY lower(APELLIDO), APELLIDO || NOMBRE, APELLIDOS",
       "SELECT * FROM EMP ORDER BY lower(APELLIDO), APELLIDO || NOMBRE, APELLIDOS"},
      {"SELECT APELLIDO FROM EMP WHERE APELLIDO > 'B' ORDER BY EMPLEADO",
       "SELECT APELLIDO FROM EMP WHERE APELLIDO > 'B' ORDER BY EMPLEADO"},
      {"SELECT * FROM EMP GROUP BY APELLIDO", "SELECT * FROM EMP GROUP BY APELLIDO"},
      // Words that only look like an order.
      {"SELECT 'ORDER BY APELLIDO', \"ORDER BY APELLIDO\", $q$ ORDER BY APELLIDO $q$ FROM EMP",
       "SELECT 'ORDER BY APELLIDO', \"ORDER BY APELLIDO\", $q$ ORDER BY APELLIDO $q$ FROM EMP"},
      {"SELECT 1 FROM EMP /* ORDER BY APELLIDO */ -- order by apellido\n",
       "SELECT 1 FROM EMP /* ORDER BY APELLIDO */ -- order by apellido\n"},
      {"SELECT 1 FROM EMP ORDER BY", "SELECT 1 FROM EMP ORDER BY"},
  };
  for (const Case& c : cases) EXPECT_EQ(Rewritten(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace tavlo
