// `tavlo run` through the real binary on the demo company, on each engine: the
// run and its summary, the refusal of a run recorded already, the ends without
// work, the schema check, the stop that writes nothing, and the command-line
// errors.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/e2e.h"

namespace tavlo::testing {
namespace {

// Second line of the errors found in the command line itself. Errors found by looking in the
// database, such as an unknown concept or period, come without it.
const char kHint[] = "Try 'tavlo help' for the usage.\n";

// Each test starts from a fresh demo company on the engine under test. Tests that expect nothing
// to be written take a Dump of the database first and compare it with one taken after the run, so
// whatever they alter in between to provoke a failure has to be undone before the second Dump.
class RunTest : public EngineTest {
 protected:
  void SetUp() override { MakeDemo(db_.db(), 300, 7); }

  // The demo run (concept PRIM, period 24, class 01) and `extra`, on `db`.
  CommandResult Run(std::vector<std::string> extra = {}) { return RunOn(db_.db(), extra); }
  // The output path stays in the folder of db_ even when the run is on another database.
  CommandResult RunOn(const std::string& db, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {
        "run", "--db",    db,   "--concept", "PRIM",           "--period",
        "24",  "--class", "01", "--output",  db_.File("prima")};
    // Added last, so an option may appear twice. Tests that pass their own --output rely on the
    // later one winning.
    args.insert(args.end(), extra.begin(), extra.end());
    return RunTavlo(args);
  }
};
TAVLO_ON_EVERY_ENGINE(RunTest);

TEST_P(RunTest, RecordsOneNoveltyPerBonusNumberedFromOne) {
  CommandResult r = Run();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(
      r.err,
      "tavlo: destination Pantalla: no terminal, so no preview was shown; the report can be had "
      "with --destination Disco --print or explained with tavlo explain\n");  // only the batch
                                                                              // run's note
  std::string n = Count("SELECT COUNT(*) FROM NVN");
  EXPECT_GT(std::stoi(n), 100);
  EXPECT_NE(r.out.find("novelties written: " + n + "\n"), std::string::npos) << r.out;
  // Every novelty belongs to this run and the sequence has no gap.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM NVN WHERE CONCEPTO = 'PRIM' AND TIPO_NOM = 'QUIN'"
                  " AND CLASE_NOM = '01' AND ANO = '2026' AND MES = '12' AND PRD = '2'"
                  " AND ENVIO = '1' AND COD_PRD = '24' AND FECHA = '2026-12-31' AND VALOR > 0"),
            n);
  EXPECT_EQ(Count("SELECT CASE WHEN MIN(SECUENCIA) = 1 AND MAX(SECUENCIA) = COUNT(*)"
                  " AND COUNT(DISTINCT SECUENCIA) = COUNT(*) THEN 'gapless' END FROM NVN"),
            "gapless");
  // The employees that get no bonus get no novelty.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM NVN JOIN EMP USING (EMPLEADO)"
                  " WHERE ESTADO <> ' ' OR EMP.CLASE_NOM <> '01' OR EMP.TIPO_NOM <> 'QUIN'"
                  " OR EMP.COD_EXCL = 'EXC'"),
            "0");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM NVN WHERE EMPLEADO IN"
                  " (SELECT EMPLEADO FROM CVR WHERE VARIABLE = 'NPag' AND VALOR = 'S')"),
            "0");
}

// The refusal has its own exit status, 3, and must leave the database as it was. The second half
// records run number 2 beside the first and then replaces the first, to show that --replace is
// limited to rows with the same run number.
TEST_P(RunTest, ARecordedRunIsRefusedUnlessReplaced) {
  ASSERT_EQ(Run().exit_code, 0);
  std::string n = Count("SELECT COUNT(*) FROM NVN");
  std::vector<std::string> before = Dump(db_);

  CommandResult again = Run();
  EXPECT_EQ(again.exit_code, 3);
  EXPECT_EQ(again.err, "tavlo: the run is recorded already: " + n +
                           " novelties in NVN; use --replace to replace them\n");
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(Dump(db_), before);

  // Another run number is another run; replacing touches only its own run.
  ASSERT_EQ(Run({"--run-number", "2"}).exit_code, 0);
  CommandResult replaced = Run({"--replace"});
  EXPECT_EQ(replaced.exit_code, 0) << replaced.err;
  // Searching backwards from position 0 can only match at the start, so this line must come first
  // in the output.
  EXPECT_EQ(replaced.out.rfind("replaced " + n + " earlier novelties\n", 0), 0u) << replaced.out;
  // The data did not change between the runs, so the replaced run has as many novelties as before,
  // and run 2 keeps its own.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM NVN WHERE ENVIO = '1'"), n);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM NVN WHERE ENVIO = '2'"), n);
}

