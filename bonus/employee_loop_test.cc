#include "bonus/employee_loop.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bonus/bonus_testing.h"
#include "frame/parameters.h"
#include "procedure/entry.h"

namespace tavlo {
namespace {

const char kStatement[] =
    "SELECT * FROM EMP WHERE EMP.TIPO_NOM   = 'QUIN' AND EMP.CLASE_NOM  = '01' AND "
    "EMP.ESTADO = ' ' ORDER BY EMP.APELLIDO,EMP.EMPLEADO";

class EmployeeLoopTest : public BonusTest {
 protected:
  // Two employees with a salary, E2 first by surname, and a retired one.
  void TwoPaidEmployees() {
    Semester("F");
    Employee("E1", "Zapata", "2020-01-01");
    Employee("E2", "Arango", "2020-01-01");
    Sql("INSERT INTO EMP (EMPLEADO, APELLIDO, TIPO_NOM, CLASE_NOM, ESTADO) VALUES "
        "('E3', 'Retirado', 'QUIN', '01', 'R');");
    Salary("E1", "2023-01-01", 3000000);
    Salary("E2", "2023-01-01", 1500000);
  }
};

TEST_F(EmployeeLoopTest, WalksActiveEmployeesInSurnameOrderAndTracesTheStatement) {
  TwoPaidEmployees();
  Var("DEBUG", "1");
  LoadParameters(f());
  EmployeeLoop(f());
  auto trace = Trace();
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace[0], std::string("FILTRADO DEL EMP ") + kStatement);
  EXPECT_EQ(h().run.clipboard, "");
  // Arango (E2) first: 1,500,000 a period of 15 days is 100,000.00 a day.
  EXPECT_EQ(trace[1], "SALARIO DIA ACTAL  100000.00");
  auto novelties = Novelties();
  ASSERT_EQ(novelties.size(), 2u);
  EXPECT_EQ(novelties[0].empleado, "E2");
  EXPECT_EQ(novelties[1].empleado, "E1");
  // The current salary and hourly salary of the last employee stay behind.
  EXPECT_EQ(h().GLO.W_SALA_ACT, 3000000);
  EXPECT_EQ(h().GLO.W_SALH_ACT, 3000000.0 / (15 * 8));
  EXPECT_EQ(f().RPT.NOMBRE.Trimmed(), "Zapata NE1");
  EXPECT_EQ(f().RPT.FCH_ING.Text(), "01.01.2020");
}

struct SwitchCase {
  const char* debug;
  const char* debug_emp;
  bool statement_traced;
  bool e1_traced;
  bool e2_traced;
};

TEST_F(EmployeeLoopTest, TraceSwitchAndEmployeeFilter) {
  const SwitchCase cases[] = {
      {"No", "", false, false, false},  {"", "", false, false, false}, {"1", "", true, true, true},
      {"0", "e1 ", false, true, false},  // lower case, trailing blank: still E1 only
      {"1", "e1", true, true, false},    // DEBUG on, yet only E1's lines
  };
  TwoPaidEmployees();
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(std::string("DEBUG=") + c.debug + " DebugEmp=" + c.debug_emp);
    Sql("DELETE FROM RRU; DELETE FROM NVN;");
    Var("DEBUG", c.debug);
    Var("DebugEmp", c.debug_emp);
    ResetRoutineCaches();
    f().SEC_NOV = 1;
    LoadParameters(f());
    EmployeeLoop(f());
    auto trace = Trace();
    bool statement = false, e1 = false, e2 = false;
    for (const std::string& line : trace) {
      if (line.starts_with("FILTRADO DEL EMP ")) statement = true;
      if (line.starts_with(" EMPLEADO E1 ")) e1 = true;
      if (line.starts_with(" EMPLEADO E2 ")) e2 = true;
    }
    EXPECT_EQ(statement, c.statement_traced);
    EXPECT_EQ(e1, c.e1_traced);
    EXPECT_EQ(e2, c.e2_traced);
    EXPECT_EQ(Novelties().size(), 2u);
  }
}

TEST_F(EmployeeLoopTest, NPagUpperCaseSSkipsTheEmployee) {
  TwoPaidEmployees();
  Var("NPag", "S", "E1");
  Var("NPag", "s", "E2");  // only an upper-case S skips
  f().RECS_TOTAL = 2;
  LoadParameters(f());
  EmployeeLoop(f());
  auto novelties = Novelties();
  ASSERT_EQ(novelties.size(), 1u);
  EXPECT_EQ(novelties[0].empleado, "E2");
  EXPECT_EQ(f().RECS_DONE, 1);
  EXPECT_EQ(f().RECS_SEEN, 1);
  EXPECT_EQ(f().progress->progress_text(), " 50% Completed");
  EXPECT_EQ(f().TBC.NPAG.View(), "S");  // the last employee's value stays
}

