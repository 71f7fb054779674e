// `tavlo run` through the real binary, on each engine, with a selection that
// leaves employees out: the run still succeeds and writes what the procedure
// writes, and standard error says which condition no employee met, or which
// employees were passed over for a state that is blank but not one blank.
#include <gtest/gtest.h>

#include "tests/e2e.h"

namespace tavlo::testing {
namespace {

class SelectionTest : public EngineTest {
 protected:
  void SetUp() override { MakeDemo(db_.db(), 300, 7); }

  // The demo run (concept PRIM, period 24) of class `klass` and `extra`.
  CommandResult Run(const std::string& klass, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {
        "run",     "--db", db_.db(),        "--concept", "PRIM",     "--period",       "24",
        "--class", klass,  "--destination", "Archivo",   "--output", db_.File("prima")};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunTavlo(args);
  }

  std::vector<std::string> Novelties() {
    std::unique_ptr<Engine> e = db_.Open();
    if (e == nullptr) return {};
    return QueryRows(*e,
                     "SELECT SECUENCIA, EMPLEADO, VALOR, HORAS, TIPO_NOM, CLASE_NOM FROM NVN"
                     " ORDER BY SECUENCIA");
  }
};
TAVLO_ON_EVERY_ENGINE(SelectionTest);

// A class or a payroll type that no employee has, or a state that none of
// them has, is named with what EMP holds instead, as is a selection that
// the exclusion code empties; the run writes nothing and ends as it did.
TEST_P(SelectionTest, AnEmptySelectionNamesTheConditionThatNobodyMet) {
  Change("INSERT INTO TNM (TIPO_NOM, NOMBRE, HRS_DIA, DIAS_P) VALUES ('SEMA', 'Semanal', 8, 7)");
  struct Case {
    const char* change;  // made before the run, kept for the runs after it
    const char* klass;
    std::vector<std::string> extra;
    const char* err;
  } cases[] = {
      {"",
       "09",
       {},
       "tavlo: no active employee of type QUIN, class 09; EMP holds classes 01, 02 for type "
       "QUIN\n"},
      {"",
       "01",
       {"--type", "SEMA"},
       "tavlo: no active employee of type SEMA; EMP holds types MENS, QUIN\n"},
      {"UPDATE EMP SET ESTADO = 'R' WHERE TIPO_NOM = 'MENS'",
       "01",
       {"--type", "MENS"},
       "tavlo: no active employee of type MENS, class 01; EMP holds states 'R' for type MENS,"
       " class 01\n"},
      {"UPDATE EMP SET ESTADO = ' ', COD_EXCL = 'EXC' WHERE TIPO_NOM = 'MENS'",
       "01",
       {"--type", "MENS"},
       "tavlo: every active employee of type MENS, class 01 is excluded: each has EMP.COD_EXCL"
       " EXC, the exclusion code of VSY\n"},
  };
  for (const Case& c : cases) {
    if (*c.change != '\0') Change(c.change);
    std::vector<std::string> before = Dump(db_);
    CommandResult r = Run(c.klass, c.extra);
    EXPECT_EQ(r.exit_code, 0) << c.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_NE(r.out.find("novelties written: 0\n"), std::string::npos) << r.out;
    EXPECT_EQ(Dump(db_), before) << c.err;
  }
}

// Employees whose state is empty are passed over, as the procedure selects
// only a state of one blank: the novelties are those of the run where they
// are retired, and the command names them.
TEST_P(SelectionTest, EmployeesWithAnEmptyStateAreNamedAndStillPassedOver) {
  std::vector<std::string> three;
  if (std::unique_ptr<Engine> e = db_.Open()) {
    three = QueryRows(*e,
                      "SELECT EMPLEADO FROM EMP WHERE TIPO_NOM = 'QUIN' AND CLASE_NOM = '01'"
                      " AND ESTADO = ' ' ORDER BY EMPLEADO LIMIT 3");
  }
  ASSERT_EQ(three.size(), 3u);
  const std::string in = "('" + three[0] + "', '" + three[1] + "', '" + three[2] + "')";

  Change("UPDATE EMP SET ESTADO = 'R' WHERE EMPLEADO IN " + in);
  CommandResult retired = Run("01");
  ASSERT_EQ(retired.exit_code, 0) << retired.err;
  EXPECT_EQ(retired.err, "");
  std::vector<std::string> novelties = Novelties();
  ASSERT_GT(novelties.size(), 100u);

  Change("UPDATE EMP SET ESTADO = '' WHERE EMPLEADO IN " + in);
  CommandResult r = Run("01", {"--replace"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err,
            "tavlo: 3 employees of type QUIN, class 01 were passed over: their state"
            " (ESTADO) is empty, not one blank (active): " +
                three[0] + ", " + three[1] + ", " + three[2] + "\n");
  EXPECT_NE(r.out.find("novelties written: " + std::to_string(novelties.size()) + "\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(Novelties(), novelties);
}

// Employees whose class holds trailing blanks (an export of fixed width)
// are passed over, as the employee statement compares codes exactly: they
// are named, and the class is not said to be missing from EMP.
TEST_P(SelectionTest, EmployeesWhoseClassEndsInBlanksAreNamedAndStillPassedOver) {
  const std::string of_mens_02 = " WHERE TIPO_NOM = 'MENS' AND CLASE_NOM = '02'";
  std::vector<std::string> padded;
  if (std::unique_ptr<Engine> e = db_.Open()) {
    padded = QueryRows(*e, "SELECT EMPLEADO FROM EMP" + of_mens_02 + " ORDER BY EMPLEADO");
  }
  ASSERT_GE(padded.size(), 2u);
  std::string listed;
  for (const std::string& code : padded) listed += (listed.empty() ? "" : ", ") + code;
  Change("UPDATE EMP SET CLASE_NOM = '02  '" + of_mens_02);
  std::vector<std::string> before = Dump(db_);
  CommandResult r = Run("02", {"--type", "MENS"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "tavlo: " + std::to_string(padded.size()) +
                       " employees of type MENS, class 02 were passed over: their payroll type "
                       "(TIPO_NOM) or class (CLASE_NOM) has trailing blanks, and the run selects "
                       "employees by the exact code: " +
                       listed + "\n");
  EXPECT_NE(r.out.find("novelties written: 0\n"), std::string::npos) << r.out;
  EXPECT_EQ(Dump(db_), before);
}

}  // namespace
}  // namespace tavlo::testing
