#include "bonus/prior_spells.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bonus/bonus_days.h"
#include "bonus/bonus_testing.h"
#include "bonus/bonus_value.h"
#include "bonus/salary_base.h"
#include "frame/parameters.h"

namespace tavlo {
namespace {

// Spells of S1 against a limit of 2024-01-01 and an accumulation start of
// 2023-11-01, its bonus period from 2024-05-01 to 2024-06-30. Pay of the base
// grouping (SAL) is recorded every two months.
class PriorSpellsTest : public BonusTest {
 protected:
  void SetUp() override {
    BonusTest::SetUp();
    Semester("F");
    Var("F_IniAcu", "2023-11-01");
    LoadParameters(f());
    Employee("S1", "Ruiz", "2024-05-01", ", REL_SINDICAL", ", '4'");
    Pay("S1", "SAL", "2023-10-15", 100, 10);
    Pay("S1", "SAL", "2023-12-15", 200, 20);
    Pay("S1", "SAL", "2024-02-15", 300, 30);
    Pay("S1", "AUS", "2024-02-20", 0, 4);
    Position("S1");
    w().WFCHLIM = f().TBC.F_INISEM;
    w().F_INI = Day(2024, 5, 1);
    w().F_FIN = Day(2024, 6, 30);
  }
  void Spell(const std::string& from, const std::string& to) {
    Sql("INSERT INTO EMR VALUES ('S1', '" + from + "', " + (to.empty() ? "NULL" : "'" + to + "'") +
        ");");
  }
};

TEST_F(PriorSpellsTest, NoSpellAfterTheLimitChangesNothing) {
  Spell("2022-01-01", "2024-01-01");  // retired on the limit
  Spell("2021-01-01", "");            // no retirement date
  w().F_FIN = 42;
  AddPriorSpells(f());
  EXPECT_EQ(w().DIAS_T_T, 0);
  EXPECT_EQ(w().SINPRM, 0);
  EXPECT_EQ(w().W_VLR_P, 0);
  EXPECT_EQ(w().F_FIN, 42);
  EXPECT_EQ(w().F_CTL, 0);
}

TEST_F(PriorSpellsTest, SpellBegunBeforeTheLimitAndTheAccumulationStart) {
  Spell("2023-10-01", "2024-02-29");
  AddPriorSpells(f());
  // Days from the limit: 1 Jan to 29 Feb is 30 + 29 = 59.
  EXPECT_EQ(w().DIAS_T_T, 59);
  // Sums from 1 Nov 2023: the December and February pay, not October's.
  EXPECT_EQ(w().W_VLR, 500);
  EXPECT_EQ(w().W_HRS, 50);
  EXPECT_EQ(w().W_VLR_P, 500);
  EXPECT_EQ(w().W_HRS_P, 50);
  EXPECT_EQ(w().W_AUS_P, 4);
  EXPECT_EQ(w().F_FIN, Day(2024, 2, 29));
  EXPECT_EQ(w().F_CTL, Day(2023, 11, 1));
  EXPECT_EQ(w().SINPRM, 0);
}

TEST_F(PriorSpellsTest, SpellBegunAfterTheAccumulationStartSumsFromTheLimit) {
  Spell("2023-12-01", "2024-02-29");
  AddPriorSpells(f());
  EXPECT_EQ(w().DIAS_T_T, 59);
  EXPECT_EQ(w().W_VLR, 300);
  EXPECT_EQ(w().F_CTL, Day(2024, 1, 1));
}

TEST_F(PriorSpellsTest, TwoSpellsAddUpAndTheLaterOneStays) {
  Spell("2024-01-10", "2024-01-31");  // 22 days, no pay
  Spell("2024-02-01", "2024-03-31");  // 61 days: the 31st counts as 31
  Pay("S1", "AUS", "2024-01-20", 0, 8);
  AddPriorSpells(f());
  EXPECT_EQ(w().DIAS_T_T, 83);
  EXPECT_EQ(w().W_VLR, 300);
  EXPECT_EQ(w().W_VLR_P, 300);
  EXPECT_EQ(w().W_HRS_P, 30);
  EXPECT_EQ(w().W_AUS_P, 4);  // the later spell's, not the sum
  EXPECT_EQ(w().F_FIN, Day(2024, 3, 31));
}

struct LayoutCase {
  const char* layout;
  std::vector<std::pair<std::string, std::string>> spells;  // start, retirement ("" for none)
  double days;
};

TEST_F(PriorSpellsTest, EachDayOfTheSpellsCountsOnce) {
  const LayoutCase cases[] = {
      {"apart", {{"2024-01-10", "2024-01-31"}, {"2024-03-01", "2024-03-31"}}, 22 + 31},
      {"touching: counted one by one",
       {{"2024-01-10", "2024-01-31"}, {"2024-02-01", "2024-03-31"}},
       22 + 61},
      {"overlapping: one from 1 Jan to 31 Mar",
       {{"2024-01-01", "2024-02-29"}, {"2024-02-01", "2024-03-31"}},
       91},
      {"nested", {{"2024-01-01", "2024-03-31"}, {"2024-02-01", "2024-02-15"}}, 91},
      {"recorded again with its start a day later",
       {{"2024-02-01", "2024-03-31"}, {"2024-02-02", "2024-03-31"}},
       61},
      {"open-ended beside another", {{"2024-01-15", ""}, {"2024-02-01", "2024-03-31"}}, 61},
      {"one from before the limit overlapping another",
       {{"2023-10-01", "2024-01-31"}, {"2024-01-15", "2024-02-29"}},
       59},
      {"a third bridging two touching ones",
       {{"2024-01-01", "2024-01-31"}, {"2024-02-01", "2024-02-29"}, {"2024-01-20", "2024-02-10"}},
       59},
      {"into the bonus period: up to 30 April", {{"2024-03-01", "2024-05-31"}}, 60},
      {"inside the bonus period", {{"2024-05-10", "2024-06-10"}}, 0},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.layout);
    Sql("DELETE FROM EMR;");
    for (const auto& [from, to] : c.spells) Spell(from, to);
    w().DIAS_T_T = 0;
    w().F_INI = Day(2024, 5, 1);
    w().F_FIN = Day(2024, 6, 30);
    AddPriorSpells(f());
    EXPECT_EQ(w().DIAS_T_T, c.days);
  }
}

TEST_F(PriorSpellsTest, OverlappingSpellsNeverTakeTheDaysPastTheSemester) {
  // 60 days of its own and two spells that share March: counted twice they
  // would give 60 + 91 + 55 = 206 days in a semester of 180.
  Spell("2024-01-01", "2024-03-31");
  Spell("2024-03-01", "2024-04-25");
  ASSERT_EQ(ComputeBonusDays(f()), DaysOutcome::kShortBeforeSpells);
  AddPriorSpells(f());
  EXPECT_EQ(DaysWithPriorSpells(f()), DaysOutcome::kEnough);
  EXPECT_EQ(w().DIAS_PRIMA, 60 + 115);  // 1 January to 25 April, and May and June
  // The pay of each spell is still summed over its own range.
  EXPECT_EQ(w().W_VLR_P, 300);
  EXPECT_EQ(w().F_FIN, Day(2024, 4, 25));
}

TEST_F(PriorSpellsTest, BonusPaidInASpellSetsSinPrmAndTheWalkGoesOn) {
  Spell("2024-01-10", "2024-01-31");
  Spell("2024-02-01", "2024-03-31");
  Pay("S1", "PRI", "2024-01-25", 50, 0);
  AddPriorSpells(f());
  EXPECT_EQ(w().SINPRM, 1);
  EXPECT_EQ(w().PRMANT, 0);  // the later spell's, which had none
  EXPECT_EQ(w().DIAS_T_T, 83);
}

TEST_F(PriorSpellsTest, TraceLinesOfASpell) {
  Spell("2023-10-01", "2024-02-29");
  f().trace = 1;
  AddPriorSpells(f());
  std::string r = std::to_string(Day(2024, 2, 29));
  std::string a = std::to_string(Day(2023, 10, 1));
  std::string lim = std::to_string(Day(2024, 1, 1));
  std::string acu = std::to_string(Day(2023, 11, 1));
  EXPECT_EQ(Trace(),
            (std::vector<std::string>{
                "EMR:F_RETIRO " + r + "wFchLim$ " + lim,
                "F_Ctl$ 0EMR:F_RETIRO " + r,
                "F_Ctl$ 0EMR:F_RETIRO " + r,
                "EMR:f_antiguedad " + a + "wFchLim$ " + lim,
                "Dias_T_T$ 59F_FIN$ 29.02.2024EMR:f_antiguedad " + a + "TBC:F_INIACU " + acu,
                "PrmAnt$ 0",
                "W_VLR$ 500W_HRS$ 50 W_VLR$ 500 W_HRS$ 50W_AUS_P$ 4W_VLR_P$ 500W_HRS_P$ 50",
            }));
}

TEST_F(PriorSpellsTest, UnionEmployeeReachesTheMinimumWithSpells) {
  // 2024-05-01 gives 60 days, under the minimum of 90; the spell adds 59.
  Spell("2023-10-01", "2024-02-29");
  h().GLO.W_SALH_ACT = 10000;
  ASSERT_EQ(ComputeBonusDays(f()), DaysOutcome::kShortBeforeSpells);
  AddPriorSpells(f());
  EXPECT_EQ(DaysWithPriorSpells(f()), DaysOutcome::kEnough);
  EXPECT_EQ(w().DIAS_PRIMA, 119);
  ComputeSalaryBase(f());
  ComputeBonusValue(f());
  // The fixed-salary way keeps the spell's 4 absence hours: half a day.
  EXPECT_EQ(h().GLO.W_VLR_LIQ, 118.5 * 15 * 80000 / 180);
}

TEST_F(PriorSpellsTest, UnionEmployeeWithAnEarlierBonusGetsNone) {
  Spell("2023-10-01", "2024-02-29");
  Pay("S1", "PRI", "2024-01-25", 50, 0);
  ASSERT_EQ(ComputeBonusDays(f()), DaysOutcome::kShortBeforeSpells);
  AddPriorSpells(f());
  EXPECT_EQ(DaysWithPriorSpells(f()), DaysOutcome::kNoBonus);
  EXPECT_EQ(w().SINPRM, 1);
  EXPECT_EQ(w().DIAS_PRIMA, 60);  // the spell days are not added
}

TEST_F(PriorSpellsTest, RejectedStatementStops) {
  Sql("DROP TABLE EMR;");
  EXPECT_THROW(AddPriorSpells(f()), RunStopped);
  EXPECT_EQ(h().run.clipboard,
            "SELECT * FROM EMR WHERE EMR.EMPLEADO   = 'S1' ORDER BY EMR.F_RETIRO");
}

}  // namespace
}  // namespace tavlo
