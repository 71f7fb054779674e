// `tavlo init`: the schema, the refusal of a used database and the demo
// company, through the real binary, on each engine.
#include <gtest/gtest.h>

#include "tests/e2e.h"

namespace tavlo::testing {
namespace {

using InitTest = EngineTest;
// Runs `init` on databases of each engine and judges it by exit code, exact message text and what
// the database holds afterwards. A test starts from the fixture's `db_` and, where it needs a
// second database, makes a `TestDatabase` with the same `GetParam()`, so that both are on one
// engine. The refusal tests look at the database as well as the message, since a refused `init`
// must leave nothing behind. The demo tests fix the size and the seed, on which the row counts
// they expect depend.
TAVLO_ON_EVERY_ENGINE(InitTest);

TEST_P(InitTest, SameSeedGivesTheSameCompanyAndAnotherSeedAnother) {
  // Both extra databases are on the engine of `db_`, so a difference between dumps comes from the
  // seed and not from how an engine renders its values.
  TestDatabase b(GetParam()), c(GetParam());
  MakeDemo(db_.db(), 300, 7);
  MakeDemo(b.db(), 300, 7);
  MakeDemo(c.db(), 300, 8);
  std::vector<std::string> a = Dump(db_);
  // Guards the comparison below: two empty or nearly empty dumps would be equal as well.
  EXPECT_GT(a.size(), 5000u);
  EXPECT_EQ(a, Dump(b));
  // Without this check, an `init` that ignored its seed would pass.
  EXPECT_NE(a, Dump(c));
}

TEST_P(InitTest, SchemaOnlyMakesEveryTableEmpty) {
  CommandResult r = RunTavlo({"init", "--db", db_.db()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "created the payroll tables in " + db_.db() + "\n");
  size_t count = 0;
  // The table list comes from the program's own descriptors, so a table added there is checked
  // here without an edit.
  const TableDesc* const* tables = AllTables(&count);
  for (size_t t = 0; t < count; ++t) {
    EXPECT_EQ(Count(std::string("SELECT COUNT(*) FROM ") + tables[t]->name), "0")
        << tables[t]->name;
  }
}

// Covers two kinds of used database: one that `init` itself filled with its tables, and one that
// holds a single unrelated table.
TEST_P(InitTest, RefusesADatabaseThatHasTables) {
  TestDatabase foreign(GetParam());
  ASSERT_EQ(RunTavlo({"init", "--db", db_.db()}).exit_code, 0);
  // `db` lives only within this `if`, so the connection is closed before the binary opens the same
  // database.
  if (auto db = foreign.Open())
    Exec(*db, "CREATE TABLE OTRA (X TEXT); INSERT INTO OTRA VALUES ('x');");
  for (const TestDatabase* d : {&db_, &foreign}) {
    // The dump taken before the refused call is compared with one taken after it. `--demo 10` is
    // passed so that a refusal coming too late would show as added rows too.
    std::vector<std::string> before = Dump(*d);
    CommandResult r = RunTavlo({"init", "--db", d->db(), "--demo", "10"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err,
              "tavlo: " + d->db() + " has tables already; init needs a new or empty database\n");
    EXPECT_EQ(Dump(*d), before);
  }
  // Asks for OTRA and EMP directly, so that the result does not hang on which tables `Dump`
  // covers: the foreign row is still there and no payroll table was added beside it.
  auto db = foreign.Open();
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(QueryRows(*db, "SELECT * FROM OTRA"), std::vector<std::string>{"x"});
  EXPECT_TRUE(db->Columns("EMP").empty());
}

TEST_P(InitTest, BadOptionsAreRefused) {
  struct Case {
    std::vector<std::string> args;
    // Holds just the first line of the message; the usage hint, the same for each case, is
    // appended in the loop.
    std::string err;
  } cases[] = {
      {{"init"}, "tavlo: init needs --db\n"},
      {{"init", "--db", db_.db(), "--demo", "0"},
       "tavlo: --demo must be a whole number from 1 to 1000000\n"},
      {{"init", "--db", db_.db(), "--seed", "-3"}, "tavlo: --seed must be a whole number\n"},
      {{"init", "--db", db_.db(), "--employees", "3"}, "tavlo: unknown option --employees\n"},
  };
  for (const Case& c : cases) {
    CommandResult r = RunTavlo(c.args);
    EXPECT_EQ(r.exit_code, 2) << c.err;
    EXPECT_EQ(r.err, c.err + "Try 'tavlo help' for the usage.\n");
  }
  // Options must be refused before the database is touched. On PostgreSQL the database can be
  // opened, so the sign is that EMP has no columns. Otherwise the database is a file that must not
  // exist yet, and opening it to look could create it.
  if (IsPostgres()) {
    EXPECT_TRUE(db_.Open()->Columns("EMP").empty());
  } else {
    EXPECT_FALSE(FileExists(db_.db()));
  }
}

// The demo company holds every kind of employee that the bonus rules treat
// apart, so that a run on it goes through each branch.
TEST_P(InitTest, DemoHoldsEveryCaseOfTheBonusRules) {
  MakeDemo(db_.db(), 300, 7);
  struct Case {
    const char* what;
    // Gives one number and has to run on each engine. Groups may overlap, so the counts do not add
    // up to 300. Date limits separate the edge day from the days after it: `> '2026-07-01'` leaves
    // out the first day, which has a row of its own. The 90 days run from October 3 to December
    // 31: 29 + 30 + 31.
    const char* count_sql;
    // Both ends are inclusive. A range leaves the generator some room; equal ends demand an exact
    // count, as 17 and 17 do, and 0 and 0 demand that no such row exists.
    int min, max;
  } cases[] = {
      {"active employees of type QUIN and class 01",
       "SELECT COUNT(*) FROM EMP WHERE TIPO_NOM = 'QUIN' AND CLASE_NOM = '01' AND ESTADO = ' '",
       150, 300},
      {"inactive", "SELECT COUNT(*) FROM EMP WHERE ESTADO = 'R'", 1, 30},
      {"another class", "SELECT COUNT(*) FROM EMP WHERE CLASE_NOM <> '01'", 1, 30},
      {"another payroll type", "SELECT COUNT(*) FROM EMP WHERE TIPO_NOM = 'MENS'", 1, 100},
      {"excluded", "SELECT COUNT(*) FROM EMP WHERE COD_EXCL = (SELECT COD_EXCL FROM VSY)", 1, 20},
      {"another exclusion code",
       "SELECT COUNT(*) FROM EMP WHERE COD_EXCL NOT IN ('', (SELECT COD_EXCL FROM VSY))", 1, 20},
      {"no salary history",
       "SELECT COUNT(*) FROM EMP WHERE EMPLEADO NOT IN (SELECT EMPLEADO FROM HSL)", 1, 20},
      {"salary only after the period",
       "SELECT COUNT(*) FROM (SELECT EMPLEADO FROM HSL GROUP BY EMPLEADO"
       " HAVING MIN(F_AUMENTO) > '2026-12-31') AS LATE",
       1, 20},
      {"salary raise after the period", "SELECT COUNT(*) FROM HSL WHERE F_AUMENTO > '2026-12-31'",
       2, 40},
      {"salary change within the last 90 days",
       "SELECT COUNT(*) FROM EMP WHERE F_ULT_SALAR > '2026-10-02' AND F_ULT_SALAR <= '2026-12-31'",
       2, 100},
      {"fixed contract",
       "SELECT COUNT(*) FROM EMP JOIN CTB ON CTBLLAVE = TP_CONTR WHERE FIJO = 'S'", 20, 200},
      {"contract type without its row",
       "SELECT COUNT(*) FROM EMP WHERE TP_CONTR NOT IN (SELECT CTBLLAVE FROM CTB)", 1, 30},
      {"union relation 1", "SELECT COUNT(*) FROM EMP WHERE REL_SINDICAL = '1'", 5, 100},
      {"union relation 4", "SELECT COUNT(*) FROM EMP WHERE REL_SINDICAL = '4'", 5, 100},
      {"union relation 2", "SELECT COUNT(*) FROM EMP WHERE REL_SINDICAL = '2'", 5, 150},
      {"no union relation", "SELECT COUNT(*) FROM EMP WHERE REL_SINDICAL = ''", 5, 200},
      {"hired inside the semester",
       "SELECT COUNT(*) FROM EMP WHERE F_ANTIGUEDAD > '2026-07-01'"
       " AND F_ANTIGUEDAD <= '2026-12-31'",
       10, 100},
      {"hired on the semester's first day",
       "SELECT COUNT(*) FROM EMP WHERE F_ANTIGUEDAD = '2026-07-01'", 1, 10},
      {"hired after the semester", "SELECT COUNT(*) FROM EMP WHERE F_ANTIGUEDAD > '2026-12-31'", 1,
       30},
      {"spell retired inside the semester",
       "SELECT COUNT(*) FROM EMR WHERE F_RETIRO > '2026-07-01'", 4, 60},
      {"spell retired on the semester's first day",
       "SELECT COUNT(*) FROM EMR WHERE F_RETIRO = '2026-07-01'", 1, 10},
      {"spell without retirement date", "SELECT COUNT(*) FROM EMR WHERE F_RETIRO IS NULL", 1, 10},
      {"spell whose bonus was paid",
       "SELECT COUNT(*) FROM EMR JOIN ACU ON ACU.EMPLEADO = EMR.EMPLEADO"
       " AND ACU.FECHA = EMR.F_RETIRO AND ACU.CONCEPTO = 'PRIM'",
       1, 20},
      {"pay of the semester", "SELECT COUNT(*) FROM ACU WHERE FECHA >= '2026-07-01'", 2000, 20000},
      {"absences", "SELECT COUNT(*) FROM ACU WHERE CONCEPTO = 'AUSN'", 20, 2000},
      {"salary but no pay recorded",
       "SELECT COUNT(*) FROM EMP WHERE EMPLEADO IN (SELECT EMPLEADO FROM HSL)"
       " AND EMPLEADO NOT IN (SELECT EMPLEADO FROM ACU)",
       2, 60},
      {"only a negative pay",
       "SELECT COUNT(*) FROM (SELECT EMPLEADO FROM ACU GROUP BY EMPLEADO HAVING MAX(VALOR) < 0) AS "
       "NEG",
       1, 5},
      {"unknown factor code",
       "SELECT COUNT(*) FROM EMP WHERE FACTOR <> '' AND FACTOR NOT IN (SELECT CODIGO FROM FAC)", 1,
       20},
      {"no factor code", "SELECT COUNT(*) FROM EMP WHERE FACTOR = ''", 1, 100},
      {"general variables of PRIM",
       "SELECT COUNT(*) FROM CVR WHERE CONCEPTO = 'PRIM' AND EMPLEADO = ''", 17, 17},
      {"one employee not to be paid",
       "SELECT COUNT(*) FROM CVR WHERE VARIABLE = 'NPag' AND VALOR = 'S'", 1, 1},
      {"employees with their own salary way",
       "SELECT COUNT(*) FROM CVR WHERE VARIABLE = 'Tipo_Sal' AND EMPLEADO <> ''", 2, 40},
      {"no DebugEmp", "SELECT COUNT(*) FROM CVR WHERE VARIABLE = 'DebugEmp'", 0, 0},
      {"the run's period",
       "SELECT COUNT(*) FROM CPR WHERE CODIGO = '24' AND TIPO_NOM = 'QUIN' AND ANO = '2026'"
       " AND MES = '12' AND PRD = '2' AND F_INICIAL = '2026-12-16' AND F_FINAL = '2026-12-31'",
       1, 1},
  };
  for (const Case& c : cases) {
    // `Count` returns text; if it is not a number, `std::stoi` throws and the test fails there.
    int n = std::stoi(Count(c.count_sql));
    // EXPECT rather than ASSERT, so one run lists each group that is out of its range, by its
    // label.
    EXPECT_GE(n, c.min) << c.what;
    EXPECT_LE(n, c.max) << c.what;
  }
}

}  // namespace
}  // namespace tavlo::testing
