/*
 * Runs LookupPreviousSalary() on HSL rows inserted for each test's own employee. The table of
 * cases checks which row is chosen and the statement text, and the other tests cover the trace
 * line, a zero divisor and a rejected statement. Employee() and Salary() must come before
 * Position(), which makes the employee current.
 */
#include "bonus/previous_salary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bonus/bonus_testing.h"

namespace tavlo {
namespace {

using PreviousSalaryTest = BonusTest;

struct HistoryCase {
  const char* name;
  std::vector<std::pair<const char*, double>> rows;
  const char* last_change;  // EMP.F_ULT_SALAR, null for none
  double previous;          // the salary of the period before the change
};

// The cases turn on the strict comparison with the change date: a single row on that day gives 0,
// and of three rows the 2020 one wins, not the one dated on the change.
TEST_F(PreviousSalaryTest, TakesTheLatestSalaryBeforeTheLastChange) {
  const HistoryCase cases[] = {
      {"no history", {}, "2021-01-01", 0},
      {"one row on the change", {{"2021-01-01", 1200000}}, "2021-01-01", 0},
      {"three rows",
       {{"2019-01-01", 900000}, {"2020-01-01", 1000000}, {"2021-01-01", 1200000}},
       "2021-01-01",
       1000000},
      {"change after every row",
       {{"2019-01-01", 900000}, {"2020-01-01", 1000000}},
       "2024-03-01",
       1000000},
      {"no change date", {{"2019-01-01", 900000}}, nullptr, 0},
  };
  int n = 0;
  for (const HistoryCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh code for each case, P1 to P5, keeps the rows of earlier cases out of the query.
    std::string code = std::string("P") + std::to_string(++n);
    Employee(code, "Ruiz", "2018-01-01", ", F_ULT_SALAR",
             c.last_change ? std::string(", '") + c.last_change + "'" : ", NULL");
    for (auto& [date, amount] : c.rows) Salary(code, date, amount);
    Position(code);
    // A stale value, so the cases that expect 0 prove that the field is written.
    h().GLO.W_SALH_ANT = 99;
    LookupPreviousSalary(f());
    EXPECT_EQ(w().SAL_ANT, c.previous);
    // 15 days of 8 hours: 1000000 / 120 = 8333.33 an hour.
    EXPECT_EQ(h().GLO.W_SALH_ANT, c.previous / (15 * 8));
    EXPECT_EQ(h().GLO.FILTRADO.View(),
              "SELECT * FROM HSL WHERE HSL.EMPLEADO = '" + code + "' ORDER BY HSL.F_AUMENTO");
  }
}

TEST_F(PreviousSalaryTest, TracesTheHourlySalaryAndSurvivesAZeroDivisor) {
  Employee("P1", "Ruiz", "2018-01-01", ", F_ULT_SALAR", ", '2021-01-01'");
  Salary("P1", "2020-01-01", 1000000);
  Position("P1");
  f().trace = 1;
  LookupPreviousSalary(f());
  EXPECT_EQ(Trace(), std::vector<std::string>{"SALARIO DIA ANTERIOR 8333.333333333334"});

  // The first call left 8333.33 in W_SALH_ANT, so the 0 below shows that it is reset.
  h().TNM.HRS_DIA = 0;
  LookupPreviousSalary(f());
  EXPECT_EQ(h().GLO.W_SALH_ANT, 0);
  EXPECT_TRUE(f().no_base);
}

TEST_F(PreviousSalaryTest, RejectedStatementStops) {
  Employee("P1", "Ruiz", "2018-01-01");
  Sql("DROP TABLE HSL;");
  Position("P1");
  EXPECT_THROW(LookupPreviousSalary(f()), RunStopped);
  EXPECT_EQ(h().run.clipboard,
            "SELECT * FROM HSL WHERE HSL.EMPLEADO = 'P1' ORDER BY HSL.F_AUMENTO");
}

}  // namespace
}  // namespace tavlo