TEST_F(EmployeeLoopTest, ProgressShowsEachNewPercentageUpToOneHundred) {
  f().RECS_TOTAL = 4;
  std::vector<std::string> shown;
  for (int i = 0; i < 6; ++i) {
    UpdateProgress(f());
    shown.push_back(f().progress->progress_text());
  }
  EXPECT_EQ(shown,
            (std::vector<std::string>{" 25% Completed", " 50% Completed", " 75% Completed",
                                      "100% Completed", "100% Completed", "100% Completed"}));
  EXPECT_EQ(f().progress->displays(), 4);
  EXPECT_EQ(f().RECS_DONE, 6);
  EXPECT_EQ(f().PCT_DONE, 100);
}

TEST_F(EmployeeLoopTest, ProgressCutsThePercentageAndShowsOneHundredForNoTotal) {
  f().RECS_TOTAL = 3;
  UpdateProgress(f());
  EXPECT_EQ(f().progress->progress_text(), " 33% Completed");
  UpdateProgress(f());
  EXPECT_EQ(f().progress->progress_text(), " 66% Completed");

  f().RECS_TOTAL = 0;
  f().RECS_DONE = 0;
  f().PCT_DONE = 0;
  f().PCT_SHOWN = 0;
  UpdateProgress(f());
  EXPECT_EQ(f().progress->progress_text(), "100% Completed");
}

TEST_F(EmployeeLoopTest, NoActiveEmployeeEndsAtOnce) {
  Semester("F");
  EmployeeLoop(f());
  EXPECT_EQ(f().RECS_DONE, 0);
  EXPECT_EQ(f().progress->progress_text(), "");
  EXPECT_TRUE(Novelties().empty());
}

TEST_F(EmployeeLoopTest, EmployeeWithoutSalaryGetsBlankComputedColumns) {
  TwoPaidEmployees();
  // Zuluaga sorts after Zapata, so the fields still hold Zapata's values.
  Employee("E4", "Zuluaga", "2021-05-03");
  Var("DEBUG", "1");
  LoadParameters(f());
  EmployeeLoop(f());
  const Rpt& r = f().RPT;
  EXPECT_EQ(r.OBS_ERR.Trimmed(), "Sin Salario Definido");
  EXPECT_EQ(r.NOMBRE.Trimmed(), "Zuluaga NE4");
  EXPECT_EQ(r.FCH_ING.Text(), "03.05.2021");
  for (const std::string& field :
       {r.SLR_DIA.Text(), r.DIA_PRM.Text(), r.DIA_AUS.Text(), r.PRM_SEM.Text(), r.VLR_LEG.Text(),
        std::string(r.REL_SND.View()), std::string(r.CDG_CCO.View()), r.H_SEM.Text()}) {
    EXPECT_EQ(TrimRight(field), "") << "[" << field << "]";
  }
  EXPECT_EQ(f().work->SIN_SALARIO, 1);
  EXPECT_EQ(Trace().back(), "Empleado E4 sin salario definido");
  EXPECT_EQ(Novelties().size(), 2u);
}

TEST_F(EmployeeLoopTest, RejectedStatementStopsWithItOnTheClipboard) {
  Sql("DROP TABLE EMP;");
  try {
    EmployeeLoop(f());
    FAIL() << "the run went on";
  } catch (const RunStopped& stop) {
    EXPECT_EQ(stop.message, kStatement);
  }
  EXPECT_EQ(h().run.clipboard, kStatement);
  EXPECT_EQ(h().run.stop_message, kStatement);
}

struct RoadCase {
  const char* code;
  const char* steps;  // P previous salary, D days, S spells, B salary base, V value
  bool line;
  bool novelty;
};

