// A whole run over five employees whose bonuses are worked out by hand.
//
// Payroll type QUIN: 8 hours a day, 15 days a period. Semester 2024-01-01 to
// 2024-06-30: 15 days paid for 180, more than 90 days needed, accumulation
// from 2024-01-01, projection over June (1st to 30th: 30 days) sampled from
// the two periods before it (2 May to 1 June), salary changes within 90 days
// blended. Average way ("P") unless said otherwise.
//
// F1 Alba, fixed contract (FIJ), fixed-salary way, hired 2024-04-01:
//   90 days (the minimum, but a fixed contract needs none).
//   2,400,000 a period: 20,000 an hour, 160,000 a day.
//   90 x 15 x 160,000 / 180 = 1,200,000; hours 90 x 8 = 720.
// P2 Bernal, hired 2020: 180 days.
//   1 Jan - 1 Jun: pay 1,000,000 + 1,200,000 + 1,100,000 = 3,300,000 for
//   96 + 96 + 88 = 280 hours; 16 hours absent = 2 days.
//   June projected: 1,100,000 / 88 = 12,500 an hour x 8 x 30 = 3,000,000.
//   (3,000,000 + 3,300,000) / (30 x 8 + 280 = 520) = 12,115.38 an hour,
//   x 8 = 96,923.08 a day. Days paid 180 - 2 = 178.
//   178 x 15 x 96,923.08 / 180 = 1,437,692.31; hours 178 x 8 = 1,424.
// S5 Caro: no salary: a line "Sin Salario Definido", blank columns, no
//   novelty (it sorts after Bernal, whose figures it must not show).
// C3 Castro, hired 2022: no pay recorded, so the fallback. Salary 1,200,000
//   until 2024-05-01, then 1,800,000: 10,000 and 15,000 an hour. Change days
//   1 May - 30 Jun: 60, under 90, so blended:
//   (60 x 15,000 + 120 x 10,000) / 180 = 11,666.67 an hour, 93,333.33 a day.
//   180 x 15 x 93,333.33 / 180 = 1,400,000; hours 1,440. The hours column
//   still shows the projection's 240.
// D4 Duque, union relation 4, hired 2024-05-01: 60 days, short of 90; an
//   earlier spell 2023-09-01 to 2024-02-29 adds 1 Jan - 29 Feb = 59: 119.
//   Spell pay (from 1 Jan, the accumulation start): 500,000 for 80 hours.
//   1 May - 1 Jun: 600,000 for 80 hours. June projected: 7,500 x 8 x 30 =
//   1,800,000. (1,800,000 + 1,100,000) / (240 + 160) = 7,250 an hour,
//   58,000 a day. 119 x 15 x 58,000 / 180 = 575,166.67; hours 952.
#include <gtest/gtest.h>

#include <string>

#include "bonus/bonus_testing.h"
#include "procedure/entry.h"

