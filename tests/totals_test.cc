// `tavlo totals` on each engine: the novelties of a recorded run per cost
// centre (or COD_2, COD_3) add up to the cent to the run's total, in the
// table, --json, the ledger's CSV and the run's own summary alike; with a
// provision grouping the provision booked in the semester stands beside the
// bonus, and provision plus adjustment is the bonus of every centre; a run
// that is not recorded is said so.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>

#include "tavlo/exact_sum.h"
#include "tests/e2e.h"

namespace tavlo::testing {
namespace {

// "1234.56" in cents.
long long Cents(const std::string& amount) { return std::llround(std::stod(amount) * 100); }

// The records of a CSV file without quoted fields; CRLF line ends.
std::vector<std::vector<std::string>> ReadCsv(const std::string& path) {
  std::vector<std::vector<std::string>> records;
  for (std::string line : SplitLines(ReadFile(path))) {
    EXPECT_TRUE(line.ends_with("\r")) << line;
    if (line.ends_with("\r")) line.pop_back();
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
      size_t comma = line.find(',', start);
      fields.push_back(line.substr(start, comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    records.push_back(fields);
  }
  return records;
}

// What follows "label: " on its line of `out`.
std::string LineValue(const std::string& out, const std::string& label) {
  const std::string text = "\n" + out;
  size_t at = text.find("\n" + label + ": ");
  if (at == std::string::npos) return "";
  at += label.size() + 3;
  return text.substr(at, text.find('\n', at) - at);
}

class TotalsTest : public EngineTest {
 protected:
  std::vector<std::string> Key() {
    return {"--db", db_.db(), "--concept", "PRIM", "--period", "24", "--class", "01"};
  }
  CommandResult Run(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"run"};
    for (const std::string& a : Key()) args.push_back(a);
    for (std::string a : {std::string("--destination"), std::string("Archivo"),
                          std::string("--output"), db_.File("p")}) {
      args.push_back(a);
    }
    args.insert(args.end(), extra.begin(), extra.end());
    return RunTavlo(args);
  }
  CommandResult Totals(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"totals"};
    for (const std::string& a : Key()) args.push_back(a);
    args.insert(args.end(), extra.begin(), extra.end());
    return RunTavlo(args);
  }
  // The exact sums of NVN's VALOR per `column`, in cents rounded once.
  std::map<std::string, long long> ExactCentres(const std::string& column) {
    std::unique_ptr<Engine> e = db_.Open();
    std::unique_ptr<ResultSet> rows;
    EXPECT_TRUE(e->Query("SELECT " + column + ", VALOR FROM NVN", {}, &rows).ok());
    std::map<std::string, ExactSum> sums;
    while (rows->Next()) sums[rows->Text(0)].Add(rows->Real(1));
    std::map<std::string, long long> cents;
    for (const auto& [c, s] : sums) cents[c] = Cents(s.Fixed(2));
    return cents;
  }
};
TAVLO_ON_EVERY_ENGINE(TotalsTest);

// On this company the centres' exact sums, each rounded once, make one cent
// less than the run's total: the centre that rounding lowered most shows a
// cent more, and the figures add up.
TEST_P(TotalsTest, TheCentresAddUpToTheRunsTotalToTheCent) {
  MakeDemo(db_.db(), 60, 7);
  CommandResult run = Run();
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::string total_value = LineValue(run.out, "total value");
  const std::string total_hours = LineValue(run.out, "total hours");
  const std::string novelties = LineValue(run.out, "novelties written");

  std::map<std::string, long long> exact = ExactCentres("COD_1");
  long long once = 0;
  for (const auto& [c, cents] : exact) once += cents;
  ASSERT_EQ(once + 1, Cents(total_value)) << "the fixture no longer shows the rounding";

  for (const char* by : {"COD_1", "COD_2", "COD_3"}) {
    SCOPED_TRACE(by);
    const std::string csv = db_.File(std::string(by) + ".csv");
    CommandResult r = Totals({"--by", by, "--csv", csv});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::vector<std::string>> records = ReadCsv(csv);
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records[0], (std::vector<std::string>{by, "novelties", "value", "hours"}));
    exact = ExactCentres(by);
    ASSERT_EQ(records.size(), exact.size() + 1);
    long long value = 0, hours = 0, count = 0;
    for (size_t i = 1; i < records.size(); ++i) {
      const std::vector<std::string>& f = records[i];
      ASSERT_EQ(f.size(), 4u);
      ASSERT_TRUE(exact.contains(f[0])) << f[0];
      EXPECT_LE(std::llabs(Cents(f[2]) - exact[f[0]]), 1) << f[0];
      count += std::stoll(f[1]);
      value += Cents(f[2]);
      hours += Cents(f[3]);
      // The table says the same.
      EXPECT_NE(r.out.find(f[0] + " "), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("  " + f[2] + "  "), std::string::npos) << f[2] << " in " << r.out;
    }
    EXPECT_EQ(value, Cents(total_value));
    EXPECT_EQ(hours, Cents(total_hours));
    EXPECT_EQ(std::to_string(count), novelties);
    const std::string last = SplitLines(r.out)[SplitLines(r.out).size() - 2];
    EXPECT_TRUE(last.starts_with("total ")) << last;
    EXPECT_TRUE(last.ends_with("  " + novelties + "  " + total_value + "  " + total_hours)) << last;
    EXPECT_EQ(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1), "written: " + csv + "\n");

