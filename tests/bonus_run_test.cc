// A whole run of the demo company with the trace on: every novelty against
// the bonus formula as the employee's own trace lines state its terms, the
// novelties' numbering, and the summary against the rows written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "tests/run_outputs.h"

namespace tavlo::testing {
namespace {

const char kFormula[] =
    " FORMULA ES  GLO:w_Vlr_Liq   = Dias_Porc$ * TBC:DIAS_PAG * SAL_PRO_LIQ$ / TBC:DIAS_SEM";

// The number that follows `label` in `line`; fails the test when missing.
double After(const std::string& line, const std::string& label) {
  size_t at = line.find(label);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no " << label << " in: " << line;
    return NAN;
  }
  const char* start = line.c_str() + at + label.size();
  char* end = nullptr;
  double value = std::strtod(start, &end);
  if (end == start) ADD_FAILURE() << "no number after " << label << " in: " << line;
  return value;
}

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string Money(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

// One employee's bonus as its trace lines give it.
struct Traced {
  std::string employee;
  double value = 0;
  double hours = 0;
};

using BonusRunTest = DemoRun;

TEST_P(BonusRunTest, EveryNoveltyIsTheFormulaOfItsOwnTraceLines) {
  {
    std::unique_ptr<Engine> db = db_.Open();
    ASSERT_NE(db, nullptr);
    Exec(*db,
         "UPDATE CVR SET VALOR = '1' WHERE CONCEPTO = 'PRIM' AND VARIABLE = 'DEBUG'"
         " AND EMPLEADO = ''");
  }
  CommandResult r = Run("Pantalla", db_.File("prima"));
  ASSERT_EQ(r.exit_code, 0) << r.err;

  // Walk the trace in the order written; a value line belongs to the
  // employee named by the last employee line before it.
  std::vector<std::string> trace = Rows("SELECT LINEA FROM RRU ORDER BY ID");
  ASSERT_GT(trace.size(), 1000u);
  std::string employee;
  std::vector<Traced> bonuses;  // positive values, in the order computed
  std::map<std::string, int> value_lines;
  size_t formulas = 0;
  for (size_t i = 0; i < trace.size(); ++i) {
    const std::string line = TrimRight(trace[i]);
    if (line.rfind(" EMPLEADO ", 0) == 0) {
      employee = line.substr(10, line.find(' ', 10) - 10);
      continue;
    }
    if (line.rfind("GLO:w_Vlr_Liq ", 0) != 0) continue;
    ++formulas;
    ASSERT_FALSE(employee.empty()) << "value line before any employee: " << line;
    EXPECT_EQ(++value_lines[employee], 1) << employee << " has two value lines";
    ASSERT_GE(line.size(), sizeof kFormula - 1);
    EXPECT_EQ(line.substr(line.size() - (sizeof kFormula - 1)), kFormula) << line;
    double value = After(line, "GLO:w_Vlr_Liq ");
    double days = After(line, " Dias_Porc$ ");
    double bonus_days = After(line, " TBC:DIAS_PAG ");
    double salary = After(line, " SAL_PRO_LIQ$ ");
    double semester = After(line, " TBC:DIAS_SEM ");
    // The traced numbers read back to the very doubles computed, so the
    // formula holds exactly.
    EXPECT_EQ(value, days * bonus_days * salary / semester) << employee << ": " << line;
    if (value <= 0) continue;
    ASSERT_LT(i + 1, trace.size());
    const std::string hours_line = TrimRight(trace[i + 1]);
    ASSERT_EQ(hours_line.rfind("RPT:Prm_Sem ", 0), 0u) << hours_line;
    EXPECT_EQ(After(hours_line, " GLO:w_vlr_liq "), value) << hours_line;
    bonuses.push_back({employee, value, After(hours_line, "NVN:Horas ")});
  }
  ASSERT_GT(bonuses.size(), 100u);
  EXPECT_GE(formulas, bonuses.size());

  // The novelties: one per positive value, numbered 1 to n in the order the
  // employees were computed, with the traced value and hours.
  std::vector<std::string> nvn =
      Rows("SELECT SECUENCIA, EMPLEADO, VALOR, HORAS FROM NVN ORDER BY SECUENCIA");
  ASSERT_EQ(nvn.size(), bonuses.size());
  double values = 0, hours = 0;
  for (size_t k = 0; k < nvn.size(); ++k) {
    std::vector<std::string> f;
    for (size_t start = 0, bar;; start = bar + 1) {
      bar = nvn[k].find('|', start);
      f.push_back(nvn[k].substr(start, bar - start));
      if (bar == std::string::npos) break;
    }
    ASSERT_EQ(f.size(), 4u) << nvn[k];
    const Traced& t = bonuses[k];
    EXPECT_EQ(std::stod(f[0]), static_cast<double>(k + 1)) << nvn[k];
    EXPECT_EQ(f[1], t.employee) << "novelty " << k + 1;
    EXPECT_NEAR(std::stod(f[2]), t.value, std::abs(t.value) * 1e-13) << nvn[k];
    EXPECT_NEAR(std::stod(f[3]), t.hours, std::abs(t.hours) * 1e-13) << nvn[k];
    values += t.value;
    hours += t.hours;
  }

  EXPECT_EQ(SummaryValue(r.out, "novelties written"), std::to_string(nvn.size())) << r.out;
  EXPECT_EQ(SummaryValue(r.out, "total value"), Money(values)) << r.out;
  EXPECT_EQ(SummaryValue(r.out, "total hours"), Money(hours)) << r.out;
  std::vector<std::string> sums = Rows("SELECT SUM(VALOR), SUM(HORAS) FROM NVN");
  ASSERT_EQ(sums.size(), 1u);
  EXPECT_NEAR(std::stod(sums[0]), values, values * 1e-12);
  EXPECT_NEAR(std::stod(sums[0].substr(sums[0].find('|') + 1)), hours, hours * 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Engines, BonusRunTest, ::testing::ValuesIn(TestEngines()));

}  // namespace
}  // namespace tavlo::testing