namespace tavlo {
namespace {

class HandWorkedTest : public BonusTest {
 protected:
  void SetUp() override {
    BonusTest::SetUp();
    Semester("P");
    Employee("F1", "Alba", "2024-04-01", ", TP_CONTR", ", 'FIJ'");
    Var("Tipo_Sal", "F", "F1");
    Salary("F1", "2023-01-01", 2400000);

    Employee("P2", "Bernal", "2020-01-01");
    Salary("P2", "2023-01-01", 1500000);
    Pay("P2", "SAL", "2024-01-31", 1000000, 96);
    Pay("P2", "SAL", "2024-03-31", 1200000, 96);
    Pay("P2", "SAL", "2024-05-15", 1100000, 88);
    Pay("P2", "AUS", "2024-02-10", 0, 16);

    Employee("S5", "Caro", "2021-07-01");

    Employee("C3", "Castro", "2022-03-01", ", F_ULT_SALAR", ", '2024-05-01'");
    Salary("C3", "2023-01-01", 1200000);
    Salary("C3", "2024-05-01", 1800000);

    Employee("D4", "Duque", "2024-05-01", ", REL_SINDICAL", ", '4'");
    Salary("D4", "2024-05-01", 1200000);
    Sql("INSERT INTO EMR VALUES ('D4', '2023-09-01', '2024-02-29');");
    Pay("D4", "SAL", "2024-02-15", 500000, 80);
    Pay("D4", "SAL", "2024-05-15", 600000, 80);

    h().device.destination = "Archivo";
    h().device.output = dir_.File("prima");
  }
};

TEST_F(HandWorkedTest, NoveltiesAndTextLinesMatchTheHandWorkedFigures) {
  RunProcedure();
  ASSERT_FALSE(h().run.stopped) << h().run.stop_message;

  auto novelties = Novelties();
  ASSERT_EQ(novelties.size(), 4u);
  const struct {
    const char* employee;
    double value;
    double hours;
  } expected[] = {
      {"F1", 1200000, 720},
      {"P2", 178.0 * 15 * ((3000000.0 + 3300000) / 520 * 8) / 180, 1424},
      {"C3", 1400000, 1440},
      {"D4", 119.0 * 15 * 58000 / 180, 952},
  };
  double values = 0, hours = 0;
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(expected[i].employee);
    EXPECT_EQ(novelties[i].secuencia, i + 1);
    EXPECT_EQ(novelties[i].empleado, expected[i].employee);
    EXPECT_DOUBLE_EQ(novelties[i].valor, expected[i].value);
    EXPECT_DOUBLE_EQ(novelties[i].horas, expected[i].hours);
    values += novelties[i].valor;
    hours += novelties[i].horas;
  }
  EXPECT_EQ(h().GLO.NUMERO, 4);
  EXPECT_DOUBLE_EQ(h().GLO.VALORES, values);
  EXPECT_DOUBLE_EQ(h().GLO.HORAS, hours);
  EXPECT_DOUBLE_EQ(h().GLO.W_VLR_LIQ, expected[3].value);
  EXPECT_EQ(Rows("SELECT DISTINCT FECHA, COD_PRD, CONCEPTO, ENVIO FROM NVN"),
            std::vector<std::string>{"2024-06-30|02|PRIM|1"});

  std::string text = testing::ReadFile(dir_.File("prima.syt"));
  EXPECT_EQ(text,
            "F1,Alba NF1,01.04.2024,000000160000.00,000090,000.00,000000000000000,"
            "000000001200000,RS:,CC:CCF1,,FIJ,000000000000.00,\n"
            "P2,Bernal NP2,01.01.2020,000000100000.00,000178,002.00,000000000012115,"
            "000000001437692,RS:,CC:CCP2,,,000000000520.00,\n"
            "S5,Caro NS5,01.07.2021,000000000000.00,000000,000.00,000000000000000,"
            "000000000000000,,,Sin Salario Definido,,000000000000.00,\n"
            "C3,Castro NC3,01.03.2022,000000120000.00,000180,000.00,000000000011667,"
            "000000001400000,RS:,CC:CCC3,,,000000000240.00,\n"
            "D4,Duque ND4,01.05.2024,000000080000.00,000119,000.00,000000000007250,"
            "000000000575167,RS:4,CC:CCD4,,,000000000400.00,\n");
}

TEST_F(HandWorkedTest, TraceOfOneEmployeeOnly) {
  Var("DEBUG", "1");
  Var("DebugEmp", "c3");
  RunProcedure();
  ASSERT_FALSE(h().run.stopped) << h().run.stop_message;
  auto trace = Trace();
  ASSERT_FALSE(trace.empty());
  EXPECT_TRUE(trace[0].starts_with("FILTRADO DEL EMP SELECT * FROM EMP")) << trace[0];
  for (size_t i = 1; i < trace.size(); ++i) {
    EXPECT_EQ(trace[i].find("P2"), std::string::npos) << trace[i];
    EXPECT_EQ(trace[i].find("D4"), std::string::npos) << trace[i];
  }
  EXPECT_EQ(trace[1], "SALARIO DIA ACTAL  120000.00");
  EXPECT_EQ(trace[2], "SALARIO DIA ANTERIOR 10000");
  EXPECT_EQ(Novelties().size(), 4u);
}

}  // namespace
}  // namespace tavlo
