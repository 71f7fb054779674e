#include "bonus/bonus_days.h"

#include <gtest/gtest.h>

#include <string>

#include "bonus/bonus_testing.h"
#include "bonus/bonus_value.h"
#include "bonus/salary_base.h"
#include "frame/parameters.h"

namespace tavlo {
namespace {

class BonusDaysTest : public BonusTest {
 protected:
  void SetUp() override {
    BonusTest::SetUp();
    Semester("F");
    LoadParameters(f());
    h().GLO.W_SALH_ACT = 10000;  // 80,000 a day of 8 hours
  }
  // Runs the days computation for `code`.
  DaysOutcome Days(const std::string& code) {
    Position(code);
    return ComputeBonusDays(f());
  }
  bool Computed(const std::string& code) { return Days(code) == DaysOutcome::kEnough; }
};

struct MinimumCase {
  const char* seniority;
  const char* contract;
  const char* relation;
  double days;
  DaysOutcome outcome;
};

TEST_F(BonusDaysTest, MinimumDaysRuleAndContractTypeExemption) {
  using enum DaysOutcome;
  const MinimumCase cases[] = {
      {"2020-01-01", "IND", "", 180, kEnough},  // a full semester
      {"2024-04-01", "IND", "", 90, kNoBonus},  // exactly the minimum falls short
      {"2024-03-31", "IND", "", 90, kNoBonus},  // the 31st counts no day of March
      {"2024-03-30", "IND", "", 91, kEnough},
      {"2024-04-01", "FIJ", "", 90, kEnough},    // fixed contract: no minimum
      {"2024-08-01", "FIJ", "", -30, kEnough},   // fixed, with negative days
      {"2024-04-01", "XXX", "", 90, kNoBonus},   // no CTB row: not fixed
      {"2024-04-01", "IND", "2", 90, kNoBonus},  // short, and not a union relation for spells
      {"2024-04-01", "IND", "4", 90, kShortBeforeSpells},  // short: spells of a union relation
      {"2024-04-01", "IND", "1", 90, kShortBeforeSpells},
      {"2020-01-01", "IND", "4", 180, kEnough},  // enough without spells
  };
  int n = 0;
  for (const MinimumCase& c : cases) {
    SCOPED_TRACE(std::string(c.seniority) + " " + c.contract + " RS " + c.relation);
    std::string code = std::string("D") + std::to_string(++n);
    Employee(code, "Ruiz", c.seniority, ", TP_CONTR, REL_SINDICAL",
             std::string(", '") + c.contract + "', '" + c.relation + "'");
    EXPECT_EQ(Days(code), c.outcome);
    EXPECT_EQ(w().DIAS_PRIMA, c.days);
    EXPECT_EQ(f().RPT.REL_SND.View(), std::string("RS:") + c.relation +
                                          std::string(2 - std::string(c.relation).size(), ' '));
    EXPECT_EQ(f().RPT.CDG_CCO.View(), ("CC:CC" + code + "  ").substr(0, 9));
  }
}

TEST_F(BonusDaysTest, PerEmployeeParametersAreReadAgain) {
  Employee("D1", "Ruiz", "2024-04-01");
  Var("Dias_Minimos", "60", "D1");
  Var("Dias_Pag", "30.9", "D1");
  Var("Tipo_Sal", "Fijo", "D1");
  ASSERT_TRUE(Computed("D1"));
  EXPECT_EQ(f().TBC.DIAS_MINIMOS, 60);
  EXPECT_EQ(f().TBC.DIAS_PAG, 30);
  EXPECT_EQ(f().TBC.TIPO_SAL.View(), "Fi");
  ComputeSalaryBase(f());
  ComputeBonusValue(f());
  // 90 days x 30 paid x 80,000 a day / 180
  EXPECT_EQ(h().GLO.W_VLR_LIQ, 90.0 * 30 * 80000 / 180);
}

TEST_F(BonusDaysTest, ExclusionCodeOnlyWhenTheCompanyHasOne) {
  Employee("D1", "Ruiz", "2020-01-01", ", COD_EXCL", ", 'EX'");
  Employee("D2", "Ruiz", "2020-01-01");
  h().VSY.COD_EXCL.Set("");
  EXPECT_TRUE(Computed("D1"));
  EXPECT_TRUE(Computed("D2"));  // a blank code excludes nobody, not the blank ones
  h().VSY.COD_EXCL.Set("EX");
  w().DIAS_PRIMA = -1;
  EXPECT_FALSE(Computed("D1"));
  EXPECT_EQ(w().DIAS_PRIMA, -1);  // passed over before the days
  EXPECT_EQ(f().RPT.REL_SND.View(), "RS:  ");
  EXPECT_EQ(w().FACT, 1.0);
  EXPECT_TRUE(Computed("D2"));
}

TEST_F(BonusDaysTest, TraceLinesOfTheDays) {
  Employee("D1", "Ruiz", "2024-02-15", ", TP_CONTR, F_ULT_SALAR", ", 'IND', '2024-02-15'");
  f().trace = 1;
  w().SAL_PRO_LIQ = 1234.5;  // left by an employee before
  Computed("D1");
  auto trace = Trace();
  ASSERT_GE(trace.size(), 5u);
  EXPECT_EQ(trace[0],
            " EMPLEADO D1 F_ini$ 01.01.2024 F_FIN$ 30.06.2024 EMP:F_ANTIGUEDAD 15.02.2024");
  EXPECT_EQ(trace[1], " Nueva F_ini$ despues antiguedad 15.02.2024");
  EXPECT_EQ(trace[2], "f_FIN$ 30.06.2024 f_ini$ 15.02.2024 dias_prima$ 136 ctb:fijo N");
  EXPECT_EQ(trace[3], trace[2]);
  EXPECT_EQ(trace[4], "TBC:TIPO_SAL F SAL_pro_LIQ$ 1234.5 GLO:W_SALH_ACT 10000 TNM:HRS_DIA 8");
}

TEST_F(BonusDaysTest, SeniorityOnTheSemesterStartIsNotMoved) {
  Employee("D1", "Ruiz", "2024-01-01");
  f().trace = 1;
  Computed("D1");
  auto trace = Trace();
  ASSERT_GE(trace.size(), 2u);
  EXPECT_TRUE(trace[1].starts_with("f_FIN$ ")) << trace[1];
}

}  // namespace
}  // namespace tavlo
