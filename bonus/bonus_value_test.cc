#include "bonus/bonus_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bonus/bonus_testing.h"
#include "tavlo/calendar.h"

namespace tavlo {
namespace {

class BonusValueTest : public BonusTest {
 protected:
  void SetUp() override {
    BonusTest::SetUp();
    f().TBC.DIAS_PAG = 15;
    f().TBC.DIAS_SEM = 180;
    Employee("V1", "Ruiz", "2020-01-01");
    Employee("V2", "Soto", "2020-01-01");
    Employee("V3", "Toro", "2020-01-01");
  }
  // The value of `code` for its days, absence hours and daily base.
  void Value(const std::string& code, double days, double absence_hours, double daily_base) {
    Position(code);
    w().DIAS_PRIMA = days;
    w().W_AUS_P = absence_hours;
    w().SAL_PRO_LIQ = daily_base;
    f().RPT.OBS_ERR.Clear();
    f().no_base = false;
    ComputeBonusValue(f());
  }
};

TEST_F(BonusValueTest, FullSemesterGivesOneNoveltyWithEveryField) {
  f().trace = 1;
  Value("V1", 180, 0, 40000);
  EXPECT_EQ(h().GLO.W_VLR_LIQ, 600000);
  EXPECT_EQ(f().RPT.VLR_LEG.View(), "     600000");
  EXPECT_EQ(f().RPT.DIA_PRM.View(), "   180");
  EXPECT_EQ(f().RPT.DIA_AUS.View(), "  0.00");
  EXPECT_EQ(f().RPT.PRM_SEM.View(), "          0");
  EXPECT_EQ(Rows("SELECT TIPO_NOM, CLASE_NOM, SECUENCIA, ENVIO, ANO, MES, PRD, EMPLEADO, "
                 "CONCEPTO, HORAS, VALOR, FECHA, COD_1, COD_2, COD_PRD, COD_3 FROM NVN"),
            std::vector<std::string>{"QUIN|01|1.0|1|2024|06|02|V1|PRIM|1440.0|600000.0|2024-06-30|"
                                     "CCV1|K2V1|02|K3V1"});
  EXPECT_EQ(Rows("SELECT F_GRABACION FROM NVN"), std::vector<std::string>{IsoDate(Today())});
  EXPECT_EQ(h().GLO.NUMERO, 1);
  EXPECT_EQ(h().GLO.VALORES, 600000);
  EXPECT_EQ(h().GLO.HORAS, 1440);
  EXPECT_EQ(f().SEC_NOV, 2);
  EXPECT_EQ(f().TO_PRIM, 600000);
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
  EXPECT_EQ(f().RPT.DIA_AUS.View(), "  2.00");
  double value = 178.0 * 15 * 40000.5 / 180;
  EXPECT_EQ(h().GLO.W_VLR_LIQ, value);
  EXPECT_EQ(f().RPT.VLR_LEG.View(), "     593341");  // 593340.74, no decimals
  auto novelties = Novelties();
  ASSERT_EQ(novelties.size(), 1u);
  EXPECT_EQ(novelties[0].valor, value);  // the fraction is kept
  EXPECT_EQ(novelties[0].horas, 178 * 8);
}

TEST_F(BonusValueTest, OnlyPositiveValuesAreNumberedWithoutGaps) {
  h().GLO.NUMERO = 10;  // the host's counters only grow
  h().GLO.VALORES = 5;
  Value("V1", 180, 0, 40000);
  Value("V2", 0, 0, 40000);     // zero: a line, no novelty
  Value("V3", 10, 160, 40000);  // absences over the days: negative
  EXPECT_EQ(h().GLO.W_VLR_LIQ, -10.0 * 15 * 40000 / 180);
  EXPECT_EQ(f().RPT.VLR_LEG.View(), "     -33333");
  Value("V2", 90, 0, 40000);
  auto novelties = Novelties();
  ASSERT_EQ(novelties.size(), 2u);
  EXPECT_EQ(novelties[0].secuencia, 1);
  EXPECT_EQ(novelties[0].empleado, "V1");
  EXPECT_EQ(novelties[1].secuencia, 2);
  EXPECT_EQ(novelties[1].empleado, "V2");
  EXPECT_EQ(h().GLO.NUMERO, 12);
  EXPECT_EQ(h().GLO.VALORES, 5 + 600000 + 300000);
  EXPECT_EQ(h().GLO.HORAS, 180 * 8 + 90 * 8);
  EXPECT_EQ(f().SEC_NOV, 3);
  EXPECT_EQ(f().TO_PRIM, 600000 - 10.0 * 15 * 40000 / 180 + 300000);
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
  for (const NoBaseCase& c : cases) {
    SCOPED_TRACE(c.name);
    h().TNM.HRS_DIA = c.hours_per_day;
    f().TBC.DIAS_SEM = c.semester_days;
    Value("V1", 180, 16, c.daily_base);
    EXPECT_EQ(h().GLO.W_VLR_LIQ, 0);
    EXPECT_EQ(f().RPT.OBS_ERR.Trimmed(), "Sin Base de Liquidacion");
    EXPECT_EQ(f().RPT.VLR_LEG.View(), "          0");
    EXPECT_EQ(f().TO_PRIM, 0);
  }
  EXPECT_TRUE(Novelties().empty());
  EXPECT_EQ(h().GLO.NUMERO, 0);
}

TEST_F(BonusValueTest, RefusedNoveltyStopsTheRunNamingTheEmployee) {
  // A novelty of this run numbered 1 is already there.
  Sql("INSERT INTO NVN (TIPO_NOM, CLASE_NOM, SECUENCIA, ENVIO, ANO, MES, PRD, EMPLEADO, "
      "CONCEPTO) VALUES ('QUIN', '01', 1, '1', '2024', '06', '02', 'X', 'PRIM');");
  try {
    Value("V1", 180, 0, 40000);
    FAIL() << "the run went on";
  } catch (const RunStopped& stop) {
    std::string expected = "ERROR ADD NVN V1 " + std::string(h().nvn.ErrorText()) + " " +
                           std::to_string(h().nvn.ErrorCode());
    EXPECT_EQ(stop.message, expected);
    EXPECT_NE(h().nvn.ErrorText(), "");
  }
  EXPECT_EQ(h().GLO.NUMERO, 0);
  EXPECT_EQ(h().GLO.VALORES, 0);
  EXPECT_EQ(f().SEC_NOV, 1);
}

// Sent in a batch, the refused novelty is named by its own employee when the
// batch goes, though the run has moved on to the next.
TEST_F(BonusValueTest, RefusedNoveltyOfABatchNamesItsEmployee) {
  Sql("INSERT INTO NVN (TIPO_NOM, CLASE_NOM, SECUENCIA, ENVIO, ANO, MES, PRD, EMPLEADO, "
      "CONCEPTO) VALUES ('QUIN', '01', 2, '1', '2024', '06', '02', 'X', 'PRIM');");
  h().nvn.BatchAppends(10);
  Value("V1", 180, 0, 40000);
  Value("V2", 180, 0, 40000);  // numbered 2
  Value("V3", 180, 0, 40000);
  EXPECT_EQ(Rows("SELECT EMPLEADO FROM NVN"), std::vector<std::string>{"X"});
  try {
    FlushNovelties(f());
    FAIL() << "the run went on";
  } catch (const RunStopped& stop) {
    EXPECT_EQ(stop.message, "ERROR ADD NVN V2 " + std::string(h().nvn.ErrorText()) + " " +
                                std::to_string(h().nvn.ErrorCode()));
    EXPECT_NE(h().nvn.ErrorText(), "");
  }
  h().nvn.BatchAppends(1);
}

}  // namespace
}  // namespace tavlo
