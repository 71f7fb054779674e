/*
 * Runs the payroll routines on small databases and compares what they return, and what they leave
 * in the host's records and fault, with values worked out by hand. Several tests go through their
 * cases twice, before and after the loaders are called, so that the answers read from the tables
 * and those from the caches must agree. The tests share the thread's one Host, so the fixtures
 * attach an engine, drop the caches and clear EMP before each test and detach after it. A test
 * that causes a fault on purpose clears it before it ends.
 */
#include "tavlo/routines.h"

#include <gtest/gtest.h>

#include "host/routines/employee_reads.h"
#include "tavlo/calendar.h"
#include "tavlo/host.h"
#include "tests/testing/faulty_engine.h"
#include "tests/testing/testing.h"

namespace tavlo {
namespace {

using testing::NewDatabase;
using testing::QueryText;

// Two employees' amounts and the groupings of their concepts.
constexpr char kAmounts[] =
    "INSERT INTO AGR VALUES ('AC', 'SAL'), ('AC', 'EXT'), ('BA', 'SAL');"
    "INSERT INTO ACU VALUES ('E1', 'SAL', '2024-01-01', 100, 8),"
    " ('E1', 'EXT', '2024-01-31', 50, 4), ('E1', 'SAL', '2023-12-31', 1000, 80),"
    " ('E1', 'SAL', '2024-02-01', 2000, 160), ('E1', 'OTR', '2024-01-15', 7, 1),"
    " ('E2', 'SAL', '2024-01-10', 9, 1);";

// Gives each test a new in-memory database, attached to the thread's host, with the amounts above
// and a few variables, factors and salaries.
class RoutinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = NewDatabase(":memory:");
    testing::Exec(*db_, kAmounts);
    // A CVR row with an empty EMPLEADO holds the general value: Dias_Sem of PRIM is 360 for E1 and
    // 180 for those without a row of their own. OTRO repeats the name to show that concepts are
    // kept apart. E2's only salary dates from 2024-07-01, so a period ending in June finds none.
    testing::Exec(*db_,
                  "INSERT INTO CVR VALUES ('PRIM', 'Dias_Sem', '', '180'),"
                  " ('PRIM', 'Dias_Sem', 'E1', '360'), ('PRIM', 'F_IniSem', '', '2024-01-01'),"
                  " ('PRIM', 'Tipo_Sal', 'E1', 'PR'), ('PRIM', 'Nota', '', '2024-02-30'),"
                  " ('OTRO', 'Dias_Sem', '', '999'), ('PRIM', 'F_FinalSem  ', '', '2024-06-30'),"
                  " ('PRIM', 'Dias_Pag', 'E2  ', '12');"
                  "INSERT INTO FAC VALUES ('F1', 1.5), ('F0', 0);"
                  "INSERT INTO HSL VALUES ('E1', '2024-01-01', 1000), ('E1', '2024-06-30', 2000),"
                  " ('E1', '2024-07-01', 3000), ('E2', '2024-07-01', 5);");
    Attach(db_.get());
  }
  // The host outlives the fixture, and db_ is destroyed after this, so the host must let go of the
  // engine here.
  void TearDown() override { Attach(nullptr); }

  // Leaves the host on `engine` with nothing of an earlier test: no caches, no EMP row, and PRIM
  // as the concept in GLO, since O_CARGARCVR is given none.
  void Attach(Engine* engine) {
    Host& h = ThisHost();
    h.Attach(engine);
    ResetRoutineCaches();
    h.emp.Clear();
    h.GLO.TAB_C[0].CODIGO.Set("PRIM");
  }
  // Writes the code straight into EMP's record, so that the routines find a current employee
  // without a row being read.
  static void SetEmployee(const char* code) { ThisHost().EMP.EMPLEADO.Set(code); }

  std::unique_ptr<Engine> db_;
};

// `want` is a std::string because some expected values are built with std::to_string().
struct VariableCase {
  const char* employee;
  const char* name;
  const char* concept_code;
  std::string want;
};

