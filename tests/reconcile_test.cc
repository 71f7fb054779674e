// The report's general total against the novelties, on the demo company: the
// summary of the run names the lines of the report that got no novelty and
// their total, which is the report's total less the novelties' total within
// the report's rounding; each of those lines says on the page and in the text
// file that it has none.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "tests/run_outputs.h"

namespace tavlo::testing {
namespace {

const char kReconciled[] = "the report's total includes ";

// The line of the summary on the lines without a novelty; "" when none.
std::string ReconcileLine(const std::string& out) {
  size_t at = out.find(kReconciled);
  if (at == std::string::npos) return "";
  return out.substr(at, out.find('\n', at) - at);
}

std::string Money(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// The general total of the printed report: the number that ends the page
// line "Total General"; fails the test when there is none.
long long PrintedTotal(const std::string& pdf) {
  ShellResult text = Shell("pdftotext -layout " + Quote(pdf) + " -");
  EXPECT_EQ(text.exit_code, 0);
  for (const std::string& line : SplitLines(text.out)) {
    if (line.find("Total General") == std::string::npos) continue;
    return std::stoll(line.substr(line.find_last_of(' ') + 1));
  }
  ADD_FAILURE() << "no general total in " << pdf;
  return 0;
}

using ReconcileTest = DemoRun;

TEST_P(ReconcileTest, TheSummaryReconcilesTheReportTotalWithTheNovelties) {
  std::string pdf = db_.File("prima.pdf");
  CommandResult disco = Run("Disco", pdf, {"--print"});
  ASSERT_EQ(disco.exit_code, 0) << disco.err;
  std::string base = db_.File("prima");
  CommandResult archivo = Run("Archivo", base);
  ASSERT_EQ(archivo.exit_code, 0) << archivo.err;
  long long total = PrintedTotal(pdf);

  std::map<std::string, double> novelty;  // employee -> NVN.VALOR
  double values = 0;
  long long shown = 0;  // the novelties' values as the report shows them
  for (const std::string& row : Rows("SELECT EMPLEADO, VALOR FROM NVN")) {
    double value = std::stod(row.substr(row.find('|') + 1));
    novelty[row.substr(0, row.find('|'))] = value;
    values += value;
    shown += std::llround(value);
  }

  // Every line without a novelty says so, or gives the reason it has none.
  std::vector<std::string> syt = SplitLines(ReadFile(base + ".syt"));
  size_t without = 0, negative = 0;
  for (const std::string& line : syt) {
    bool terminated = false;
    std::vector<std::string> v = Values(line, &terminated);
    ASSERT_EQ(v.size(), 13u) << line;
    if (novelty.count(v[0]) > 0) {
      EXPECT_EQ(v[10], "") << line;
      continue;
    }
    ++without;
    if (std::stoll(v[7]) < 0) ++negative;
    EXPECT_TRUE(v[10] == "Sin Novedad" || v[10] == "Sin Salario Definido" ||
                v[10] == "Sin Base de Liquidacion")
        << line;
    if (v[10] == "Sin Novedad") {
      EXPECT_LE(std::stoll(v[7]), 0) << line;
    }
  }
  ASSERT_GT(negative, 0u) << "the demo should have lines with a negative value";
  EXPECT_EQ(syt.size(), novelty.size() + without);

  // Word for word, with the total in two decimals; the same in every run.
  std::string line = ReconcileLine(archivo.out);
  std::string words =
      kReconciled + std::to_string(without) + " lines without a novelty, totalling ";
  ASSERT_TRUE(line.starts_with(words)) << archivo.out;
  double reconciled = std::stod(line.substr(words.size()));
  EXPECT_EQ(line, words + Money(reconciled));
  EXPECT_EQ(ReconcileLine(disco.out), line);

  // Each line shows its value in whole pesos ("n11") and the general total
  // ("n15") sums what the lines show, so the report's total less the
  // novelties' is the lines' total within half a peso a line; less the
  // novelties as shown, within half a peso for each line without one.
  EXPECT_NEAR(total - values, reconciled, 0.5 * syt.size());
  EXPECT_NEAR(static_cast<double>(total - shown), reconciled, 0.5 * without);
}

// One line without a novelty is named in the singular; a run whose every
// line has a novelty adds nothing to the summary.
TEST_P(ReconcileTest, OneLineIsNamedAndNoneIsNotMentioned) {
  std::string base = db_.File("prima");
  ASSERT_EQ(Run("Archivo", base).exit_code, 0);
  std::string paid, unpaid;  // one employee with a novelty, one without salary
  for (const std::string& line : SplitLines(ReadFile(base + ".syt"))) {
    bool terminated = false;
    std::vector<std::string> v = Values(line, &terminated);
    ASSERT_EQ(v.size(), 13u) << line;
    if (v[10] == "Sin Salario Definido") unpaid = v[0];
    if (v[10].empty() && std::stoll(v[7]) > 0) paid = v[0];
  }
  ASSERT_FALSE(paid.empty());
  ASSERT_FALSE(unpaid.empty());

  std::unique_ptr<Engine> db = db_.Open();
  ASSERT_NE(db, nullptr);
  Exec(*db, "DELETE FROM EMP WHERE EMPLEADO NOT IN ('" + paid + "', '" + unpaid + "')");
  CommandResult one = Run("Archivo", base);
  ASSERT_EQ(one.exit_code, 0) << one.err;
  EXPECT_EQ(ReconcileLine(one.out),
            "the report's total includes 1 line without a novelty, totalling 0.00");
  Exec(*db, "DELETE FROM EMP WHERE EMPLEADO = '" + unpaid + "'");
  CommandResult none = Run("Archivo", base);
  ASSERT_EQ(none.exit_code, 0) << none.err;
  EXPECT_EQ(SummaryValue(none.out, "novelties written"), "1");
  EXPECT_EQ(ReconcileLine(none.out), "") << none.out;
}

INSTANTIATE_TEST_SUITE_P(Engines, ReconcileTest, ::testing::ValuesIn(TestEngines()));

}  // namespace
}  // namespace tavlo::testing