// A run's novelties loaded from a fixed-width export carry trailing blanks in
// their key texts: they are still that run's, for the guard and for
// --replace alike, which leaves none of them behind.
TEST_P(RunTest, ARecordedRunIsFoundWhateverTrailingBlanksItsKeyHolds) {
  ASSERT_EQ(Run().exit_code, 0);
  std::string n = Count("SELECT COUNT(*) FROM NVN");
  Change("UPDATE NVN SET CLASE_NOM = CLASE_NOM || '  ', PRD = PRD || ' ', ENVIO = ENVIO || ' '");
  std::vector<std::string> before = Dump(db_);

  CommandResult again = Run();
  EXPECT_EQ(again.exit_code, 3);
  EXPECT_EQ(again.err, "tavlo: the run is recorded already: " + n +
                           " novelties in NVN; use --replace to replace them\n");
  EXPECT_EQ(Dump(db_), before);

  CommandResult replaced = Run({"--replace"});
  EXPECT_EQ(replaced.exit_code, 0) << replaced.err;
  EXPECT_EQ(replaced.out.rfind("replaced " + n + " earlier novelties\n", 0), 0u) << replaced.out;
  EXPECT_EQ(Count("SELECT COUNT(*) FROM NVN"), n);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM NVN WHERE CLASE_NOM = '01' AND ENVIO = '1'"), n);
}

