/*
 * Checks ComputeBonusValue() against figures worked by hand: the value itself, the report columns,
 * the novelty hours, the trace and the returned flag that says whether a novelty is due. The
 * fixture sets the semester terms, and Value() loads one employee's days, absence hours and daily
 * base into the frame before the call. The running total TO_PRIM is not reset between calls, and
 * the table-driven tests rely on that.
 */
#include "bonus/bonus_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bonus/bonus_testing.h"

namespace tavlo {
namespace {

class BonusValueTest : public BonusTest {
 protected:
  // These terms give days x 15 x daily base / 180, so a full semester is worth 15 daily bases.
  void SetUp() override {
    BonusTest::SetUp();
    f().TBC.DIAS_PAG = 15;
    f().TBC.DIAS_SEM = 180;
    Employee("V1", "Ruiz", "2020-01-01");
    Employee("V2", "Soto", "2020-01-01");
    Employee("V3", "Toro", "2020-01-01");
  }
  // The value of `code` for its days, absence hours and daily base.
  bool Value(const std::string& code, double days, double absence_hours, double daily_base) {
    Position(code);
    w().DIAS_PRIMA = days;
    w().W_AUS_P = absence_hours;
    w().SAL_PRO_LIQ = daily_base;
    // EmployeeLoop() clears both for each employee before the value is computed. Without this, the
    // remark or flag of one case would carry over to the next.
    f().RPT.OBS_ERR.Clear();
    f().no_base = false;
    return ComputeBonusValue(f());
  }
};

TEST_F(BonusValueTest, FullSemesterIsDueANoveltyAndWritesNone) {
  f().trace = 1;
  EXPECT_TRUE(Value("V1", 180, 0, 40000));
  // 180 x 15 x 40,000 / 180 = 600,000, and 180 days of 8 hours are 1,440 hours.
  EXPECT_EQ(h().GLO.W_VLR_LIQ, 600000);
  EXPECT_EQ(w().HORAS_NOV, 1440);
  EXPECT_EQ(f().RPT.VLR_LEG.Text(), "     600000");
  EXPECT_EQ(f().RPT.DIA_PRM.Text(), "   180");
  EXPECT_EQ(f().RPT.DIA_AUS.Text(), "  0.00");
  EXPECT_EQ(f().RPT.PRM_SEM.Text(), "          0");
  EXPECT_EQ(f().TO_PRIM, 600000);
  // The value only computes: the novelty and its counters are the loop's.
  EXPECT_TRUE(Novelties().empty());
  EXPECT_EQ(h().GLO.NUMERO, 0);
  EXPECT_EQ(f().SEC_NOV, 1);
  EXPECT_EQ(Trace(),
            (std::vector<std::string>{
                "wDiaAus$ 0Dias_Porc$ 180 dias_prima$ 180",
                "GLO:w_Vlr_Liq 600000 Dias_Porc$ 180 TBC:DIAS_PAG 15 SAL_PRO_LIQ$ 40000 "
                "TBC:DIAS_SEM 180 FORMULA ES  GLO:w_Vlr_Liq   = Dias_Porc$ * TBC:DIAS_PAG * "
                "SAL_PRO_LIQ$ / TBC:DIAS_SEM",  // stored without its trailing blank
                "RPT:Prm_Sem           0RPT:Dia_Prm    180RPT:Dia_Aus   0.00RPT:Vlr_Leg      "
                "600000To_Prim$ 600000NVN:Horas 1440 GLO:w_vlr_liq 600000"}));
}

TEST_F(BonusValueTest, AbsencesAndFractions) {
  Value("V1", 180, 16, 40000.5);  // two days of absence
  EXPECT_EQ(w().WDIAAUS, 2);
  EXPECT_EQ(w().DIAS_PORC, 178);
  EXPECT_EQ(f().RPT.DIA_AUS.Text(), "  2.00");
  // The comparison is exact, so the factors keep the order of the traced formula; another order
  // could round differently.
  double value = 178.0 * 15 * 40000.5 / 180;
  EXPECT_EQ(h().GLO.W_VLR_LIQ, value);
  EXPECT_EQ(f().RPT.VLR_LEG.Text(), "     593341");  // 593340.74, no decimals
  EXPECT_EQ(w().HORAS_NOV, 178 * 8);
}

struct DueCase {
  double days;
  double absence_hours;
  bool due;
  const char* shown;
};

TEST_F(BonusValueTest, OnlyAPositiveValueIsDueANovelty) {
  const DueCase cases[] = {
      {180, 0, true, "     600000"},
      {0, 0, false, "          0"},      // zero: a line, no novelty
      {10, 160, false, "     -33333"},   // absences over the days: negative
      {0.0001, 0, true, "          0"},  // 0.33 shows 0, yet it is positive
  };
  // Accumulates alongside TO_PRIM, so the order of the cases does not matter but each one must be
  // added.
  double total = 0;
  for (const DueCase& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(Value("V1", c.days, c.absence_hours, 40000), c.due);
    // For the third case 160 hours are 20 days: (10 - 20) x 15 x 40,000 / 180 = -33,333.33.
    double value = (c.days - c.absence_hours / 8) * 15 * 40000 / 180;
    EXPECT_EQ(h().GLO.W_VLR_LIQ, value);
    EXPECT_EQ(f().RPT.VLR_LEG.Text(), c.shown);
    total += value;
    EXPECT_EQ(f().TO_PRIM, total);  // every value counts, positive or not
  }
}

struct NoBaseCase {
  const char* name;
  Real hours_per_day;
  Long semester_days;
  Real daily_base;
};

TEST_F(BonusValueTest, NoBaseGivesZeroWithItsObservation) {
  const NoBaseCase cases[] = {
      {"TNM.HRS_DIA zero", 0, 180, 40000},
      {"TBC.DIAS_SEM zero", 8, 0, 40000},
      {"base not a number", 8, 180, NAN},
      {"base infinite", 8, 180, INFINITY},
      {"novelty hours beyond a number", 1e306, 180, 40000},  // 180 x 1e306 overflows
  };
  // Each case spoils one input and leaves the others usable. TO_PRIM is checked after every case,
  // so a single value that slipped through would show from then on.
  for (const NoBaseCase& c : cases) {
    SCOPED_TRACE(c.name);
    h().TNM.HRS_DIA = c.hours_per_day;
    f().TBC.DIAS_SEM = c.semester_days;
    EXPECT_FALSE(Value("V1", 180, 16, c.daily_base));
    EXPECT_EQ(h().GLO.W_VLR_LIQ, 0);
    EXPECT_EQ(f().RPT.OBS_ERR.Trimmed(), "Sin Base de Liquidacion");
    EXPECT_EQ(f().RPT.VLR_LEG.Text(), "          0");
    EXPECT_EQ(f().TO_PRIM, 0);
  }
}

}  // namespace
}  // namespace tavlo
