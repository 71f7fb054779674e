// `tavlo compare` on each engine: a run against itself is all unchanged; run
// 2, replaced after one salary changed, against run 1 shows exactly that
// employee with the difference the novelties make, as the --replace report
// does; --over keeps the changes above an amount or a percent; the CSV reads
// back; a run not recorded is said so.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "tests/e2e.h"

namespace tavlo::testing {
namespace {

// Amounts are compared as text with two decimals, the form the command prints, so two values less
// than a cent apart can count as equal here.
std::string Money(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// Run and Compare both build on Key(), so the two commands name the same concept, period and
// class, and a test passes just the options that differ. Without --run-number both work on run
// number 1.
class CompareTest : public EngineTest {
 protected:
  std::vector<std::string> Key() {
    return {"--db", db_.db(), "--concept", "PRIM", "--period", "24", "--class", "01"};
  }
  // The report goes to the same path "p" on each call. The extra options come last, after the
  // fixed ones.
  CommandResult Run(std::vector<std::string> extra) {
    std::vector<std::string> args = {"run"};
    for (const std::string& a : Key()) args.push_back(a);
    args.push_back("--destination");
    args.push_back("Archivo");
    args.push_back("--output");
    args.push_back(db_.File("p"));
    args.insert(args.end(), extra.begin(), extra.end());
    return RunTavlo(args);
  }
  // With no --with- option the second side is the key's own run, which is how a run gets compared
  // against itself.
  CommandResult Compare(std::vector<std::string> extra) {
    std::vector<std::string> args = {"compare"};
    for (const std::string& a : Key()) args.push_back(a);
    args.insert(args.end(), extra.begin(), extra.end());
    return RunTavlo(args);
  }
  // Reads one row, so it gives the employee's value only where the run holds a single novelty of
  // that employee. The callers pass the text to std::stod, which throws if it is empty.
  std::string Value(const std::string& employee, const std::string& run) {
    return Count("SELECT VALOR FROM NVN WHERE EMPLEADO = '" + employee + "' AND ENVIO = '" + run +
                 "'");
  }
};
TAVLO_ON_EVERY_ENGINE(CompareTest);

TEST_P(CompareTest, ARunAgainstItselfIsAllUnchanged) {
  // The 36 employees and 44744.00 hours expected below follow from this size and seed; changing
  // either changes them.
  MakeDemo(db_.db(), 60, 7);
  CommandResult run = Run({});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::string csv = db_.File("same.csv");
  CommandResult r = Compare({"--csv", csv});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string label =
      "concept PRIM, period 24 (2026-12, period 2), type QUIN, class 01, run number 1";
  // "total value: " is 13 characters long, and the 11 taken after it fit an amount of eight
  // digits, a point and two decimals. A demo with a larger or smaller total would need another
  // length.
  const std::string value = run.out.substr(run.out.find("total value: ") + 13, 11);
  EXPECT_EQ(r.out, "old: " + label + "\nnew: " + label +
                       "\nemployees 36 -> 36: 0 added, 0 removed, 0 changed, 36 unchanged; 0 "
                       "shown\ntotal value " +
                       value + " -> " + value + " (+0.00)\ntotal hours 44744.00 -> 44744.00 " +
                       "(+0.00)\nwritten: " + csv + "\n");
  // Unchanged employees are counted but not listed, so the CSV is its header alone. Its lines end
  // in CR LF.
  EXPECT_EQ(ReadFile(csv),
            "employee,change,old_value,new_value,difference,percent,old_hours,new_hours,"
            "hours_difference\r\n");
  CommandResult json = Compare({"--json"});
  ASSERT_EQ(json.exit_code, 0) << json.err;
  EXPECT_NE(json.out.find("\"employees\": [], \"added\": 0, \"removed\": 0, \"changed\": 0, "
                          "\"unchanged\": 36, \"shown\": 0"),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("\"value_difference\": 0.00, \"hours_difference\": 0.00}\n"),
            std::string::npos);
}

TEST_P(CompareTest, AReplacedRunAgainstTheFirstShowsTheOneSalaryChanged) {
  MakeDemo(db_.db(), 60, 7);
  ASSERT_EQ(Run({}).exit_code, 0);
  // Both runs are recorded from the same salaries. Run 1 stays as it is, and run 2 is computed
  // again after the raise, so the raise is all that can tell them apart.
  ASSERT_EQ(Run({"--run-number", "2"}).exit_code, 0);
  // E000002 is paid by the salary: a raise of 100000 from the last salary on.
  Change(
      "UPDATE HSL SET SALARIO = SALARIO + 100000 WHERE EMPLEADO = 'E000002' AND F_AUMENTO = "
      "(SELECT MAX(F_AUMENTO) FROM HSL WHERE EMPLEADO = 'E000002')");
  CommandResult replaced = Run({"--run-number", "2", "--replace"});
  ASSERT_EQ(replaced.exit_code, 0) << replaced.err;
  const double old_value = std::stod(Value("E000002", "1"));
  const double new_value = std::stod(Value("E000002", "2"));
  // Guards the rest of the test: if the raise did not reach the novelty, there would be no change
  // to look for.
  ASSERT_NE(Money(old_value), Money(new_value));
  // Read from run 1 and expected on both sides, because a raise changes the value and not the
  // hours.
  const std::string hours =
      Money(std::stod(Count("SELECT HORAS FROM NVN WHERE EMPLEADO = 'E000002' AND ENVIO = '1'")));
  // The plus sign is put in by hand, so the new value must be the greater one. The CSV has no
  // sign, hence the substr(1) further down.
  const std::string difference = "+" + Money(new_value - old_value);
  char percent[32];
  // The percent is of the old value: 1250000 raised by 100000 would give +8.00.
  std::snprintf(percent, sizeof percent, "%+.2f", (new_value - old_value) * 100 / old_value);

  const std::string csv = db_.File("changes.csv");
  CommandResult r = Compare({"--with-run-number", "2", "--csv", csv});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> lines = SplitLines(r.out);
  // Two run labels, the column heads, one employee, the counts, two totals and the "written" line
  // make 8. It is an ASSERT because the lines are indexed next.
  ASSERT_EQ(lines.size(), 8u) << r.out;
  EXPECT_EQ(lines[1],
            "new: concept PRIM, period 24 (2026-12, period 2), type QUIN, class 01, run number 2");
  EXPECT_EQ(lines[2],
            "employee  change    old value   new value  difference  percent  old hours  new hours");
  // The difference is right-aligned under its 10-character head, so it may not be longer than
  // that: "+100000.00" fills it with no padding. The other gaps are literal and hold for amounts
  // of this width.
  EXPECT_EQ(lines[3], "E000002   changed  " + Money(old_value) + "  " + Money(new_value) + "  " +
                          std::string(10 - difference.size(), ' ') + difference + "   " + percent +
                          "%    " + hours + "    " + hours)
      << r.out;
  EXPECT_EQ(lines[4], "employees 36 -> 36: 0 added, 0 removed, 1 changed, 35 unchanged; 1 shown");
  // The --replace report tells the same change.
  EXPECT_NE(replaced.out.find("  changed E000002: value " + Money(old_value) + " -> " +
                              Money(new_value) + ", hours " + hours + " -> " + hours +
                              "\n  35 "
                              "unchanged\n"),
            std::string::npos)
      << replaced.out;
  EXPECT_EQ(ReadFile(csv),
            "employee,change,old_value,new_value,difference,percent,old_hours,new_hours,"
            "hours_difference\r\nE000002,changed," +
                Money(old_value) + "," + Money(new_value) + "," + difference.substr(1) + "," +
                std::string(percent + 1) + "," + hours + "," + hours + ",0.00\r\n");

  // --over: the change is some 8 %, 100000 pesos.
  struct Case {
    const char* over;
    bool shown;
  } cases[] = {{"5%", true}, {"9%", false}, {"99999.99", true}, {"100000", false}, {"0", true}};
  // The limit is strict: a difference of 100000 is shown over 99999.99 but not over 100000. 5% and
  // 9% lie on either side of the real percent, and 0 lets the change through.
  for (const Case& c : cases) {
    CommandResult over = Compare({"--with-run-number", "2", "--over", c.over, "--json"});
    ASSERT_EQ(over.exit_code, 0) << over.err;
    EXPECT_EQ(over.out.find("\"employee\": \"E000002\"") != std::string::npos, c.shown) << c.over;
    EXPECT_NE(over.out.find(std::string("\"shown\": ") + (c.shown ? "1" : "0")), std::string::npos)
        << c.over;
  }
  // The bad amount is refused as a usage error, with exit code 2 and the hint to the help.
  CommandResult bad = Compare({"--over", "ten"});
  EXPECT_EQ(bad.exit_code, 2);
  EXPECT_EQ(bad.err,
            "tavlo: --over must be an amount (1000) or a percent (10%), not ten\n"
            "Try 'tavlo help' for the usage.\n");
}

// One employee added and one removed: each changes by all its value.
TEST_P(CompareTest, AddedAndRemovedEmployees) {
  MakeDemo(db_.db(), 60, 7);
  ASSERT_EQ(Run({}).exit_code, 0);
  // The run takes employees whose state is blank, so state R leaves E000002 out of run 2 while run
  // 1 still has it.
  Change("UPDATE EMP SET ESTADO = 'R' WHERE EMPLEADO = 'E000002'");
  ASSERT_EQ(Run({"--run-number", "2"}).exit_code, 0);
  // Renaming the row makes two differences: Z999 is new in run 2, and E000001 is now missing from
  // it. Hence 2 removed, 1 added and 36 - 2 = 34 unchanged.
  Change("UPDATE NVN SET EMPLEADO = 'Z999' WHERE EMPLEADO = 'E000001' AND ENVIO = '2'");
  const std::string old_value = Money(std::stod(Value("E000002", "1")));
  const std::string moved = Money(std::stod(Value("Z999", "2")));
  CommandResult r = Compare({"--with-run-number", "2", "--json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The third text is wrapped in std::string so that the braced list has one element type. An
  // added employee has a null percent, as there is no old value to divide by.
  for (const std::string& want :
       {"{\"employee\": \"E000002\", \"change\": \"removed\", \"old_value\": " + old_value +
            ", \"new_value\": null, \"difference\": -" + old_value + ", \"percent\": -100.00, ",
        "{\"employee\": \"Z999\", \"change\": \"added\", \"old_value\": null, \"new_value\": " +
            moved + ", \"difference\": " + moved + ", \"percent\": null, ",
        std::string("\"added\": 1, \"removed\": 2, \"changed\": 0, \"unchanged\": 34, \"shown\": "
                    "3")}) {
    EXPECT_NE(r.out.find(want), std::string::npos) << want << " in " << r.out;
  }
}

// Employees added, removed and changed among unchanged ones, in code order
// as bytes order them ("0" first, "e1" after every upper-case code), an
// employee of two novelties summed: the --replace report and `tavlo compare`
// both walk the two runs side by side and say each in that order.
TEST_P(CompareTest, InterleavedChangesComeInCodeOrder) {
  MakeDemo(db_.db(), 60, 7);
  ASSERT_EQ(Run({}).exit_code, 0);
  ASSERT_EQ(Run({"--run-number", "2"}).exit_code, 0);
  std::vector<std::string> codes;
  {
    std::unique_ptr<Engine> db = db_.Open();
    ASSERT_NE(db, nullptr);
    codes = QueryRows(*db, "SELECT EMPLEADO FROM NVN WHERE ENVIO = '1' ORDER BY EMPLEADO");
  }
  // Covers the indexes used below, the highest being 8.
  ASSERT_GT(codes.size(), 12u);
  // The positions leave unchanged employees between the chosen ones, so the walk has to get back
  // in step after each difference.
  const std::string added = codes[3], changed = codes[5], split = codes[8];
  const std::string removed[] = {"0", added + "A", "e1"};
  // Run 1 made unlike run 2: one employee's novelty gone, one's value up by
  // 1000, one's in two rows of the same sum, three more employees.
  std::unique_ptr<Engine> db = db_.Open();
  ASSERT_NE(db, nullptr);
  // Adds a row to run 1 by copying that of codes[0] with its code, value, hours and sequence
  // replaced. The shifted SECUENCIA keeps the copy's number apart from the original's. The INSERT
  // names no columns, so it relies on Columns() giving them in table order.
  auto copy = [&](const std::string& code, const std::string& value, const std::string& hours,
                  int n) {
    std::string columns;
    for (const std::string& c : db->Columns("NVN")) {
      std::string v = c == "EMPLEADO"    ? "'" + code + "'"
                      : c == "VALOR"     ? value
                      : c == "HORAS"     ? hours
                      : c == "SECUENCIA" ? "SECUENCIA + " + std::to_string(100000 + n)
                                         : c;
      columns += (columns.empty() ? "" : ", ") + v;
    }
    Exec(*db, "INSERT INTO NVN SELECT " + columns + " FROM NVN WHERE ENVIO = '1' AND EMPLEADO = '" +
                  codes[0] + "'");
  };
  Exec(*db, "DELETE FROM NVN WHERE ENVIO = '1' AND EMPLEADO = '" + added + "'");
  Exec(*db,
       "UPDATE NVN SET VALOR = VALOR + 1000 WHERE ENVIO = '1' AND EMPLEADO = '" + changed + "'");
  // The 100 taken off here comes back as a second row with 0 hours. The sums stay equal, so this
  // employee must count as unchanged.
  Exec(*db, "UPDATE NVN SET VALOR = VALOR - 100 WHERE ENVIO = '1' AND EMPLEADO = '" + split + "'");
  copy(split, "100", "0", 0);
  for (int i = 0; i < 3; ++i) copy(removed[i], std::to_string(1000 + i) + ".5", "8", i + 1);
  // Closes the test's own connection before the commands and amount() open theirs.
  db.reset();
  auto amount = [&](const std::string& code, const std::string& run, const char* column) {
    return Money(std::stod(Count(std::string("SELECT ") + column + " FROM NVN WHERE ENVIO = '" +
                                 run + "' AND EMPLEADO = '" + code + "'")));
  };
  // These must be read before the --replace below, which overwrites the altered rows of run 1.
  const std::string old_changed = amount(changed, "1", "VALOR");
  const std::string new_changed = amount(changed, "2", "VALOR");
  const std::string changed_hours = amount(changed, "2", "HORAS");
  const std::string added_value = amount(added, "2", "VALOR");
  const std::string added_hours = amount(added, "2", "HORAS");

  CommandResult compared = Compare({"--with-run-number", "2", "--json"});
  ASSERT_EQ(compared.exit_code, 0) << compared.err;
  std::vector<std::string> order;
  // Cuts each entry just before its old value, leaving the code and the kind of change, so the
  // comparison is about order alone.
  for (size_t at = compared.out.find("{\"employee\": "); at != std::string::npos;
       at = compared.out.find("{\"employee\": ", at + 1)) {
    size_t end = compared.out.find(", \"old_value\"", at);
    order.push_back(compared.out.substr(at, end - at));
  }
  auto entry = [](const std::string& code, const char* change) {
    return "{\"employee\": \"" + code + "\", \"change\": \"" + change + "\"";
  };
  EXPECT_EQ(order, (std::vector<std::string>{entry("0", "removed"), entry(added, "added"),
                                             entry(added + "A", "removed"),
                                             entry(changed, "changed"), entry("e1", "removed")}))
      << compared.out;
  const std::string n = std::to_string(codes.size());
  // One employee deleted and three inserted: 36 would become 38. The second row of the split
  // employee does not add to it, so the figure goes by employee and not by row.
  const std::string old_n = std::to_string(codes.size() + 2);
  EXPECT_NE(compared.out.find("\"added\": 1, \"removed\": 3, \"changed\": 1, \"unchanged\": " +
                              std::to_string(codes.size() - 2) + ", \"shown\": 5"),
            std::string::npos)
      << compared.out;

  // Run 1 again, replaced: the same changes against what it replaced.
  CommandResult replaced = Run({"--replace"});
  ASSERT_EQ(replaced.exit_code, 0) << replaced.err;
  const size_t report = replaced.out.find("changes against the replaced novelties:\n");
  ASSERT_NE(report, std::string::npos) << replaced.out;
  // Unlike compare's single list, this report groups the added, then the removed, then the
  // changed, each group in code order. That puts the changed employee after e1 here.
  const std::string want =
      "changes against the replaced novelties:\n"
      "  added " +
      added + ": value " + added_value + ", hours " + added_hours +
      "\n"
      "  removed 0: value 1000.50, hours 8.00\n"
      "  removed " +
      added +
      "A: value 1001.50, hours 8.00\n"
      "  removed e1: value 1002.50, hours 8.00\n"
      "  changed " +
      changed + ": value " + old_changed + " -> " + new_changed + ", hours " + changed_hours +
      " -> " + changed_hours +
      "\n"
      "  " +
      std::to_string(codes.size() - 2) +
      " unchanged\n"
      "  novelties " +
      old_n + " -> " + n + "\n";
  EXPECT_EQ(replaced.out.substr(report, want.size()), want) << replaced.out;
}

TEST_P(CompareTest, ARunNotRecordedIsSaidSo) {
  MakeDemo(db_.db(), 30, 3);
  ASSERT_EQ(Run({}).exit_code, 0);
  // The key's run exists and the other side does not; the message names the missing one, and
  // nothing goes to standard output.
  CommandResult r = Compare({"--with-period", "12", "--with-class", "01"});
  EXPECT_EQ(r.exit_code, 6);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "tavlo: the run is not recorded: NVN holds no novelty of concept PRIM, period 12 "
            "(2026-12, period 1), type MENS, class 01, run number 1\n");
  // Here the key's own run is the missing one, and LANG selects the Spanish message.
  r = RunTavloWith({"LANG=es_CO.UTF-8"}, {"compare", "--db", db_.db(), "--concept", "PRIM",
                                          "--period", "24", "--class", "01", "--run-number", "3"});
  EXPECT_EQ(r.exit_code, 6);
  EXPECT_EQ(r.err,
            "tavlo: la liquidación no está registrada: NVN no tiene ninguna novedad de concepto "
            "PRIM, periodo 24 (2026-12, periodo 2), tipo QUIN, clase 01, envío 3\n");
}

}  // namespace
}  // namespace tavlo::testing
