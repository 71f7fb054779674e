/*
 * Checks how concept variables stored as text in CVR become typed parameters. SetUp attaches a
 * fresh database to the thread's host and builds a frame for the concept PRIM; a test inserts rows
 * with Var, then calls LoadParameters or reads a single variable. The cases cover cut codes,
 * dates, fractions, text that is no number, the trace switch and the precedence of an employee's
 * own row.
 */
#include "frame/parameters.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tavlo/calendar.h"
#include "tavlo/host.h"
#include "tavlo/routines.h"
#include "tests/testing/testing.h"

namespace tavlo {
namespace {

class ParametersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = testing::NewDatabase(dir_.File("t.db"));
    ASSERT_TRUE(db_);
    Host& h = ThisHost();
    h.Attach(db_.get());
    ResetRoutineCaches();
    // The host belongs to the thread and outlives a test, so the globals and the employee left by
    // an earlier one are cleared.
    h.GLO = Glo();
    h.EMP = EmpRecord();
    h.GLO.TAB_C[0].CODIGO.Set("PRIM");
    f_ = std::make_unique<Frame>(h);
  }
  void TearDown() override {
    f_.reset();
    // The host lets go of the engine here, before db_ is destroyed with the fixture.
    ThisHost().Attach(nullptr);
    ResetRoutineCaches();
  }
  void Var(const std::string& name, const std::string& value) {
    // The blank third column makes the row general, not tied to an employee. Replacing lets a loop
    // set the same variable again.
    testing::Exec(
        *db_, "INSERT OR REPLACE INTO CVR VALUES ('PRIM', '" + name + "', '', '" + value + "');");
  }

  testing::TempDir dir_;
  std::unique_ptr<Engine> db_;
  std::unique_ptr<Frame> f_;
};

TEST_F(ParametersTest, LoadsGroupingsNumbersAndDates) {
  Var("Agrup_Cpt_BA", "BA");
  Var("Agrup_Cpt_BH", "HORAS");  // cut to 4
  Var("Agrup_Cpt_AC", "AC");
  Var("Agrup_Cpt_PR", "PRY1");
  Var("F_IniSem", "2024-01-01");  // a date comes as its day number
  Var("F_FinalSem", "2024-06-30");
  Var("PrdPry", "2.9");  // a fraction is cut
  Var("Dias_Cambio", "-3.7");
  Var("F_InicialPr", "doce");  // not a number
  Var("F_FinalPr", " 45 ");
  // Exponent notation is not read as a number: the result is 0, not 1000.
  Var("F_IniAcu", "1e3");
  Var("Dias_Sem", "180");
  Var("Dias_Pag", "15");  // read per employee, not here
  LoadParameters(*f_);
  const Tbc& t = f_->TBC;
  EXPECT_EQ(t.AGRUP_CPT_BA.View(), "BA  ");
  EXPECT_EQ(t.AGRUP_CPT_BH.View(), "HORA");
  EXPECT_EQ(t.AGRUP_CPT_AU.View(), "    ");  // no such variable
  EXPECT_EQ(t.AGRUP_CPT_AC.View(), "AC  ");
  EXPECT_EQ(t.AGRUP_CPT_PR.View(), "PRY1");
  EXPECT_EQ(t.F_INISEM, DayNumber(2024, 1, 1));
  EXPECT_EQ(t.F_FINALSEM, DayNumber(2024, 6, 30));
  EXPECT_EQ(t.PRDPRY, 2);
  EXPECT_EQ(t.DIAS_CAMBIO, -3);
  EXPECT_EQ(t.F_INICIALPR, 0);
  EXPECT_EQ(t.F_FINALPR, 45);
  EXPECT_EQ(t.F_INIACU, 0);
  EXPECT_EQ(t.DIAS_SEM, 180);
  EXPECT_EQ(t.DIAS_PAG, 0);
  EXPECT_EQ(t.DIAS_MINIMOS, 0);
  EXPECT_EQ(t.TIPO_SAL.View(), "");
  EXPECT_EQ(f_->trace, 0);
}

// Any whole number other than 0 turns the trace on, one that a byte cannot
// hold as well.
TEST_F(ParametersTest, TraceSwitchIsANumber) {
  // 0.9 is cut to 0 and leaves the trace off. 256 and 65536 have a low byte of 0, so a plain cast
  // to Byte would wrongly switch it off.
  const std::pair<const char*, Byte> cases[] = {{"No", 0}, {"", 0},       {"0", 0},   {"0.9", 0},
                                                {"1", 1},  {"2", 1},      {"256", 1}, {"65536", 1},
                                                {"-1", 1}, {" 256.5 ", 1}};
  for (auto [value, on] : cases) {
    SCOPED_TRACE(value);
    Var("DEBUG", value);
    // A stale value shows that the switch is written in both directions.
    f_->trace = 7;
    LoadParameters(*f_);
    EXPECT_EQ(f_->trace, on);
  }
}

TEST_F(ParametersTest, VariablesOfTheCurrentEmployeeWin) {
  Var("Dias_Minimos", "90");
  testing::Exec(*db_, "INSERT INTO CVR VALUES ('PRIM', 'Dias_Minimos', 'E1', '30');");
  // No employee is current yet, so the general row answers.
  EXPECT_EQ(VariableLong(*f_, "Dias_Minimos"), 90);
  ThisHost().EMP.EMPLEADO.Set("E1");
  // The name is found whatever its letter case.
  EXPECT_EQ(VariableLong(*f_, "dias_minimos"), 30);
  EXPECT_EQ(VariableText(*f_, "Dias_Minimos", "No"), "30");
}

}  // namespace
}  // namespace tavlo
