/*
 * Checks the salary base on a small payroll whose figures can be worked out by hand. SetUp stores
 * one employee's pay and absences; a test then changes variables or rows, and Run reloads the
 * parameters, positions the employee, resets part of the work area and calls ComputeSalaryBase.
 * Such changes must therefore come before Run. The results are read from the work area, the hours
 * column and the trace, and cover the fixed way, the average with and without projection, the
 * fallback and the zero hours base.
 */
#include "bonus/salary_base.h"

#include <gtest/gtest.h>

#include <string>

#include "bonus/bonus_testing.h"
#include "bonus/bonus_value.h"
#include "frame/parameters.h"

namespace tavlo {
namespace {

// B1 worked the whole semester: pay of the base grouping (SAL) in January,
// March and May, absences in February. Current hourly salary 10,000, the
// previous one 8,000; 180 bonus days.
class SalaryBaseTest : public BonusTest {
 protected:
  void SetUp() override {
    BonusTest::SetUp();
    Semester("P");
    Employee("B1", "Ruiz", "2020-01-01", ", F_ULT_SALAR", ", '2024-06-01'");
    Pay("B1", "SAL", "2024-01-15", 1000000, 96);
    Pay("B1", "SAL", "2024-03-15", 1200000, 96);
    Pay("B1", "SAL", "2024-05-15", 1100000, 88);
    Pay("B1", "AUS", "2024-02-10", 0, 16);
  }
  void Run(const std::string& code = "B1", double factor = 1) {
    ResetRoutineCaches();
    LoadParameters(f());
    // LoadParameters leaves TIPO_SAL and DIAS_PAG alone, so both are set here by hand.
    f().TBC.TIPO_SAL.Set(VariableText(f(), "Tipo_Sal", "No"));
    f().TBC.DIAS_PAG = 15;
    Position(code);
    h().GLO.W_SALH_ACT = 10000;
    h().GLO.W_SALH_ANT = 8000;
    WorkArea& wa = w();
    wa.DIAS_PRIMA = 180;
    wa.FACT = factor;
    // The work area outlives a run, so a test that calls Run in a loop would otherwise start from
    // the sums of the round before. PRIM is not reset, which lets a test see whether the pay was
    // summed at all.
    wa.DIAS_PRO = wa.W_VLR = wa.W_HRS = wa.W_VLR_P = wa.W_HRS_P = wa.W_AUS_P = 0;
    f().no_base = false;
    ComputeSalaryBase(f());
  }
};

TEST_F(SalaryBaseTest, AnyTypeButPIsTheFixedSalaryWay) {
  // The match is exact: neither a lower-case p nor a doubled P selects the average way.
  for (const char* type : {"", "p", "F", "PP"}) {
    SCOPED_TRACE(std::string("Tipo_Sal=") + type);
    Var("Tipo_Sal", type);
    f().RPT.H_SEM.Show("n8.2", 999);  // the employee before
    w().PRIM = 7;
    Run();
    // 10,000 per hour x 8 hours a day.
    EXPECT_EQ(w().SAL_PRO_LIQ, 80000);
    EXPECT_EQ(w().W_VLR, 0);
    EXPECT_EQ(w().PRIM, 7);  // no sum was taken
    EXPECT_EQ(f().RPT.H_SEM.Text(), "        ");
  }
}

TEST_F(SalaryBaseTest, AverageWithProjection) {
  // A trailing blank after the P still selects the average way.
  Var("Tipo_Sal", "P ");
  Run();
  // Accumulation 1 Jan to 1 Jun: 3,300,000 for 280 hours; 16 hours absent.
  EXPECT_EQ(w().PRIM, 3300000);
  EXPECT_EQ(w().W_VLR_P, 3300000);
  EXPECT_EQ(w().W_HRS_P, 280);
  EXPECT_EQ(w().W_AUS_P, 16);
  // Projection over June, 30 days, from the two periods before it (2 May to
  // 1 Jun): 1,100,000 / 88 hours x 8 hours x 30 days = 3,000,000.
  EXPECT_EQ(w().DIAS_PRO, 30);
  // Two periods of 15 days make 30 days, and 1 June less 30 days is 2 May.
  EXPECT_EQ(w().F_INI, Day(2024, 5, 2));
  // Hours base 30 x 8 + 280 = 520; pay 6,300,000.
  EXPECT_EQ(f().RPT.H_SEM.Text(), "  520.00");
  double per_hour = (1100000.0 / 88 * 8 * 30 + 3300000) / 520;
  EXPECT_EQ(w().W_VLR, per_hour);
  EXPECT_EQ(w().SAL_PRO_LIQ, per_hour * 8);
}

TEST_F(SalaryBaseTest, ProjectedHoursCountTheEmployeeFactor) {
  Run("B1", 1.5);
  EXPECT_EQ(f().RPT.H_SEM.Text(), "  640.00");  // 30 x 8 x 1.5 + 280
}

TEST_F(SalaryBaseTest, AverageWithoutProjection) {
  Var("F_FinalPr", "2024-06-01");  // not after the start: no projection
  Run();
  EXPECT_EQ(w().DIAS_PRO, 0);
  EXPECT_EQ(f().RPT.H_SEM.Text(), "  280.00");
  // The divisor is the accumulated hours alone, which gives about 94,285.71.
  EXPECT_EQ(w().SAL_PRO_LIQ, 3300000.0 / 280 * 8);
}

TEST_F(SalaryBaseTest, ProjectionSampleWithoutHoursKeepsItsPay) {
  // With no hours in the sample there is no hourly rate, so its pay is not scaled by 8 hours x 30
  // days. The accumulation keeps 96 + 96 = 192 hours, and the base is about 81,481.48.
  Sql("UPDATE ACU SET HORAS = 0 WHERE FECHA = '2024-05-15';");
  Run();
  // 1,100,000 projected as it is; hours 240 + 192.
  EXPECT_EQ(w().SAL_PRO_LIQ, (1100000.0 + 3300000) / 432 * 8);
}

TEST_F(SalaryBaseTest, SampleAndAccumulationStartAtTheSeniorityDate) {
  // 10 May is later than both 1 January and 2 May, so both sums start there and the 999 of 5 May
  // is left out. The projection is 500,000 / 40 x 8 x 30 = 3,000,000; with the 500,000 paid, over
  // 280 hours and times 8, the base is 100,000.
  Employee("B2", "Soto", "2024-05-10");
  Pay("B2", "SAL", "2024-05-05", 999, 9);  // before the seniority date
  Pay("B2", "SAL", "2024-05-20", 500000, 40);
  Var("DEBUG", "1");
  Run("B2");
  auto trace = Trace();
  bool moved = false;
  for (const std::string& line : trace) {
    if (line == "NUEVA FECHA INICIAL POR ANTIGUEDAD 10.05.2024") moved = true;
  }
  EXPECT_TRUE(moved);
  EXPECT_EQ(w().F_INI, Day(2024, 5, 10));
  EXPECT_EQ(w().SAL_PRO_LIQ, (500000.0 / 40 * 8 * 30 + 500000) / (240 + 40) * 8);
}

// The expected day count runs to 30 June with both ends included and months of 30 days: from 1
// June 2023 it is 13 x 30 = 390. The blend needs a count below the limit, so 30 days blend under a
// limit of 31 but not under 30.
struct FallbackCase {
  const char* last_change;
  const char* days_of_change;
  double dias_cmb;
  bool blend;
};

TEST_F(SalaryBaseTest, FallbackWithAndWithoutTheSalaryChange) {
  const FallbackCase cases[] = {
      {"2024-06-01", "31", 30, true},   // changed within the last 31 days
      {"2024-06-01", "30", 30, false},  // exactly the limit: no blend
      {"2024-06-30", "0", 1, false},
      {"2023-06-01", "90", 390, false},
  };
  // Without SAL rows the pay sums to 0, which leads to the fallback; the AUS row stays.
  Sql("DELETE FROM ACU WHERE CONCEPTO = 'SAL';");
  for (const FallbackCase& c : cases) {
    SCOPED_TRACE(std::string(c.last_change) + " within " + c.days_of_change);
    Sql(std::string("UPDATE EMP SET F_ULT_SALAR = '") + c.last_change + "';");
    Var("Dias_Cambio", c.days_of_change);
    Run();
    EXPECT_EQ(w().DIAS_CMB, c.dias_cmb);
    EXPECT_EQ(w().PRIM, 0);
    // The hours column shows the hours base of the projection, not the days.
    EXPECT_EQ(f().RPT.H_SEM.Text(), "  240.00");
    EXPECT_EQ(w().W_HRS, 180);
    // The blended case is (10,000 x 30 + 150 x 8,000) / 180 x 8, about 66,666.67; the others give
    // 80,000.
    double expected =
        c.blend ? (10000 * c.dias_cmb + (180 - c.dias_cmb) * 8000) / 180 * 8 : 10000.0 * 8;
    EXPECT_DOUBLE_EQ(w().SAL_PRO_LIQ, expected);
    EXPECT_EQ(w().W_AUS_P, 16);  // the absences stay
  }
}

TEST_F(SalaryBaseTest, TraceLinesOfTheAverageWay) {
  Var("Tipo_Sal", "P");
  Var("DEBUG", "1");
  Run();
  auto trace = Trace();
  // One trace line shows the projection dates as plain day numbers, so they are computed here.
  std::string pr = std::to_string(Day(2024, 6, 1));
  std::string fpr = std::to_string(Day(2024, 6, 30));
  std::string tail = " EMP:EMPLEADO B1 F_INI$ 02.05.2024 F_FIN$ 01.06.2024";
  std::vector<std::string> expected = {
      "TBC:TIPO_SAL P GLO:W_SALH_ACT 10000 TNM:HRS_DIA 8",
      "FECHA INICIAL ACU 01.01.2024 TBC:F_INICIALPR 01.06.2024",
      "FECHA ANTIGEDAD EMPLEADO01.01.2020 FECHA INICIAL 01.01.2024",
      "BASE EN VALOR 3300000 TBC:Agrup_Cpt_BA BA   EMP:EMPLEADO B1 F_INI$ 01.01.2024 F_FIN$ "
      "01.06.2024",
      "BASE EN HORAS 280 TBC:Agrup_Cpt_BH BH   EMP:EMPLEADO B1 F_INI$ 01.01.2024 F_FIN$ "
      "01.06.2024",
      "AUSENCIA EN HORAS 16 TBC:Agrup_Cpt_AU AU   EMP:EMPLEADO B1 F_INI$ 01.01.2024 F_FIN$ "
      "01.06.2024 W_AUS_P$ 16 TBC:F_INICIALPR 01.06.2024 TBC:F_FINALPR 30.06.2024",
      "TBC:F_INICIALPR " + pr + " TBC:F_FINALPR " + fpr,
      "Dias_Pro$ 30 F_FIN$ 01.06.2024 F_INI$ 02.05.2024 TBC:PrdPry 2 TNM:DIAS_P 15",
      " VALOR PROYECTAR 1100000 TBC:Agrup_Cpt_PR PR  " + tail,
      " HORAS PROYECTAR 88 TBC:Agrup_Cpt_BH BH  " + tail,
      " VALOR  3000000 w_Hrs$ 88 TNM:Hrs_Dia 8 Dias_Pro$ 30",
      "PRIM$ 3300000",
      "w_vlr$ 12115.384615384615 W_HRS$ 520 sal_pro_LIQ$ 96923.07692307692 TNM:HRS_DIA 8",
  };
  // A trace that is too short ends the test before the loop could index past its end; further
  // lines are allowed.
  ASSERT_GE(trace.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(trace[i], expected[i]) << i;
}

TEST_F(SalaryBaseTest, ZeroHoursBaseGivesNoBase) {
  // Both parts of the hours base have to be 0: with the projection left on, its 240 hours would
  // remain.
  Var("F_FinalPr", "2024-06-01");
  Sql("UPDATE ACU SET HORAS = 0;");
  Run();
  EXPECT_TRUE(f().no_base);
  EXPECT_EQ(w().SAL_PRO_LIQ, 0);
  EXPECT_FALSE(ComputeBonusValue(f()));  // no novelty is due
  EXPECT_EQ(h().GLO.W_VLR_LIQ, 0);
  EXPECT_EQ(f().RPT.OBS_ERR.Trimmed(), "Sin Base de Liquidacion");
}

}  // namespace
}  // namespace tavlo