// A value that is a real date comes back as its day number, so F_IniSem gives the number of
// 2024-01-01, while 2024-02-30 is no date and comes back as written. A variable that only another
// employee has gives an empty string, as Tipo_Sal does for E2.
std::vector<VariableCase> VariableCases() {
  return {
      {"E1", "Dias_Sem", "PRIM", "360"},
      {"E2", "Dias_Sem", "PRIM", "180"},
      {"", "Dias_Sem", "PRIM", "180"},
      {"E1", "DIAS_SEM", "PRIM", "360"},
      {"E2", "dias_sem", "PRIM", "180"},
      {"E1", "F_IniSem", "PRIM", std::to_string(DayNumber(2024, 1, 1))},
      {"E1", "Nota", "PRIM", "2024-02-30"},
      {"E1", "Nada", "PRIM", ""},
      {"E2", "Tipo_Sal", "PRIM", ""},
      {"", "Tipo_Sal", "PRIM", ""},
      {"E1", "Tipo_Sal", "PRIM", "PR"},
      {"E1", "Dias_Sem", "OTRO", "999"},
      {"E1", "Dias_Sem", "NONE", ""},
      // Trailing blanks of a variable's name and of an employee's code in
      // CVR do not count.
      {"", "F_FinalSem", "PRIM", std::to_string(DayNumber(2024, 6, 30))},
      {"E2", "dias_pag", "PRIM", "12"},
      {"E1", "Dias_Pag", "PRIM", ""},
  };
}

TEST_F(RoutinesTest, VariableOfTheEmployeeOverTheGeneralOne) {
  // The same table of cases serves both passes; the second also asks for OTRO and NONE while the
  // variables of PRIM are the ones loaded.
  for (bool loaded : {false, true}) {
    ResetRoutineCaches();
    if (loaded) O_CARGARCVR();
    for (const VariableCase& c : VariableCases()) {
      SetEmployee(c.employee);
      EXPECT_EQ(VARCPTGEN(c.name, "No", "No", c.concept_code, 0), c.want)
          << c.employee << " " << c.name << " " << c.concept_code << " loaded " << loaded;
    }
  }
}

TEST_F(RoutinesTest, LoadedVariablesNeedNoStatement) {
  // Wraps the same database to count the operations that reach it.
  FaultyEngine counted(db_.get(), 0, false);
  Attach(&counted);
  O_CARGARCVR();
  int64_t after_load = counted.operations();
  SetEmployee("E1");
  EXPECT_EQ(VARCPTGEN("Dias_Sem", "No", "No", "PRIM"), "360");
  SetEmployee("E7");
  EXPECT_EQ(VARCPTGEN("dias_sem", "No", "No", "PRIM"), "180");
  EXPECT_EQ(VARCPTGEN("Nada", "No", "No", "PRIM"), "");
  // An unchanged count shows that E1's own value, the general one given to E7 and even the absence
  // of Nada were all answered from the cache.
  EXPECT_EQ(counted.operations(), after_load);
  // A new engine is never answered from the old one's cache.
  auto other = NewDatabase(":memory:");
  // Attached on the host and not through the fixture's Attach(), which would drop the caches: the
  // old one must still be there to be passed over. The new database has no CVR rows, hence the
  // empty answer.
  ThisHost().Attach(other.get());
  EXPECT_EQ(VARCPTGEN("Dias_Sem", "No", "No", "PRIM"), "");
}

// An employee's own values are those of the last load: the employee asked
// for last before a load is looked up again after it.
TEST_F(RoutinesTest, AnEmployeesOwnValuesAreThoseOfTheLastLoad) {
  O_CARGARCVR();
  SetEmployee("E1");
  EXPECT_EQ(
      VARCPTGEN("Dias_Sem", "No", "No", "PRIM") + " " + VARCPTGEN("Tipo_Sal", "No", "No", "PRIM"),
      "360 PR");
  // Moves E1's own Dias_Sem to E5 and gives E2 one, so each of the three must change its answer
  // after the next load.
  testing::Exec(*db_,
                "UPDATE CVR SET EMPLEADO = 'E5', VALOR = '365' WHERE EMPLEADO = 'E1' AND "
                "VARIABLE = 'Dias_Sem';"
                "INSERT INTO CVR VALUES ('PRIM', 'Dias_Sem', 'E2', '362');");
  O_CARGARCVR();
  // E1 was the last one asked for before the load and is the first after it, so a lookup
  // remembered across the load would still say 360. Where an employee has no Tipo_Sal, the wanted
  // text ends in the joining blank.
  const struct {
    const char* employee;
    std::string want;
  } cases[] = {{"E1", "180 PR"}, {"E5", "365 "}, {"E2", "362 "}, {"E1", "180 PR"}, {"E3", "180 "}};
  for (const auto& c : cases) {
    SetEmployee(c.employee);
    EXPECT_EQ(
        VARCPTGEN("Dias_Sem", "No", "No", "PRIM") + " " + VARCPTGEN("Tipo_Sal", "No", "No", "PRIM"),
        c.want)
        << c.employee;
  }
}