    // The run's summary and its JSON carry the same figures by cost centre.
    if (std::string(by) != "COD_1") continue;
    for (size_t i = 1; i < records.size(); ++i) {
      const std::vector<std::string>& f = records[i];
      EXPECT_NE(run.out.find("\n  centre " + f[0] + ": novelties " + f[1] + ", value " + f[2] +
                             ", hours " + f[3] + "\n"),
                std::string::npos)
          << run.out;
    }
    CommandResult json = Run({"--replace", "--json"});
    ASSERT_EQ(json.exit_code, 0) << json.err;
    CommandResult totals = Totals({"--json"});
    ASSERT_EQ(totals.exit_code, 0) << totals.err;
    std::string centres = json.out.substr(json.out.find("\"centres\": ["));
    centres = centres.substr(0, centres.find(']') + 1);
    EXPECT_NE(totals.out.find(centres), std::string::npos) << centres << "\n" << totals.out;
    EXPECT_NE(
        totals.out.find("\"total\": {\"novelties\": " + novelties + ", \"value\": " + total_value +
                        ", \"hours\": " + total_hours + "}, \"provision\": null}\n"),
        std::string::npos)
        << totals.out;
  }
}

// A payroll that books the bonus each month into the concept PROV of the
// grouping PV: three employees with a bonus, one of the run's type and class
// without a bonus, one of another payroll type (not the run's), and a row
// before the semester, which counts for none.
TEST_P(TotalsTest, ProvisionAndAdjustmentMakeTheBonusOfEveryCentre) {
  MakeDemo(db_.db(), 60, 7);
  ASSERT_EQ(Run().exit_code, 0);
  std::vector<std::string> paid;
  {
    std::unique_ptr<Engine> e = db_.Open();
    paid = QueryRows(*e, "SELECT EMPLEADO FROM NVN ORDER BY EMPLEADO");
  }
  const std::string none = Count(
      "SELECT MIN(EMPLEADO) FROM EMP WHERE TIPO_NOM = 'QUIN' AND CLASE_NOM = '01' AND EMPLEADO "
      "NOT IN (SELECT EMPLEADO FROM NVN)");
  const std::string other = Count("SELECT MIN(EMPLEADO) FROM EMP WHERE TIPO_NOM = 'MENS'");
  ASSERT_GE(paid.size(), 3u);
  ASSERT_FALSE(none.empty());
  ASSERT_FALSE(other.empty());
  std::string sql =
      "INSERT INTO AGR (AGRUPACION, CONCEPTO) VALUES ('PV', 'PROV');"
      "INSERT INTO CVR (CONCEPTO, VARIABLE, EMPLEADO, VALOR) VALUES ('PRIM', 'Agrup_Cpt_PV', '', "
      "'PV');";
  auto acu = [&](const std::string& employee, const char* date, const char* value) {
    sql += "INSERT INTO ACU (EMPLEADO, CONCEPTO, FECHA, VALOR, HORAS) VALUES ('" + employee +
           "', 'PROV', '" + date + "', " + value + ", 0);";
  };
  for (const char* month : {"07", "08", "09", "10", "11", "12"}) {
    acu(paid[0], (std::string("2026-") + month + "-28").c_str(), "99966.67");
  }
  acu(paid[1], "2026-07-31", "100000.25");
  acu(paid[1], "2026-12-31", "0.1");
  acu(paid[2], "2026-07-01", "250000");
  acu(paid[2], "2026-06-30", "777777");  // the first semester's
  acu(none, "2026-09-30", "45000");
  acu(other, "2026-09-30", "123456");
  Change(sql);

  const std::string csv = db_.File("ledger.csv");
  CommandResult r = Totals({"--csv", csv});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("\nprovision: grouping PV, booked from 2026-07-01 to 2026-12-31\n"),
            std::string::npos)
      << r.out;
  std::vector<std::vector<std::string>> records = ReadCsv(csv);
  ASSERT_GE(records.size(), 2u);
  EXPECT_EQ(records[0], (std::vector<std::string>{"COD_1", "novelties", "value", "hours",
                                                  "provision", "adjustment"}));
  // The provision each centre should show: its employees' rows of the semester.
  std::map<std::string, long long> expected;
  auto centre = [&](const std::string& employee) {
    std::string c = Count("SELECT COD_1 FROM NVN WHERE EMPLEADO = '" + employee + "'");
    return c.empty() ? Count("SELECT CCOSTO FROM EMP WHERE EMPLEADO = '" + employee + "'") : c;
  };
  expected[centre(paid[0])] += 59980002;
  expected[centre(paid[1])] += 10000035;
  expected[centre(paid[2])] += 25000000;
  expected[centre(none)] += 4500000;
  long long provision = 0;
  for (size_t i = 1; i < records.size(); ++i) {
    const std::vector<std::string>& f = records[i];
    ASSERT_EQ(f.size(), 6u);
    EXPECT_EQ(Cents(f[4]) + Cents(f[5]), Cents(f[2])) << f[0];
    provision += Cents(f[4]);
  }
  for (const auto& [c, cents] : expected) {
    bool found = false;
    for (const auto& f : records) {
      if (f[0] != c) continue;
      found = true;
      EXPECT_NEAR(Cents(f[4]), cents, 1) << c;
    }
    EXPECT_TRUE(found) << c;
  }
  EXPECT_EQ(provision, 59980002 + 10000035 + 25000000 + 4500000);

  // Each employee beside the bonus; the one without a bonus named, the one
  // of another payroll not.
  CommandResult json = Totals({"--json"});
  ASSERT_EQ(json.exit_code, 0) << json.err;
  EXPECT_NE(json.out.find("\"without_bonus\": [\"" + none + "\"]}}\n"), std::string::npos)
      << json.out;
  EXPECT_EQ(json.out.find("\"" + other + "\""), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("{\"employee\": \"" + none + "\", \"centre\": \"" + centre(none) +
                          "\", \"bonus\": 0.00, \"provision\": 45000.00, \"adjustment\": "
                          "-45000.00}"),
            std::string::npos)
      << json.out;
  const std::string bonus = Count("SELECT VALOR FROM NVN WHERE EMPLEADO = '" + paid[2] + "'");
  char line[200];
  std::snprintf(line, sizeof line, "\n%s +%s +%.2f +250000\\.00 +%.2f\n", paid[2].c_str(),
                centre(paid[2]).c_str(), std::stod(bonus), std::stod(bonus) - 250000);
  EXPECT_TRUE(std::regex_search(r.out, std::regex(line))) << line << " in " << r.out;
  EXPECT_TRUE(std::regex_search(r.out, std::regex("\n" + none + " +" + centre(none) +
                                                  " +0\\.00 +45000\\.00 +-45000\\.00  no bonus\n")))
      << r.out;
  EXPECT_NE(r.out.find("\nemployees with a provision and no bonus: 1\n"), std::string::npos);

  // --provision-grouping names another grouping; one that lists no concept
  // is refused, as a semester without its dates.
  Change("INSERT INTO AGR (AGRUPACION, CONCEPTO) VALUES ('PV2', 'SBAS');");
  CommandResult other_grouping = Totals({"--provision-grouping", "PV2", "--json"});
  ASSERT_EQ(other_grouping.exit_code, 0) << other_grouping.err;
  EXPECT_NE(other_grouping.out.find("\"grouping\": \"PV2\""), std::string::npos);
  CommandResult empty = Totals({"--provision-grouping", "NONE"});
  EXPECT_EQ(empty.exit_code, 2);
  EXPECT_EQ(empty.err, "tavlo: the provision grouping NONE lists no concept in AGR\n");
  Change("UPDATE CVR SET VALOR = '' WHERE VARIABLE = 'F_FinalSem';");
  CommandResult undated = Totals();
  EXPECT_EQ(undated.exit_code, 2);
  EXPECT_EQ(undated.err,
            "tavlo: the provision is booked from F_IniSem to F_FinalSem, but F_FinalSem of "
            "concept PRIM is '', no date\n");
}

TEST_P(TotalsTest, ARunNotRecordedIsSaidSo) {
  MakeDemo(db_.db(), 30, 3);
  CommandResult r = Totals({"--run-number", "7"});
  EXPECT_EQ(r.exit_code, 6);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "tavlo: the run is not recorded: NVN holds no novelty of concept PRIM, period 24 "
            "(2026-12, period 2), type QUIN, class 01, run number 7\n");
  r = RunTavloWith({"LANG=es_CO.UTF-8"}, {"totals", "--db", db_.db(), "--concept", "PRIM",
                                          "--period", "24", "--class", "01", "--by", "COD_9"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err,
            "tavlo: --by debe ser COD_1, COD_2 o COD_3, no COD_9\n"
            "Pruebe 'tavlo help' para ver el uso.\n");
  r = Totals({"--period", "99"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, "tavlo: unknown period 99; CPR holds periods 12, 24\n");
}

}  // namespace
}  // namespace tavlo::testing
