// `tavlo trace --employee` finds the lines of an employee whose code holds a
// blank, as --trace-employee traced them, and no employee's lines for a code
// that only starts the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e.h"

namespace tavlo::testing {
namespace {

using TraceEmployeeTest = EngineTest;
TAVLO_ON_EVERY_ENGINE(TraceEmployeeTest);

TEST_P(TraceEmployeeTest, ACodeWithABlankIsFoundWhole) {
  MakeDemo(db_.db(), 30, 4);
  std::unique_ptr<Engine> e = db_.Open();
  ASSERT_NE(e, nullptr);
  const std::string code = QueryRows(*e,
                                     "SELECT EMPLEADO FROM EMP WHERE CLASE_NOM = '01' AND "
                                     "TIPO_NOM = 'QUIN' AND ESTADO = ' ' ORDER BY EMPLEADO")[1];
  for (const char* table : {"EMP", "HSL", "EMR", "NVN", "CVR", "ACU"}) {
    Exec(*e,
         std::string("UPDATE ") + table + " SET EMPLEADO = 'E 01' WHERE EMPLEADO = '" + code + "'");
  }
  CommandResult r =
      RunTavlo({"run", "--db", db_.db(), "--concept", "PRIM", "--period", "24", "--class", "01",
                "--destination", "Archivo", "--output", db_.File("p"), "--trace-employee", "E 01"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<std::string> traced = QueryRows(*e, "SELECT rtrim(LINEA) FROM RRU ORDER BY ID");
  ASSERT_FALSE(traced.empty());
  for (const char* asked : {"E 01", "e 01", "E 01  "}) {
    r = RunTavlo({"trace", "--db", db_.db(), "--employee", asked});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(SplitLines(r.out), traced) << asked;
  }
  r = RunTavlo({"trace", "--db", db_.db(), "--employee", "E"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace tavlo::testing