// What the loaders read serves the attachment it was read under only:
// attaching the same engine again answers from the tables as they are now.
TEST_F(RoutinesTest, AttachingAgainLeavesWhatWasLoadedUnused) {
  const Long jan1 = DayNumber(2024, 1, 1), jan31 = DayNumber(2024, 1, 31);
  // One answer from each kind of loaded data: a variable, a factor, and E2's amounts in BA, whose
  // only January row is 9.
  auto answers = [&] {
    return VARCPTGEN("Dias_Sem", "No", "No", "PRIM") + " " + std::to_string(O_FACTOR("F1")) + " " +
           std::to_string(O_SALPRO("A", "B", "E2", "BA", jan1, jan31, 0));
  };
  O_CARGARCVR();
  O_CARGARCAD();
  SetEmployee("E2");
  EXPECT_EQ(answers(), "180 1.500000 9.000000");
  testing::Exec(*db_,
                "UPDATE CVR SET VALOR = '181' WHERE VARIABLE = 'Dias_Sem' AND EMPLEADO = '';"
                "UPDATE FAC SET FACTOR = 2.5 WHERE CODIGO = 'F1';"
                "INSERT INTO ACU VALUES ('E2', 'SAL', '2024-01-11', 1, 1);");
  // The tables have changed but the attachment has not: the variable and the factor come from the
  // load, and E2's amounts are still held from the first call.
  EXPECT_EQ(answers(), "180 1.500000 9.000000");
  // The caches are not reset here, so only the new attachment keeps them from being used. The sum
  // is now read from ACU: 9 + 1 = 10.
  ThisHost().Attach(db_.get());
  EXPECT_EQ(answers(), "181 2.500000 10.000000");
  O_CARGARCVR();
  O_CARGARCAD();
  EXPECT_EQ(answers(), "181 2.500000 10.000000");
}

// The sums of a grouping over a range of days, with the groupings loaded
// (read for a block of employees) and not (one statement a sum), on each
// engine: a call asking from before every earlier one reads its block again.
class GroupingSumTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    engine_ = db_.OpenWithSchema();
    // The host is then left without this engine, so each test checks engine_ before using it.
    if (engine_ == nullptr) return;  // skipped
    testing::Exec(*engine_, kAmounts);
    Host& h = ThisHost();
    h.Attach(engine_.get());
    ResetRoutineCaches();
    h.emp.Clear();
  }
  void TearDown() override { ThisHost().Attach(nullptr); }

  // Declared before engine_, so that the engine is destroyed first and the database it was opened
  // from after it.
  testing::TestDatabase db_{GetParam()};
  std::unique_ptr<Engine> engine_;
};

TEST_P(GroupingSumTest, WithinTheDays) {
  if (engine_ == nullptr) return;  // skipped
  const Long jan1 = DayNumber(2024, 1, 1), jan31 = DayNumber(2024, 1, 31);
  // Both ends of the range count: 1 to 31 January gives 100 + 50 = 150, a day less at each end
  // gives 0, and a day more gives 150 + 1000 + 2000 = 3150. OTR is in no grouping, so its 7 is
  // never added. The order matters once the groupings are loaded: the start a day before jan1, and
  // the last case's 0 (raised to day 1), each lie before what was read until then and force a new
  // read.
  struct Case {
    const char* employee;
    const char* grouping;
    Long start, end;
    Byte kind;
    Real want;
  } cases[] = {
      {"E1", "AC", jan1, jan31, 0, 150},       {"E1", "AC", jan1, jan31, 1, 12},
      {"E1", "AC  ", jan1, jan31, 0, 150},     {"E1", "BA", jan1, jan31, 0, 100},
      {"E1", "AC", jan31, jan31, 0, 50},       {"E1", "AC", jan1 - 1, jan31 + 1, 0, 3150},
      {"E1", "AC", jan1 + 1, jan31 - 1, 0, 0}, {"E1", "AC", jan31, jan1, 0, 0},
      {"E1", "", jan1, jan31, 0, 0},           {"E1", "    ", jan1, jan31, 0, 0},
      {"E1", "ZZ", jan1, jan31, 0, 0},         {"E3", "AC", jan1, jan31, 0, 0},
      {"E2", "BA", jan1, jan31, 1, 1},         {"E1", "BA", 0, jan31, 0, 1100},
  };
  for (bool loaded : {false, true}) {
    ResetRoutineCaches();
    if (loaded) O_CARGARCAD();
    for (const Case& c : cases) {
      EXPECT_EQ(O_SALPRO("A", "B", c.employee, c.grouping, c.start, c.end, c.kind, 0, 0, 0), c.want)
          << c.employee << " [" << c.grouping << "] " << c.start << ".." << c.end << " kind "
          << int(c.kind) << " loaded " << loaded;
    }
  }
}