// Each employee leaves the road at the step that finds no bonus, and only
// the steps before it leave their trace lines, detail line and novelty.
TEST_F(EmployeeLoopTest, EachEmployeeLeavesTheRoadAtItsStep) {
  const RoadCase cases[] = {
      {"A1", "P", false, false},    // excluded by the company's code
      {"B1", "PD", false, false},   // short of the minimum
      {"C1", "PDS", false, false},  // short; a bonus was paid in an earlier spell
      {"D1", "PDSBV", true, true},  // short; the earlier spell brings it over
      {"E1", "PDBV", true, false},  // a value of zero
      {"F1", "", true, false},      // no salary
      {"G1", "PDBV", true, true},   // a full semester
  };
  Semester("F");
  Var("DEBUG", "1");
  Sql("UPDATE VSY SET COD_EXCL = 'EX';");
  Employee("A1", "Aranda", "2020-01-01", ", COD_EXCL", ", 'EX'");
  Employee("B1", "Bravo", "2024-04-01");
  Employee("C1", "Cano", "2024-05-01", ", REL_SINDICAL", ", '4'");
  Employee("D1", "Diaz", "2024-05-01", ", REL_SINDICAL", ", '4'");
  Employee("E1", "Estrada", "2020-01-01");
  Employee("F1", "Florez", "2020-01-01");
  Employee("G1", "Gil", "2020-01-01");
  for (const char* code : {"A1", "B1", "C1", "D1", "G1"}) Salary(code, "2023-01-01", 1200000);
  Salary("E1", "2023-01-01", 0);
  Sql("INSERT INTO EMR VALUES ('C1', '2023-09-01', '2024-02-29'), "
      "('D1', '2023-09-01', '2024-02-29');");
  Pay("C1", "PRI", "2024-01-25", 50, 0);
  h().device.destination = "Archivo";
  h().device.output = dir_.File("prima");
  RunProcedure();
  ASSERT_FALSE(h().run.stopped) << h().run.stop_message;

  // The trace of each employee begins with its current salary.
  std::vector<std::string> steps;
  for (const std::string& line : Trace()) {
    if (line.starts_with("SALARIO DIA ACTAL ") || line.starts_with("Empleado ")) {
      steps.emplace_back();
    }
    if (steps.empty()) continue;
    std::string& s = steps.back();
    if (line.starts_with("SALARIO DIA ANTERIOR ")) s += 'P';
    if (line.starts_with(" EMPLEADO ")) s += 'D';
    if (line.starts_with("SinPrm# ")) s += 'S';
    if (line.starts_with("TBC:TIPO_SAL ") && line.find("SAL_pro_LIQ$") == std::string::npos) {
      s += 'B';
    }
    if (line.starts_with("wDiaAus$ ")) s += 'V';
  }
  ASSERT_EQ(steps.size(), std::size(cases));
  std::string text = testing::ReadFile(dir_.File("prima.syt"));
  auto novelties = Novelties();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const RoadCase& c = cases[i];
    SCOPED_TRACE(c.code);
    EXPECT_EQ(steps[i], c.steps);
    bool line = text.starts_with(std::string(c.code) + ",") ||
                text.find(std::string("\n") + c.code + ",") != std::string::npos;
    EXPECT_EQ(line, c.line);
    bool novelty = false;
    for (const Novelty& n : novelties) novelty = novelty || n.empleado == c.code;
    EXPECT_EQ(novelty, c.novelty);
  }
  EXPECT_EQ(novelties.size(), 2u);
}

// Only an employee with a positive value gets a novelty; every other line
// of the report says it has none and is counted with its value, so the
// novelties and those lines make up the report's total.
TEST_F(EmployeeLoopTest, LinesWithoutANoveltySayItAndAreCounted) {
  Semester("F");
  Employee("P1", "Arias", "2020-01-01");  // 180 x 15 x 80,000 / 180 = 1,200,000
  Salary("P1", "2023-01-01", 1200000);
  Employee("Z1", "Bravo", "2020-01-01");  // a salary of zero: a value of zero
  Salary("Z1", "2023-01-01", 0);
  // A fixed contract that starts after the semester: -10 days,
  // -10 x 15 x 160,000 / 180 = -133,333.33.
  Employee("N1", "Cano", "2024-07-11", ", TP_CONTR", ", 'FIJ'");
  Salary("N1", "2023-01-01", 2400000);
  Employee("S1", "Duque", "2020-01-01");  // no salary
  h().device.destination = "Archivo";
  h().device.output = dir_.File("prima");
  RunProcedure();
  ASSERT_FALSE(h().run.stopped) << h().run.stop_message;

  std::map<std::string, std::pair<std::string, std::string>> lines;  // value, observation
  for (const std::string& line : testing::SplitLines(testing::ReadFile(dir_.File("prima.syt")))) {
    std::vector<std::string> v;
    for (size_t at = 0, comma; (comma = line.find(',', at)) != std::string::npos; at = comma + 1) {
      v.push_back(line.substr(at, comma - at));
    }
    ASSERT_EQ(v.size(), 13u) << line;
    lines[v[0]] = {v[7], v[10]};
  }
  using Line = std::pair<std::string, std::string>;
  EXPECT_EQ(lines, (std::map<std::string, Line>{
                       {"P1", {"000000001200000", ""}},
                       {"Z1", {"000000000000000", "Sin Novedad"}},
                       {"N1", {"-00000000133333", "Sin Novedad"}},
                       {"S1", {"000000000000000", "Sin Salario Definido"}},
                   }));
  auto novelties = Novelties();
  ASSERT_EQ(novelties.size(), 1u);
  EXPECT_EQ(novelties[0].empleado, "P1");
  EXPECT_EQ(h().run.lines_without_novelty, 3);
  EXPECT_DOUBLE_EQ(h().run.lines_without_novelty_value.Value(), -10.0 * 15 * 160000 / 180);
}

}  // namespace
}  // namespace tavlo
