#include "bonus/novelty.h"

#include <gtest/gtest.h>

#include <string>

#include "bonus/bonus_testing.h"
#include "tavlo/calendar.h"

namespace tavlo {
namespace {

class NoveltyTest : public BonusTest {
 protected:
  void SetUp() override {
    BonusTest::SetUp();
    Employee("V1", "Ruiz", "2020-01-01");
    Employee("V2", "Soto", "2020-01-01");
    Employee("V3", "Toro", "2020-01-01");
  }
  // The novelty of `code` for a value and its hours, as the value leaves them.
  void Write(const std::string& code, double value, double hours) {
    Position(code);
    h().GLO.W_VLR_LIQ = value;
    w().HORAS_NOV = hours;
    WriteNovelty(f());
  }
  // A novelty of this run numbered `number` already in NVN.
  void Taken(int number) {
    Sql("INSERT INTO NVN (TIPO_NOM, CLASE_NOM, SECUENCIA, ENVIO, ANO, MES, PRD, EMPLEADO, "
        "CONCEPTO) VALUES ('QUIN', '01', " +
        std::to_string(number) + ", '1', '2024', '06', '02', 'X', 'PRIM');");
  }
  std::string Refused(const std::string& employee) {
    // The buffer holds the refused row: appended again, it is refused again.
    Status again = h().nvn.Append();
    EXPECT_NE(again.message(), "");
    return "ERROR ADD NVN " + employee + " " + again.message() + " " +
           std::to_string(again.number());
  }
};

TEST_F(NoveltyTest, OneRowWithEveryFieldAndTheCountersGrow) {
  h().GLO.NUMERO = 10;  // the host's counters only grow
  h().GLO.VALORES = 5;
  Write("V1", 593340.7416666667, 1424);
  EXPECT_EQ(Rows("SELECT TIPO_NOM, CLASE_NOM, SECUENCIA, ENVIO, ANO, MES, PRD, EMPLEADO, "
                 "CONCEPTO, HORAS, FECHA, COD_1, COD_2, COD_PRD, COD_3 FROM NVN"),
            std::vector<std::string>{
                "QUIN|01|1.0|1|2024|06|02|V1|PRIM|1424.0|2024-06-30|CCV1|K2V1|02|K3V1"});
  EXPECT_EQ(Rows("SELECT F_GRABACION FROM NVN"), std::vector<std::string>{IsoDate(Today())});
  auto novelties = Novelties();
  ASSERT_EQ(novelties.size(), 1u);
  EXPECT_EQ(novelties[0].valor, 593340.7416666667);  // the fraction is kept
  EXPECT_EQ(h().GLO.NUMERO, 11);
  EXPECT_EQ(h().GLO.VALORES, 5 + 593340.7416666667);
  EXPECT_EQ(h().GLO.HORAS, 1424);
  EXPECT_EQ(f().SEC_NOV, 2);
}

TEST_F(NoveltyTest, KeptNoveltiesNumberFromOneAndWaitUntilSent) {
  f().SEC_NOV = 7;  // whatever the frame held
  {
    KeptNovelties kept(f());
    Write("V1", 100, 8);
    Write("V2", 200, 16);
    EXPECT_TRUE(Novelties().empty());  // kept
    kept.Send();
    auto novelties = Novelties();
    ASSERT_EQ(novelties.size(), 2u);
    EXPECT_EQ(novelties[0].secuencia, 1);
    EXPECT_EQ(novelties[0].empleado, "V1");
    EXPECT_EQ(novelties[1].secuencia, 2);
    EXPECT_EQ(novelties[1].empleado, "V2");
  }
  Write("V3", 300, 24);  // once they are sent: at once
  EXPECT_EQ(Novelties().size(), 3u);
}

TEST_F(NoveltyTest, KeptNoveltiesLeftUnsentAreDropped) {
  try {
    KeptNovelties kept(f());
    Write("V1", 100, 8);
    Stop("stopped mid-run");
  } catch (const RunStopped&) {
  }
  EXPECT_TRUE(Novelties().empty());
  Write("V2", 200, 16);  // appends go one at a time again
  ASSERT_EQ(Novelties().size(), 1u);
  EXPECT_EQ(Novelties()[0].empleado, "V2");
}

TEST_F(NoveltyTest, RefusedNoveltyStopsTheRunNamingTheEmployee) {
  Taken(1);
  try {
    Write("V1", 600000, 1440);
    FAIL() << "the run went on";
  } catch (const RunStopped& stop) {
    EXPECT_EQ(stop.message, Refused("V1"));
  }
  EXPECT_EQ(h().GLO.NUMERO, 0);
  EXPECT_EQ(h().GLO.VALORES, 0);
  EXPECT_EQ(f().SEC_NOV, 1);
}

// Sent with the kept rows, the refused novelty is named by its own employee when the
// rows go, though the run has moved on to the next.
TEST_F(NoveltyTest, RefusedKeptNoveltyNamesItsEmployee) {
  Taken(2);
  KeptNovelties kept(f());
  Write("V1", 600000, 1440);
  Write("V2", 600000, 1440);  // numbered 2
  Write("V3", 600000, 1440);
  EXPECT_EQ(Rows("SELECT EMPLEADO FROM NVN"), std::vector<std::string>{"X"});
  try {
    kept.Send();
    FAIL() << "the run went on";
  } catch (const RunStopped& stop) {
    EXPECT_EQ(stop.message, Refused("V2"));
  }
}

}  // namespace
}  // namespace tavlo
