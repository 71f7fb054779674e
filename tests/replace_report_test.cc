// A rerun with --replace says what it changed against the novelties it
// replaced: one employee added, one removed, one whose value changed, the
// others unchanged, and the old and new totals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tests/e2e.h"

namespace tavlo::testing {
namespace {

// The number is parsed and printed again with two decimals, so "1234.5" from the database becomes
// "1234.50" and can be compared with the report's text. Text that does not start with a number
// makes std::stod throw.
std::string Amount(const std::string& text) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", std::stod(text));
  return buf;
}

class ReplaceReportTest : public ::testing::Test {
 protected:
  CommandResult Run(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"run",  "--db",     db_path_,      "--concept",
                                     "PRIM", "--period", "24",          "--class",
                                     "01",   "--output", dir_.File("p")};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunTavlo(args);
  }
  // "value V, hours H" of the employee's novelty.
  std::string Of(const std::string& code) {
    // Each call opens the file anew, so it reads what the last run left there.
    std::vector<std::string> row = QueryRows(
        *OpenFile(db_path_), "SELECT VALOR, HORAS FROM NVN WHERE EMPLEADO = '" + code + "'");
    // Two rows give this text as well as none, so the helper only suits a database holding a
    // single run.
    if (row.size() != 1) return "no novelty";
    // The row joins its columns with a bar: "1500.5|40" becomes "value 1500.50, hours 40.00".
    size_t bar = row[0].find('|');
    return "value " + Amount(row[0].substr(0, bar)) + ", hours " + Amount(row[0].substr(bar + 1));
  }
  std::string Sum(const std::string& column) {
    return Amount(QueryText(*OpenFile(db_path_), "SELECT SUM(" + column + ") FROM NVN"));
  }

  TempDir dir_;
  // Initialized from dir_, which must therefore stay declared above it.
  std::string db_path_ = dir_.File("demo.db");
};

TEST_F(ReplaceReportTest, SaysWhatChangedAgainstTheReplacedNovelties) {
  MakeDemo(db_path_, 80, 3);
  ASSERT_EQ(Run().exit_code, 0);
  std::vector<std::string> paid =
      QueryRows(*OpenFile(db_path_), "SELECT EMPLEADO FROM NVN ORDER BY EMPLEADO");
  ASSERT_GT(paid.size(), 10u);
  // Three different employees; the size check above keeps these indexes in range.
  const std::string changed = paid[1], removed = paid[2], copied = paid[3];
  // Taken now, because the rerun replaces the rows they are read from.
  const std::string old_changed = Of(changed), old_removed = Of(removed);
  const std::string old_value = Sum("VALOR"), old_hours = Sum("HORAS");

  // Twice the days paid for one, one retired, one new, like another.
  std::unique_ptr<Engine> db = OpenFile(db_path_);
  Exec(*db, "INSERT INTO CVR VALUES ('PRIM', 'Dias_Pag', '" + changed + "', '30');" +
                "UPDATE EMP SET ESTADO = 'R' WHERE EMPLEADO = '" + removed + "';");
  // Gives Z999 a copy of the other employee's rows in each table. The column list is the table's
  // own with EMPLEADO swapped for the literal: columns EMPLEADO, X give "'Z999', X". The INSERT
  // names no columns, so the list must keep the table's order.
  for (const char* table : {"EMP", "HSL", "EMR", "ACU", "CVR"}) {
    std::string columns;
    for (const std::string& c : db->Columns(table)) {
      columns += (columns.empty() ? "" : ", ") + (c == "EMPLEADO" ? std::string("'Z999'") : c);
    }
    Exec(*db, std::string("INSERT INTO ") + table + " SELECT " + columns + " FROM " + table +
                  " WHERE EMPLEADO = '" + copied + "'");
  }
  // Closes the test's connection before the program opens the same file.
  db.reset();

  CommandResult r = Run({"--replace"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // One count serves for old and new, since one novelty goes and one comes.
  std::string n = std::to_string(paid.size());
  const std::string new_changed = Of(changed);
  ASSERT_NE(new_changed, old_changed);
  EXPECT_EQ(Of("Z999"), Of(copied));
  // The change as the printed totals give it.
  auto delta = [](const std::string& from, const std::string& to) {
    // Works in whole cents so that binary fractions cannot shift the last digit: 10.10 to 12.05 is
    // 1205 - 1010 = 195, printed "+1.95". The sign is printed apart because -5 / 100 is 0, which
    // would lose it in "-0.05".
    long long cents = std::llround(std::stod(to) * 100) - std::llround(std::stod(from) * 100);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%c%lld.%02lld", cents < 0 ? '-' : '+', std::llabs(cents) / 100,
                  std::llabs(cents) % 100);
    return std::string(buf);
  };
  std::string report =
      "changes against the replaced novelties:\n"
      "  added Z999: " +
      Of("Z999") +
      "\n"
      "  removed " +
      removed + ": " + old_removed +
      "\n"
      "  changed " +
      changed + ": value " + old_changed.substr(6, old_changed.find(',') - 6) + " -> " +
      new_changed.substr(6, new_changed.find(',') - 6) + ", hours " +
      old_changed.substr(old_changed.find("hours ") + 6) + " -> " +
      new_changed.substr(new_changed.find("hours ") + 6) +
      "\n"
      "  " +
      std::to_string(paid.size() - 2) +
      " unchanged\n"
      "  novelties " +
      n + " -> " + n +
      "\n"
      "  total value " +
      old_value + " -> " + Sum("VALOR") + " (" + delta(old_value, Sum("VALOR")) +
      ")\n"
      "  total hours " +
      old_hours + " -> " + Sum("HORAS") + " (" + delta(old_hours, Sum("HORAS")) + ")\n";
  // Compares through to the end of the output, so nothing may follow the report.
  EXPECT_EQ(r.out.substr(r.out.find("changes against")), report) << r.out;
  EXPECT_EQ(r.out.rfind("replaced " + n + " earlier novelties\n", 0), 0u);

  // A run that replaces nothing says nothing of changes.
  CommandResult other = Run({"--run-number", "2", "--replace"});
  // Run number 2 has no novelties yet, so --replace finds nothing to delete.
  ASSERT_EQ(other.exit_code, 0);
  EXPECT_EQ(other.out.find("changes against"), std::string::npos) << other.out;
}

}  // namespace
}  // namespace tavlo::testing
