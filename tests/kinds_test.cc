// Values of the wrong kind in a payroll's own data: the concept variables are
// checked before the run begins (exit 2), and a row's value that is not of
// its field's kind stops the run naming it (exit 1); either way nothing is
// written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e.h"

namespace tavlo::testing {
namespace {

const char kStopped[] = "tavlo: the run was stopped; nothing was written\n";

class KindsTest : public EngineTest {
 protected:
  void SetUp() override {
    if (IsSkipped()) return;
    MakeDemo(db_.db(), 60, 9);
    engine_ = db_.Open();
    ASSERT_NE(engine_, nullptr);
    // An employee paid on the general variables (the average way), found by
    // a clean run whose novelties then go.
    CommandResult clean = Run();
    ASSERT_EQ(clean.exit_code, 0) << clean.err;
    paid_ = QueryText(*engine_,
                      "SELECT EMPLEADO FROM NVN WHERE EMPLEADO NOT IN (SELECT EMPLEADO FROM CVR) "
                      "ORDER BY EMPLEADO LIMIT 1");
    ASSERT_FALSE(paid_.empty());
    Exec(*engine_, "DELETE FROM NVN; DELETE FROM RRU");
  }

  CommandResult Run() {
    return RunTavlo({"run", "--db", db_.db(), "--concept", "PRIM", "--period", "24", "--class",
                     "01", "--output", db_.File("p")});
  }

  struct Case {
    std::string change;  // statements that spoil the data
    std::string undo;    // statements that put it back
    std::string err;
  };

  // Each case: the run exits `exit_code` with `err`, and every table is as
  // it was before the run.
  void Expect(const std::vector<Case>& cases, int exit_code) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.change);
      Exec(*engine_, c.change);
      const std::vector<std::string> before = Dump(*engine_);
      CommandResult r = Run();
      EXPECT_EQ(r.exit_code, exit_code);
      EXPECT_EQ(r.err, c.err);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(Dump(*engine_), before);
      Exec(*engine_, c.undo);
    }
    CommandResult r = Run();
    EXPECT_EQ(r.exit_code, 0) << r.err;
  }

  // The general value of the concept's variable `name`.
  std::string Variable(const std::string& name) {
    return QueryText(*engine_,
                     "SELECT VALOR FROM CVR WHERE CONCEPTO = 'PRIM' AND EMPLEADO = '' "
                     "AND VARIABLE = '" +
                         name + "'");
  }

  std::unique_ptr<Engine> engine_;
  std::string paid_;
};

TEST_P(KindsTest, ConceptVariablesAreCheckedBeforeTheRun) {
  const std::string general = "WHERE CONCEPTO = 'PRIM' AND EMPLEADO = '' AND VARIABLE = ";
  const std::string lead = "tavlo: concept PRIM: variable ";
  Expect(
      {
          {"UPDATE CVR SET VALOR = 'notadate' " + general + "'F_IniSem'",
           "UPDATE CVR SET VALOR = '2026-07-01' " + general + "'F_IniSem'",
           lead + "F_IniSem is \"notadate\", not a date YYYY-MM-DD\n"},
          {"UPDATE CVR SET VALOR = 'abc' " + general + "'Dias_Sem'",
           "UPDATE CVR SET VALOR = '180' " + general + "'Dias_Sem'",
           lead + "Dias_Sem is \"abc\", not a whole number above 0\n"},
          {"DELETE FROM CVR " + general + "'F_IniSem'",
           "INSERT INTO CVR VALUES ('PRIM', 'F_IniSem', '', '2026-07-01')",
           lead + "F_IniSem is missing (the first day of the semester, a date YYYY-MM-DD)\n"},
          // Every problem is named, in the order the run reads the variables,
          // an employee's own value too.
          {"UPDATE CVR SET VALOR = '2026-12-32' " + general +
               "'F_FinalSem';"
               "DELETE FROM CVR " +
               general +
               "'Dias_Pag';"
               "INSERT INTO CVR VALUES ('PRIM', 'Dias_Minimos', '" +
               paid_ + "', '3O')",
           "UPDATE CVR SET VALOR = '2026-12-31' " + general +
               "'F_FinalSem';"
               "INSERT INTO CVR VALUES ('PRIM', 'Dias_Pag', '', '15');"
               "DELETE FROM CVR WHERE EMPLEADO = '" +
               paid_ + "'",
           lead + "F_FinalSem is \"2026-12-32\", not a date YYYY-MM-DD\n" + lead +
               "Dias_Pag is missing (the bonus days that a full semester earns, a whole "
               "number above 0)\n" +
               lead + "Dias_Minimos of employee " + paid_ + " is \"3O\", not a whole number\n"},
          // What would pay nobody, or pay from a date that is not the one
          // meant: a day number 0, a projection's end in another form, no
          // start of the projection, an employee's own bonus days of 0.
          {"DELETE FROM CVR " + general +
               "'F_InicialPr';"
               "UPDATE CVR SET VALOR = '30/12/2026' " +
               general +
               "'F_FinalPr';"
               "UPDATE CVR SET VALOR = '0' " +
               general +
               "'F_IniAcu';"
               "INSERT INTO CVR VALUES ('PRIM', 'Dias_Pag', '" +
               paid_ + "', '0.5')",
           "INSERT INTO CVR VALUES ('PRIM', 'F_InicialPr', '', '" + Variable("F_InicialPr") +
               "');"
               "UPDATE CVR SET VALOR = '" +
               Variable("F_FinalPr") + "' " + general +
               "'F_FinalPr';"
               "UPDATE CVR SET VALOR = '" +
               Variable("F_IniAcu") + "' " + general +
               "'F_IniAcu';"
               "DELETE FROM CVR WHERE EMPLEADO = '" +
               paid_ + "'",
           lead + "F_InicialPr is missing (the first day of the projection, a date YYYY-MM-DD)\n" +
               lead + "F_FinalPr is \"30/12/2026\", not a date YYYY-MM-DD\n" + lead +
               "F_IniAcu is \"0\", not a date YYYY-MM-DD\n" + lead + "Dias_Pag of employee " +
               paid_ + " is \"0.5\", not a whole number above 0\n"},
      },
      2);
}