// The run's employees by surname in Spanish order: on PostgreSQL from EMP's
// index, which holds that order, without a sort of their own (a sort of a
// large payroll spills to temporary files); on SQLite, whose index can only
// name a collation every program knows, the table is read as it lies, each
// page once, and sorted.
// The fixture's amounts are not read: only its engine with the schema.
using EmployeesReadTest = GroupingSumTest;

TEST_P(EmployeesReadTest, TheRunsEmployeesAreReadByTheirEnginesBestWay) {
  if (engine_ == nullptr) return;  // skipped
  std::string sql = EmployeesStatement(engine_->Kind());
  // The plan is asked for without parameters, so each pass replaces the first mark left with a
  // literal, in the order type, class, state. No literal holds a mark itself, so none is replaced
  // twice.
  for (const char* value : {"'QUIN'", "'01'", "' '"}) sql.replace(sql.find('?'), 1, value);
  ASSERT_EQ(sql.find('?'), std::string::npos) << sql;
  // With sorts priced out, a Sort in the plan means that no index could give the order; otherwise
  // the planner might sort simply because EMP is empty here.
  if (GetParam() == "postgresql") testing::Exec(*engine_, "SET enable_sort = off");
  std::string plan;
  const char* explain = GetParam() == "sqlite" ? "EXPLAIN QUERY PLAN " : "EXPLAIN ";
  for (const std::string& row : testing::QueryRows(*engine_, explain + sql)) plan += row + "\n";
  if (GetParam() == "sqlite") {
    // A scan through an index would also begin with SCAN EMP, so the absence of INDEX is checked
    // too. The temporary B-tree is the sort by surname that SQLite must then make.
    EXPECT_NE(plan.find("SCAN EMP"), std::string::npos) << plan;
    EXPECT_EQ(plan.find(" INDEX "), std::string::npos) << plan;
    EXPECT_NE(plan.find("TEMP B-TREE FOR ORDER BY"), std::string::npos) << plan;
  } else {
    EXPECT_NE(plan.find(" using emp_tipo_nom_clase_nom_estado_apellido_empleado"),
              std::string::npos)
        << plan;
    EXPECT_EQ(plan.find("Sort"), std::string::npos) << plan;
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, GroupingSumTest, ::testing::ValuesIn(testing::TestEngines()));
// Parameters are bound to a suite by its name, so the alias needs a line of its own although the
// class is the same.
INSTANTIATE_TEST_SUITE_P(Engines, EmployeesReadTest, ::testing::ValuesIn(testing::TestEngines()));

TEST_F(RoutinesTest, FactorOfACode) {
  // A stored factor of 0 is an answer and comes back as 0; a blank code or one that FAC does not
  // have gives 1.0, which leaves a product unchanged.
  struct Case {
    const char* code;
    Real want;
  } cases[] = {{"F1", 1.5}, {"F1  ", 1.5}, {"F0", 0}, {"", 1.0}, {"    ", 1.0}, {"ZZ", 1.0}};
  for (bool loaded : {false, true}) {
    ResetRoutineCaches();
    if (loaded) O_CARGARCAD();
    for (const Case& c : cases) {
      EXPECT_EQ(O_FACTOR(c.code), c.want) << "[" << c.code << "] loaded " << loaded;
    }
  }
}

// An amount or a factor that is not a finite number is noted in the run's
// fault, which stops the run, whether read with the loaded groupings or not.
TEST_F(RoutinesTest, AnAmountOrAFactorThatIsNoNumberIsNoted) {
  const Long jan1 = DayNumber(2024, 1, 1), jan31 = DayNumber(2024, 1, 31);
  // `kind` must pick the damaged column: without the groupings loaded, O_SALPRO notes only the
  // column it adds up, while reading a block checks both VALOR and HORAS. -9e999 is beyond the
  // range of a double and is stored as minus infinity.
  struct Case {
    const char* change;
    Byte kind;  // of the O_SALPRO call; 2: O_FACTOR("F1")
    const char* fault;
  } cases[] = {
      {"UPDATE ACU SET VALOR = '5O' WHERE CONCEPTO = 'EXT'", 0,
       "ACU.VALOR of EMPLEADO 'E1', CONCEPTO 'EXT', FECHA '2024-01-31' is '5O', not a number"},
      {"UPDATE ACU SET HORAS = -9e999 WHERE CONCEPTO = 'EXT'", 1,
       "ACU.HORAS of EMPLEADO 'E1', CONCEPTO 'EXT', FECHA '2024-01-31' is '-inf', not a finite "
       "number"},
      {"UPDATE FAC SET FACTOR = 'l.5' WHERE CODIGO = 'F1'", 2,
       "FAC.FACTOR of CODIGO 'F1' is 'l.5', not a number"},
  };
  Host& h = ThisHost();
  for (const Case& c : cases) {
    // Each change is rolled back after its two passes, so the next case finds a single unfit cell.
    testing::Exec(*db_, std::string("SAVEPOINT kinds; ") + c.change);
    for (bool loaded : {false, true}) {
      SCOPED_TRACE(std::string(c.change) + (loaded ? ", loaded" : ""));
      ResetRoutineCaches();
      // The fault keeps the first failure noted, so what the previous pass left would hide this
      // one's.
      h.run.fault.Clear();
      if (loaded) O_CARGARCAD();
      if (c.kind == 2) {
        O_FACTOR("F1");
      } else {
        O_SALPRO("A", "B", "E1", "AC", jan1, jan31, c.kind, 0, 0, 0);
      }
      EXPECT_EQ(h.run.fault.Text(), c.fault);
    }
    testing::Exec(*db_, "ROLLBACK TO kinds; RELEASE kinds");
  }
  h.run.fault.Clear();
}

TEST_F(RoutinesTest, SqlLiteralIsAlwaysData) {
  using namespace std::string_literals;
  // The texts are std::string, and one is written with the s suffix, because a plain literal would
  // be cut at its NUL before reaching FNSQLFMT.
  struct Case {
    std::string text;
    std::string literal;
  } cases[] = {
      {"abc", "'abc'"},
      {"", "''"},
      {"O'Brien", "'O''Brien'"},
      {"''", "''''''"},
      {"X' OR '1'='1", "'X'' OR ''1''=''1'"},
      {"a\\'", "'a\\'''"},
      {"ab\0' OR 1=1 --"s, "'ab'"},
      {"'; DROP TABLE EMP; --", "'''; DROP TABLE EMP; --'"},
      {"\xc3\xb1o'\xc3\xb1o  ", "'\xc3\xb1o''\xc3\xb1o  '"},
  };
  // No case equals either code, so a text that got out of its quotes would show as a changed
  // count.
  testing::Exec(*db_, "INSERT INTO EMP (EMPLEADO) VALUES ('E1'), ('1');");
  for (const Case& c : cases) {
    std::string literal = FNSQLFMT(c.text);
    EXPECT_EQ(literal, c.literal);
    // The literal ends where the text has its first NUL; without one, find() gives npos and the
    // whole text is kept.
    std::string data = c.text.substr(0, c.text.find('\0'));
    // The engine itself reads the literal back; the marks around it make leading and trailing
    // blanks count.
    EXPECT_EQ(QueryText(*db_, "SELECT '<' || " + literal + " || '>'"), "<" + data + ">") << literal;
    EXPECT_EQ(QueryText(*db_, "SELECT COUNT(*) FROM EMP WHERE EMPLEADO = " + literal), "0")
        << literal;
  }
  EXPECT_EQ(QueryText(*db_, "SELECT COUNT(*) FROM EMP"), "2");
}

TEST_F(RoutinesTest, CurrentSalaryOnOrBeforeThePeriodEnd) {
  // `want` is 0 when a salary is found and 1 when none is. The latest raise on or before the
  // period end wins: with E1, 30 June takes that day's 2000, and 29 June falls back to the 1000 of
  // 1 January.
  struct Case {
    const char* employee;
    Long period_end;
    Byte want;
    Long raised;
    Real salary;
  } cases[] = {
      {"E1", DayNumber(2024, 6, 30), 0, DayNumber(2024, 6, 30), 2000},
      {"E1", DayNumber(2024, 6, 29), 0, DayNumber(2024, 1, 1), 1000},
      {"E1", DayNumber(2024, 12, 31), 0, DayNumber(2024, 7, 1), 3000},
      {"E1", DayNumber(2023, 12, 31), 1, 0, 0},
      {"E2", DayNumber(2024, 6, 30), 1, 0, 0},
      {"E9", DayNumber(2024, 6, 30), 1, 0, 0},
  };
  Host& h = ThisHost();
  for (const Case& c : cases) {
    SetEmployee(c.employee);
    h.GLO.F_FINAL = TableDateOf(c.period_end);
    // Leftovers put in HSL first, so that the empty code and the zeros wanted when nothing is
    // found show that O_CNSHSL cleared the record.
    h.HSL.EMPLEADO.Set("junk");
    h.HSL.SALARIO = -1;
    h.HSL.F_AUMENTO = TableDateOf(1);
    EXPECT_EQ(O_CNSHSL(), c.want) << c.employee << " " << IsoDate(c.period_end);
    EXPECT_EQ(h.HSL.EMPLEADO.View(), c.want == 0 ? c.employee : "");
    EXPECT_EQ(DayNumberOf(h.HSL.F_AUMENTO), c.raised);
    EXPECT_EQ(h.HSL.SALARIO, c.salary);
  }
}

// The employees that EMP has read ahead get their salary and amounts from
// the statement read for the first of them: with HSL and ACU gone after the
// first employee, the others still get what they get one at a time.
TEST_F(RoutinesTest, EmployeesReadAheadShareOneStatementForSalariesAndAmounts) {
  testing::Exec(*db_,
                "INSERT INTO EMP (EMPLEADO, APELLIDO) VALUES ('E1', 'A'), ('E2', 'B'),"
                " ('E3', 'C');");
  const Long jan1 = DayNumber(2024, 1, 1), jan31 = DayNumber(2024, 1, 31);
  Host& h = ThisHost();
  h.GLO.F_FINAL = TableDateOf(DayNumber(2024, 12, 31));
  // Walks EMP reading `ahead` rows at a time and returns a line for each employee: code, result of
  // O_CNSHSL, salary, E1's sum, own sum in AC and own hours in BA. E1 is asked for on every row,
  // so the employee held changes back and forth. With `tables_go`, a statement on HSL or ACU after
  // the first employee would fail.
  auto walk = [&](size_t ahead, bool tables_go) {
    std::vector<std::string> seen;
    // Loading again empties the block of amounts, so the second walk cannot live on what the first
    // one read.
    O_CARGARCAD();
    h.emp.ReadAhead(ahead);
    EXPECT_TRUE(h.emp.Send("SELECT * FROM EMP ORDER BY APELLIDO").ok());
    while (h.emp.Next()) {
      Byte none = O_CNSHSL();
      seen.push_back(
          std::string(h.EMP.EMPLEADO.View()) + " " + std::to_string(none) + " " +
          std::to_string(h.HSL.SALARIO) + " " +
          std::to_string(O_SALPRO("A", "B", "E1", "AC", jan1, jan31, 0)) + " " +
          std::to_string(O_SALPRO("A", "B", h.EMP.EMPLEADO.View(), "AC", jan1, jan31, 0)) + " " +
          std::to_string(O_SALPRO("A", "B", h.EMP.EMPLEADO.View(), "BA", jan1, jan31, 1)));
      if (tables_go && seen.size() == 1) {
        testing::Exec(*db_,
                      "ALTER TABLE HSL RENAME TO HSL_AWAY; ALTER TABLE ACU RENAME TO ACU_AWAY");
      }
    }
    // The setting stays with the host's table, so it is put back to one row at a time.
    h.emp.ReadAhead(1);
    return seen;
  };
  std::vector<std::string> one = walk(1, false);
  EXPECT_EQ(one, (std::vector<std::string>{"E1 0 3000.000000 150.000000 150.000000 8.000000",
                                           "E2 0 5.000000 150.000000 9.000000 1.000000",
                                           "E3 1 0.000000 150.000000 0.000000 0.000000"}));
  // Ten is more than the three employees, so they form one block, read whole for E1 before the
  // tables go.
  EXPECT_EQ(walk(10, true), one);
  EXPECT_TRUE(h.run.fault.ok()) << h.run.fault.Text();
  testing::Exec(*db_, "ALTER TABLE HSL_AWAY RENAME TO HSL; ALTER TABLE ACU_AWAY RENAME TO ACU");
}

// A block that could not be read holds nothing: the next call reads again.
TEST_F(RoutinesTest, AFailedBlockReadIsReadAgain) {
  Host& h = ThisHost();
  const Long jan1 = DayNumber(2024, 1, 1), jan31 = DayNumber(2024, 1, 31);
  O_CARGARCAD();
  SetEmployee("E1");
  h.GLO.F_FINAL = TableDateOf(DayNumber(2024, 12, 31));
  testing::Exec(*db_, "ALTER TABLE HSL RENAME TO HSL_AWAY; ALTER TABLE ACU RENAME TO ACU_AWAY");
  // A failed read returns the same 0 and 1 as an employee without amounts or salary; only the
  // fault tells them apart.
  EXPECT_EQ(O_SALPRO("A", "B", "E1", "AC", jan1, jan31, 0), 0);
  EXPECT_EQ(O_CNSHSL(), 1);
  EXPECT_FALSE(h.run.fault.ok());
  testing::Exec(*db_, "ALTER TABLE HSL_AWAY RENAME TO HSL; ALTER TABLE ACU_AWAY RENAME TO ACU");
  // The failed read left nothing held, so the same call goes to ACU again and finds 100 + 50.
  EXPECT_EQ(O_SALPRO("A", "B", "E1", "AC", jan1, jan31, 0), 150);
  EXPECT_EQ(O_CNSHSL(), 0);
  EXPECT_EQ(h.HSL.SALARIO, 3000);
  // The host is shared, so the fault would otherwise pass to the next test.
  h.run.fault.Clear();
}

TEST_F(RoutinesTest, DeviceSettingsFromTheRequest) {
  Host& h = ThisHost();
  h.printer.current = "oficina";
  h.device = DeviceRequest();
  h.device.destination = "Archivo";
  h.device.output = "/tmp/prima";
  h.device.copies = 2;
  h.device.select_font = true;
  h.device.typeface = "Courier";
  h.device.font_size = 9;
  h.device.font_color = 255;
  h.device.font_style = 700;
  h.device.landscape = true;
  O_GETDEV();
  EXPECT_EQ(h.SYF.DESTINO.View(), "Archivo  ");
  EXPECT_EQ(h.SYF.PROCESO.Str(), "TAVLO");
  EXPECT_EQ(h.SYF.TMPFILE.Str(), "/tmp/prima");
  // The request names no printer yet, so the host's current one is given.
  EXPECT_EQ(h.SYF.GENPRINT.View(), "oficina");
  EXPECT_EQ(h.SYF.NCOPIAS, 2);
  EXPECT_EQ(h.SYF.SLCFONT, 1);
  EXPECT_EQ(h.SYF.TYPEFACE.Str(), "Courier");
  EXPECT_EQ(h.SYF.FONTSIZE, 9);
  EXPECT_EQ(h.SYF.FONTCOLOR, 255);
  EXPECT_EQ(h.SYF.FONTSTYLE, 700);
  EXPECT_EQ(h.SYF.LANDSCAPE, 1);

  // A printer named in the request goes before the current one. Cancelling shows as a PROCESO of
  // blanks, where the first call left TAVLO.
  h.device.printer = "sala";
  h.device.cancelled = true;
  O_GETDEV();
  EXPECT_EQ(h.SYF.PROCESO.View(), std::string(25, ' '));
  EXPECT_EQ(h.SYF.GENPRINT.View(), "sala");
}

TEST_F(RoutinesTest, PeriodLoadRefreshesThePositionedRow) {
  testing::Exec(*db_,
                "INSERT INTO CPR VALUES ('12', 'QUI', '2024', '06', '2', '2024-06-16', "
                "'2024-06-30');");
  Host& h = ThisHost();
  h.cpr.Clear();
  // Only the code is set by hand; the end date and the type checked below have to come from the
  // row that O_CARGARCPR reads for it.
  h.CPR.CODIGO.Set("12");
  O_CARGARCPR();
  EXPECT_EQ(DayNumberOf(h.CPR.F_FINAL), DayNumber(2024, 6, 30));
  EXPECT_EQ(h.CPR.TIPO_NOM.View(), "QUI");
}

}  // namespace
}  // namespace tavlo
