#include "bonus/bonus_days.h"

#include <gtest/gtest.h>

#include <string>

#include "bonus/bonus_testing.h"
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
  // Runs the days computation for `code`; true when it reached the value.
  bool Computed(const std::string& code) {
    Position(code);
    h().GLO.W_VLR_LIQ = 0;
    ComputeBonusDays(f());
    return h().GLO.W_VLR_LIQ != 0;
  }
};

struct MinimumCase {
  const char* seniority;
  const char* contract;
  const char* relation;
  double days;
  bool computed;
};

TEST_F(BonusDaysTest, MinimumDaysRuleAndContractTypeExemption) {
  const MinimumCase cases[] = {
      {"2020-01-01", "IND", "", 180, true},  // a full semester
      {"2024-04-01", "IND", "", 90, false},  // exactly the minimum falls short
      {"2024-03-31", "IND", "", 90, false},  // the 31st counts no day of March
      {"2024-03-30", "IND", "", 91, true},
      {"2024-04-01", "FIJ", "", 90, true},    // fixed contract: no minimum
      {"2024-08-01", "FIJ", "", -30, true},   // fixed, with negative days
      {"2024-04-01", "XXX", "", 90, false},   // no CTB row: not fixed
      {"2024-04-01", "IND", "2", 90, false},  // short, and not a union relation for spells
  };
  int n = 0;
  for (const MinimumCase& c : cases) {
    SCOPED_TRACE(std::string(c.seniority) + " " + c.contract + " RS " + c.relation);
    std::string code = std::string("D") + std::to_string(++n);
    Employee(code, "Ruiz", c.seniority, ", TP_CONTR, REL_SINDICAL",
             std::string(", '") + c.contract + "', '" + c.relation + "'");
    EXPECT_EQ(Computed(code), c.computed);
    EXPECT_EQ(w().DIAS_PRIMA, c.days);
    EXPECT_EQ(f().RPT.REL_SND.View(), std::string("RS:") + c.relation +
                                          std::string(2 - std::string(c.relation).size(), ' '));
    EXPECT_EQ(f().RPT.CDG_CCO.View(), "CC:CC" + code + "  ");
  }
}

TEST_F(BonusDaysTest, PerEmployeeParametersAreReadAgain) {
  Employee("D1", "Ruiz", "2024-04-01");
  Var("Dias_Minimos", "60", "D1");
  Var("Dias_Pag", "30.9", "D1");
  Var("Tipo_Sal", "Fijo", "D1");
  EXPECT_TRUE(Computed("D1"));
  EXPECT_EQ(f().TBC.DIAS_MINIMOS, 60);
  EXPECT_EQ(f().TBC.DIAS_PAG, 30);
  EXPECT_EQ(f().TBC.TIPO_SAL.View(), "Fi");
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