// Everything else is taken as the rule reads it: the run goes on. A name
// with trailing blanks is the variable's, a date may be its day number, and
// an employee's row of a variable read once before the employees is never
// read: the run pays as with the plain values. An empty or missing end of
// the projection means none, an empty count means 0.
TEST_P(KindsTest, ConceptVariablesAreTakenAsTheRuleReadsThem) {
  const std::string general = "WHERE CONCEPTO = 'PRIM' AND EMPLEADO = '' AND VARIABLE = ";
  const std::string kNovelties = "SELECT EMPLEADO, VALOR, HORAS FROM NVN ORDER BY EMPLEADO";
  ASSERT_EQ(Run().exit_code, 0);
  const std::vector<std::string> paid = QueryRows(*engine_, kNovelties);
  ASSERT_FALSE(paid.empty());
  Exec(*engine_, "DELETE FROM NVN");
  const std::string first_day = Variable("F_IniSem");
  ASSERT_EQ(first_day, "2026-07-01");
  struct Case {
    std::string change;
    std::string undo;
    bool same_pay;
  } cases[] = {
      {"UPDATE CVR SET VARIABLE = 'F_IniSem  ' " + general + "'F_IniSem'",
       "UPDATE CVR SET VARIABLE = 'F_IniSem' " + general + "'F_IniSem  '", true},
      {"UPDATE CVR SET VARIABLE = 'DIAS_PAG ' " + general + "'Dias_Pag'",
       "UPDATE CVR SET VARIABLE = 'Dias_Pag' " + general + "'DIAS_PAG '", true},
      {"UPDATE CVR SET VALOR = '739798' " + general + "'F_IniSem'",  // 2026-07-01
       "UPDATE CVR SET VALOR = '" + first_day + "' " + general + "'F_IniSem'", true},
      {"INSERT INTO CVR VALUES ('PRIM', 'F_IniSem', '" + paid_ +
           "', 'never read'), ('PRIM', 'Dias_Sem', '" + paid_ + "', '')",
       "DELETE FROM CVR WHERE EMPLEADO = '" + paid_ + "'", true},
      {"UPDATE CVR SET VALOR = '' " + general + "'F_FinalPr'",
       "UPDATE CVR SET VALOR = '" + Variable("F_FinalPr") + "' " + general + "'F_FinalPr'", false},
      {"DELETE FROM CVR " + general + "'F_FinalPr'",
       "INSERT INTO CVR VALUES ('PRIM', 'F_FinalPr', '', '" + Variable("F_FinalPr") + "')", false},
      {"UPDATE CVR SET VALOR = '' WHERE CONCEPTO = 'PRIM' AND EMPLEADO = '' AND VARIABLE IN "
       "('PrdPry', 'Dias_Cambio', 'Dias_Minimos')",
       "UPDATE CVR SET VALOR = '" + Variable("PrdPry") + "' " + general +
           "'PrdPry';"
           "UPDATE CVR SET VALOR = '" +
           Variable("Dias_Cambio") + "' " + general +
           "'Dias_Cambio';"
           "UPDATE CVR SET VALOR = '" +
           Variable("Dias_Minimos") + "' " + general + "'Dias_Minimos'",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    Exec(*engine_, c.change);
    CommandResult r = Run();
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(
        r.err,
        "tavlo: destination Pantalla: no terminal, so no preview was shown; the report can be had "
        "with --destination Disco --print or explained with tavlo explain\n");  // only the batch
                                                                                // run's note
    std::vector<std::string> novelties = QueryRows(*engine_, kNovelties);
    EXPECT_FALSE(novelties.empty());
    if (c.same_pay) {
      EXPECT_EQ(novelties, paid);
    }
    Exec(*engine_, "DELETE FROM NVN; DELETE FROM RRU");
    Exec(*engine_, c.undo);
  }
}

TEST_P(KindsTest, AValueNotOfItsFieldsKindStopsTheRunNamingIt) {
  // The salary the run reads: the latest on or before the period's end.
  const std::string salary_date =
      QueryText(*engine_, "SELECT MAX(F_AUMENTO) FROM HSL WHERE EMPLEADO = '" + paid_ +
                              "' AND F_AUMENTO <= (SELECT F_FINAL FROM CPR WHERE CODIGO = '24')");
  const std::string salary = "UPDATE HSL SET SALARIO = %s WHERE EMPLEADO = '" + paid_ +
                             "' AND F_AUMENTO = '" + salary_date + "'";
  const std::string old_salary =
      QueryText(*engine_, "SELECT SALARIO FROM HSL WHERE EMPLEADO = '" + paid_ +
                              "' AND F_AUMENTO = '" + salary_date + "'");
  auto with = [](std::string sql, const std::string& value) {
    return sql.replace(sql.find("%s"), 2, value);
  };
  std::vector<Case> cases = {
      // PostgreSQL's double precision holds infinity as well.
      {with(salary, IsPostgres() ? "'Infinity'" : "9e999"), with(salary, old_salary),
       "HSL.SALARIO of EMPLEADO '" + paid_ + "', F_AUMENTO '" + salary_date +
           "' is 'inf', not a finite number\n" + kStopped},
  };
  if (!IsPostgres()) {
    // SQLite keeps what it is given: a text in a REAL column, a NUL byte in
    // a text. One pay amount of a concept of the groupings:
    const std::string amount =
        "(SELECT rowid FROM ACU WHERE EMPLEADO = '" + paid_ +
        "' AND CONCEPTO IN (SELECT CONCEPTO FROM AGR) ORDER BY CONCEPTO, FECHA LIMIT 1)";
    const std::string concept_code =
        QueryText(*engine_, "SELECT CONCEPTO FROM ACU WHERE rowid = " + amount);
    const std::string date = QueryText(*engine_, "SELECT FECHA FROM ACU WHERE rowid = " + amount);
    const std::string value = QueryText(*engine_, "SELECT VALOR FROM ACU WHERE rowid = " + amount);
    for (const char* text : {"x1234000", "12abc", ""}) {
      cases.push_back({"UPDATE ACU SET VALOR = '" + std::string(text) + "' WHERE rowid = " + amount,
                       "UPDATE ACU SET VALOR = " + value + " WHERE rowid = " + amount,
                       "ACU.VALOR of EMPLEADO '" + paid_ + "', CONCEPTO '" + concept_code +
                           "', FECHA '" + date + "' is '" + text + "', not a number\n" + kStopped});
    }
    // The payroll type and the concept, read before the procedure begins.
    for (const char* text : {"", "x15", "15x"}) {
      cases.push_back(
          {"UPDATE TNM SET DIAS_P = '" + std::string(text) + "' WHERE TIPO_NOM = 'QUIN'",
           "UPDATE TNM SET DIAS_P = 15 WHERE TIPO_NOM = 'QUIN'",
           "tavlo: TNM.DIAS_P of TIPO_NOM 'QUIN' is '" + std::string(text) + "', not a number\n" +
               kStopped});
    }
    const std::string hours =
        QueryText(*engine_, "SELECT HRS_DIA FROM TNM WHERE TIPO_NOM = 'QUIN'");
    cases.push_back(
        {"UPDATE TNM SET HRS_DIA = '8 h' WHERE TIPO_NOM = 'QUIN'",
         "UPDATE TNM SET HRS_DIA = " + hours + " WHERE TIPO_NOM = 'QUIN'",
         "tavlo: TNM.HRS_DIA of TIPO_NOM 'QUIN' is '8 h', not a number\n" + std::string(kStopped)});
    const std::string worth = QueryText(*engine_, "SELECT VALOR FROM CPT WHERE CODIGO = 'PRIM'");
    cases.push_back(
        {"UPDATE CPT SET VALOR = '1,5' WHERE CODIGO = 'PRIM'",
         "UPDATE CPT SET VALOR = " + worth + " WHERE CODIGO = 'PRIM'",
         "tavlo: CPT.VALOR of CODIGO 'PRIM' is '1,5', not a number\n" + std::string(kStopped)});
    // A second employee whose code is the paid one's and a NUL byte.
    std::string columns;
    for (const std::string& c : engine_->Columns("EMP")) {
      columns += (columns.empty() ? "" : ", ") + (c == "EMPLEADO" ? "EMPLEADO || char(0)" : c);
    }
    cases.push_back(
        {"INSERT INTO EMP SELECT " + columns + " FROM EMP WHERE EMPLEADO = '" + paid_ + "'",
         "DELETE FROM EMP WHERE EMPLEADO = '" + paid_ + "' || char(0)",
         "EMP.EMPLEADO is '" + paid_ + "\\0', a text with a NUL byte\n" + kStopped});
  }
  Expect(cases, 1);
}

TAVLO_ON_EVERY_ENGINE(KindsTest);

}  // namespace
}  // namespace tavlo::testing