// Having nobody to pay is not an error: the status is 0 and the message goes to standard error.
// The destination is one that would leave prima.syt behind, so the last check can tell that no
// report was made.
TEST_P(RunTest, NoEmployeesShowsOnlyTheMessageAndWritesNothing) {
  Change("DELETE FROM EMP");
  std::vector<std::string> before = Dump(db_);
  CommandResult r = Run({"--destination", "Archivo"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "NO HAY EMPLEADOS DISPONIBLES\n");
  EXPECT_EQ(Dump(db_), before);
  EXPECT_FALSE(FileExists(db_.File("prima.syt")));
}

// The third case drops two things to show that the check goes on past the first one missing and
// lists them all, in an order that does not follow the order of the drops.
TEST_P(RunTest, MissingTableOrColumnIsNamedBeforeTheRun) {
  struct Case {
    const char* sql;
    const char* err;
  } cases[] = {
      {"DROP TABLE VSY", "tavlo: the database has no table VSY\n"},
      {"ALTER TABLE EMP DROP COLUMN COD_EXCL", "tavlo: the database has no column EMP.COD_EXCL\n"},
      {"DROP TABLE RRU; ALTER TABLE NVN DROP COLUMN COD_3",
       "tavlo: the database has no column NVN.COD_3\ntavlo: the database has no table RRU\n"},
  };
  for (const Case& c : cases) {
    // A database for each case, as the changes to the schema would otherwise add up.
    TestDatabase db(GetParam());
    MakeDemo(db.db(), 40, 7);
    // The connection lives only inside this if, so it is closed before the run starts.
    if (auto e = db.Open()) Exec(*e, c.sql);
    CommandResult r = RunOn(db.db());
    EXPECT_EQ(r.exit_code, 2) << c.sql;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
}

// A statement rejected in the middle of the employee loop stops the run; the
// novelties already appended for earlier employees are rolled back.
TEST_P(RunTest, AStoppedRunWritesNothing) {
  // Picks the last employee by surname whose salary history has a row from before 2026 and its
  // latest in 2026. Coming late in the loop leaves earlier employees with novelties to roll back,
  // and the older row is the one made to fail below.
  std::string late = Count(
      "SELECT EMPLEADO FROM EMP WHERE TIPO_NOM = 'QUIN' AND CLASE_NOM = '01' AND ESTADO = ' '"
      " AND EMPLEADO IN (SELECT EMPLEADO FROM HSL GROUP BY EMPLEADO HAVING COUNT(*) > 1"
      " AND MIN(F_AUMENTO) < '2026-01-01' AND MAX(F_AUMENTO) BETWEEN '2026-01-01' AND '2026-12-31')"
      " ORDER BY APELLIDO DESC, EMPLEADO DESC LIMIT 1");
  ASSERT_FALSE(late.empty());
  std::vector<std::string> before = Dump(db_);
  // The history of that employee cannot be read in date order: its older
  // rows fail (a malformed JSON text; on the server, a division by zero).
  std::string failing = IsPostgres() ? "SALARIO / 0" : "json(EMPLEADO)";
  // A view takes the name and columns of HSL, so the schema check still passes and the failure
  // only shows when this employee's older rows are read. Rows of the others go through the ELSE
  // branch unharmed.
  Change(
      "ALTER TABLE HSL RENAME TO HSL_DATOS;"
      "CREATE VIEW HSL AS SELECT EMPLEADO, F_AUMENTO, CASE WHEN EMPLEADO = '" +
      late + "' AND F_AUMENTO < '2026-01-01' THEN " + failing +
      " ELSE SALARIO END AS SALARIO FROM HSL_DATOS");
  CommandResult r = Run();
  EXPECT_EQ(r.exit_code, 1);
  std::string statement =
      "SELECT * FROM HSL WHERE HSL.EMPLEADO = '" + late + "' ORDER BY HSL.F_AUMENTO\n";
  // The message must carry the failing statement with the employee's code filled in.
  EXPECT_NE(r.err.find(statement), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("tavlo: the run was stopped; nothing was written\n"), std::string::npos);
  EXPECT_EQ(r.out, "");
  // Puts the real table back, so that both dumps are of the same schema.
  Change("DROP VIEW HSL; ALTER TABLE HSL_DATOS RENAME TO HSL");
  EXPECT_EQ(Dump(db_), before);
}

// A novelty that the database refuses stops the run naming its employee,
// though the novelties go to the database a hundred at a time: the refused
// one here is in the middle of the second hundred.
TEST_P(RunTest, ARefusedNoveltyStopsTheRunNamingItsEmployee) {
  // A first run finds out who gets which sequence number. The data stays the same, so the second
  // run reaches the same employee at number 150.
  ASSERT_EQ(Run().exit_code, 0);
  // Number 150 lies in the second hundred, 101 to 200; the margin makes sure there are novelties
  // after it.
  ASSERT_GE(std::stoi(Count("SELECT COUNT(*) FROM NVN")), 160);
  std::string refused = Count("SELECT EMPLEADO FROM NVN WHERE SECUENCIA = 150");
  // Without this the second run would be refused as recorded already, and the stop would never be
  // reached.
  Change("DELETE FROM NVN; DELETE FROM RRU");
  std::vector<std::string> before = Dump(db_);
  if (IsPostgres()) {
    Change("ALTER TABLE NVN ADD CONSTRAINT NO_NOVELTY CHECK (EMPLEADO <> '" + refused + "')");
  } else {
    Change("CREATE TRIGGER NO_NOVELTY BEFORE INSERT ON NVN WHEN NEW.EMPLEADO = '" + refused +
           "' BEGIN SELECT RAISE(ABORT, 'no novelty here'); END");
  }
  CommandResult r = Run();
  EXPECT_EQ(r.exit_code, 1);
  // The PostgreSQL text has the table and constraint in lower case, because the server folds
  // unquoted names.
  std::string stop = IsPostgres() ? "ERROR ADD NVN " + refused +
                                        " new row for relation \"nvn\" violates check "
                                        "constraint \"no_novelty\""
                                  : "ERROR ADD NVN " + refused + " no novelty here 1811\n";
  EXPECT_NE(r.err.find(stop), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("tavlo: the run was stopped; nothing was written\n"), std::string::npos);
  Change(IsPostgres() ? "ALTER TABLE NVN DROP CONSTRAINT NO_NOVELTY" : "DROP TRIGGER NO_NOVELTY");
  EXPECT_EQ(Dump(db_), before);
}

TEST_P(RunTest, DestinationIsTakenInAnyLetterCase) {
  CommandResult r = Run({"--destination", "aRCHIVO", "--copies", "2", "--landscape"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// The cases share one database and one base name. Archivo and MetaFile add their own endings to
// the base, while Disco is given the full name of its file.
TEST_P(RunTest, EachDestinationWritesItsFilesAndNamesThem) {
  std::string base = db_.File("prima");
  struct Case {
    std::vector<std::string> extra;
    std::vector<std::string> files;
  } cases[] = {
      {{"--destination", "Archivo"}, {base + ".syt"}},
      {{"--destination", "MetaFile"}, {base + "001.wmf", base + ".wsy"}},
      {{"--destination", "Disco", "--output", base + ".pdf", "--print"}, {base + ".pdf"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> extra = c.extra;
    // Each case after the first repeats a recorded run, which would end with status 3 without
    // this.
    extra.push_back("--replace");
    CommandResult r = Run(extra);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    for (const std::string& file : c.files) {
      EXPECT_NE(r.out.find("written: " + file + "\n"), std::string::npos) << r.out;
      // A size above 100 bytes rules out a file that was created but left empty.
      EXPECT_GT(ReadFile(file).size(), 100u) << file;
    }
  }
  std::string n = Count("SELECT COUNT(*) FROM NVN");
  // Only the opening bytes are checked, enough to tell that each format went to the right file.
  EXPECT_EQ(ReadFile(base + ".pdf").rfind("%PDF-", 0), 0u);
  EXPECT_EQ(ReadFile(base + ".wsy").rfind("#REPORT,", 0), 0u);
  // The text file has a line for every novelty, and more for the employees
  // printed without one.
  std::string syt = ReadFile(base + ".syt");
  EXPECT_GE(std::count(syt.begin(), syt.end(), '\n'), std::stoi(n));
}

// The run is committed even when an output cannot be written; each output is
// named, and the status says so.
TEST_P(RunTest, AnOutputThatCannotBeWrittenIsNamedAfterTheCommit) {
  // The folder is never created, so opening the output fails while the run itself can finish.
  std::string base = db_.File("no-such-folder/prima");
  CommandResult r = Run({"--destination", "Archivo", "--output", base});
  EXPECT_EQ(r.exit_code, 4);
  // Only the start is compared, since the reason after the colon is left open.
  EXPECT_EQ(r.err.rfind("tavlo: not written: " + base + ".syt: ", 0), 0u) << r.err;
  EXPECT_NE(r.out.find("novelties written: "), std::string::npos);
  // The novelties are there although the status is 4, so a caller must not take that status to
  // mean that nothing was recorded.
  EXPECT_GT(std::stoi(Count("SELECT COUNT(*) FROM NVN")), 100);
}

TEST_P(RunTest, CommandLineErrorsWriteNothing) {
  std::string missing = db_.File("no.db");
  std::string long_output(61, 'x');
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"run", "--db", missing, "--concept", "PRIM", "--period", "24", "--class", "01"},
       "tavlo: database not found: " + missing + "\n"},
      {{"run", "--db", db_.db(), "--concept", "XXXX", "--period", "24", "--class", "01"},
       "tavlo: unknown concept XXXX; CPT holds concepts AUSN, COMI, HEXD, INCA, PRIM, RNOC, "
       "SBAS\n"},
      {{"run", "--db", db_.db(), "--concept", "PRIM", "--period", "99", "--class", "01"},
       "tavlo: unknown period 99; CPR holds periods 12, 24\n"},
      {{"run", "--db", db_.db(), "--concept", "PRIM", "--period", "2026-12", "--class", "01"},
       "tavlo: unknown period 2026-12: a period is a code of CPR, at most 2 characters; CPR "
       "holds periods 12, 24\n"},
      {{"run", "--db", db_.db(), "--concept", "PRIM", "--period", "24", "--class", "01", "--type",
        "SEMA"},
       "tavlo: unknown payroll type SEMA; TNM holds payroll types MENS, QUIN\n"},
      {{"run", "--db", db_.db(), "--concept", "PRIM", "--period", "24", "--class", "01",
        "--destination", "Impresora"},
       std::string("tavlo: unknown destination Impresora: use Pantalla, Disco, Archivo or "
                   "MetaFile\n") +
           kHint},
      {{"run", "--db", db_.db(), "--concept", "PRIM", "--period", "24", "--class", "01", "--copies",
        "0"},
       std::string("tavlo: --copies must be a whole number from 1 to 32767\n") + kHint},
      {{"run", "--db", db_.db(), "--concept", "PRIM", "--period", "24", "--class", "01", "--output",
        long_output},
       std::string("tavlo: --output must be at most 60 characters\n") + kHint},
      {{"run", "--db", db_.db(), "--concept", "PRIM", "--period", "24"},
       std::string("tavlo: run needs --class\n") + kHint},
      {{"run", "--db", db_.db(), "--concept", "PRIMA", "--period", "24", "--class", "01"},
       "tavlo: unknown concept PRIMA: a concept is a code of CPT, at most 4 characters; CPT "
       "holds concepts AUSN, COMI, HEXD, INCA, PRIM, RNOC, SBAS\n"},
      {{"liquidar"}, std::string("tavlo: unknown command liquidar\n") + kHint},
  };
  for (const Case& c : cases) {
    CommandResult r = RunTavlo(c.args);
    EXPECT_EQ(r.exit_code, 2) << c.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(FileExists(missing));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM NVN"), "0");
}

}  // namespace
}  // namespace tavlo::testing
