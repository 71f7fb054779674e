// `tavlo explain`: the explanation is the run's own computation. On the demo
// company every employee of the run is explained in one process and checked
// against a real traced run: the value against the novelty written (or the
// reason against the report's line), each sum against the trace, and the
// rows listed against each sum, added in their order. The worked example's
// texts are checked word for word in English and in Spanish.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e.h"

namespace tavlo::testing {
namespace {

// A JSON value, as much of JSON as the explanation writes.
struct Json {
  // Tells which of the members below holds the value. The default is kNull, so a value never
  // filled reads as null.
  enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
  bool b = false;
  double number = 0;
  std::string text;
  std::vector<Json> items;
  std::map<std::string, Json> fields;

  // A missing key gives a shared null value instead of adding an entry, so lookups can be chained,
  // as in x["novelty"]["value"]. A missing number then reads as 0 and a missing flag as false, so
  // check `kind` where absence matters.
  const Json& operator[](const std::string& key) const {
    static const Json kNone;
    auto it = fields.find(key);
    return it == fields.end() ? kNone : it->second;
  }
};

// A recursive-descent reader: Value() looks at the first character and calls itself for the
// members of objects and the items of arrays, all of them moving the one position i_. A reader is
// good for one Read(), since the position is not set back. The text is held by reference and must
// outlive the reader.
class JsonReader {
 public:
  explicit JsonReader(const std::string& s) : s_(s) {}
  // The text must be exactly one value: anything but blanks and line breaks after it makes the
  // read fail.
  bool Read(Json* out) {
    if (!Value(out)) return false;
    Space();
    return i_ == s_.size();
  }

 private:
  // Skips blanks and line breaks only; a tab or a carriage return would make the read fail.
  void Space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n')) ++i_;
  }
  // Starts on the opening quote and appends to `out`, which should come in empty. An escape loses
  // its backslash and keeps the next character as it is: \" gives a quote, but \n gives the letter
  // n.
  bool String(std::string* out) {
    if (s_[i_] != '"') return false;
    for (++i_; i_ < s_.size() && s_[i_] != '"'; ++i_) {
      if (s_[i_] == '\\') ++i_;
      *out += s_[i_];
    }
    // False when the text ended before the closing quote; otherwise steps past that quote.
    return i_++ < s_.size();
  }
  // Fills `out` in place and expects it fresh, because strings and arrays are appended to. On
  // false, `out` may be partly filled and the position is of no further use.
  bool Value(Json* out) {
    Space();
    if (i_ >= s_.size()) return false;
    char c = s_[i_];
    if (c == '{') {
      out->kind = Json::kObject;
      ++i_;
      Space();
      // The empty object is handled apart because the loop below insists on a key. At the end of
      // the text s_[i_] is '\0', which matches none of the expected characters, so a text cut
      // short ends in a false return.
      if (s_[i_] == '}') return ++i_, true;
      while (true) {
        Space();
        std::string key;
        if (!String(&key)) return false;
        Space();
        if (s_[i_++] != ':') return false;
        if (!Value(&out->fields[key])) return false;
        Space();
        if (s_[i_] == '}') return ++i_, true;
        // After a comma the loop wants another key, so a comma before the closing brace is
        // refused.
        if (s_[i_++] != ',') return false;
      }
    }
    if (c == '[') {
      out->kind = Json::kArray;
      ++i_;
      Space();
      if (s_[i_] == ']') return ++i_, true;
      while (true) {
        // The item is added first and then read in place. The reference stays valid because deeper
        // reads grow the item's own lists, not this one.
        out->items.emplace_back();
        if (!Value(&out->items.back())) return false;
        Space();
        if (s_[i_] == ']') return ++i_, true;
        if (s_[i_++] != ',') return false;
      }
    }
    if (c == '"') {
      out->kind = Json::kString;
      return String(&out->text);
    }
    for (const char* word : {"null", "true", "false"}) {
      // Compares just the length of the word. With "nullx" the x is left over, and the caller
      // fails on it.
      if (s_.compare(i_, std::string(word).size(), word) == 0) {
        out->kind = word[0] == 'n' ? Json::kNull : Json::kBool;
        out->b = word[0] == 't';
        i_ += std::string(word).size();
        return true;
      }
    }
    char* end = nullptr;
    out->kind = Json::kNumber;
    // Whatever is no other kind of value ends up here, and strtod moving nowhere is what rejects
    // it. The trace's figures are read with strtod too, so equal texts give equal doubles and the
    // test can compare them exactly.
    out->number = std::strtod(s_.c_str() + i_, &end);
    if (end == s_.c_str() + i_) return false;
    // `end` points into the same buffer as c_str(), so the difference is the index just after the
    // number.
    i_ = static_cast<size_t>(end - s_.c_str());
    return true;
  }

  const std::string& s_;
  size_t i_ = 0;
};

// The numbers that follow each `label` in `lines`, in order.
std::vector<double> Traced(const std::vector<std::string>& lines, const std::string& label) {
  // A line that names the label twice gives two figures, so callers choose by position. The match
  // is a plain substring search, which makes the blanks in a label part of it. A label with no
  // number after it yields 0.
  std::vector<double> found;
  for (const std::string& line : lines) {
    for (size_t at = line.find(label); at != std::string::npos;
         at = line.find(label, at + label.size())) {
      found.push_back(std::strtod(line.c_str() + at + label.size(), nullptr));
    }
  }
  return found;
}

// The trace split into each employee's lines, as `tavlo trace --employee`
// tells them: from its first line (the current salary, or no salary) to the
// next employee's, its employee named by the first " EMPLEADO " of them.
std::map<std::string, std::vector<std::string>> TraceByEmployee(const std::string& trace) {
  std::map<std::string, std::vector<std::string>> by;
  std::vector<std::string> block;
  std::string who;
  // Files the block under its employee and starts anew. Lines for which no employee was named are
  // dropped, and a second block of the same employee would replace the first.
  auto flush = [&] {
    if (!who.empty()) by[who] = block;
    block.clear();
    who.clear();
  };
  for (const std::string& line : SplitLines(trace)) {
    // rfind with position 0 tests the start of the line only. The flush comes before the line is
    // stored, so the opening line belongs to the new employee.
    if (line.rfind("SALARIO DIA ACTAL", 0) == 0 || line.rfind("Empleado ", 0) == 0) flush();
    // Takes the word after the 9 characters of "Empleado ": in "Empleado E000002 ..." the next
    // blank is at 16, and 16 - 9 = 7 characters give the code.
    if (line.rfind("Empleado ", 0) == 0) who = line.substr(9, line.find(' ', 9) - 9);
    // Only the first such line names the employee; later ones in the block find `who` already set.
    if (who.empty() && line.rfind(" EMPLEADO ", 0) == 0) {
      who = line.substr(10, line.find(' ', 10) - 10);
    }
    block.push_back(line);
  }
  // The last employee has no following block to trigger the flush.
  flush();
  return by;
}

// The trace's label of each sum, by its role.
const std::map<std::string, std::string>& SumLabels() {
  // The blank that ends each label is where its figure starts. A role not in this table still has
  // its rows added up, but is not compared with the trace.
  static const std::map<std::string, std::string> kLabels = {
      {"pay", "BASE EN VALOR "},
      {"hours", "BASE EN HORAS "},
      {"absence", "AUSENCIA EN HORAS "},
      {"sample_pay", " VALOR PROYECTAR "},
      {"sample_hours", " HORAS PROYECTAR "},
      {"spell_bonus", "PrmAnt$ "},
      {"spell_pay", "W_VLR$ "},
      {"spell_hours", "W_HRS$ "},
      {"spell_absence", "W_AUS_P$ "},
  };
  return kLabels;
}

class ExplainDemoTest : public EngineTest {};

TEST_P(ExplainDemoTest, EveryEmployeeOfTheRunIsExplainedAsTheRunComputesIt) {
  // The floors at the end of the test, such as 5000 sums and 20000 rows, rest on this size and
  // seed.
  MakeDemo(db_.db(), 3000, 5);
  // MakeDemo's ASSERT returns from MakeDemo alone, so a failure there has to be checked here to
  // stop the test.
  if (HasFatalFailure()) return;
  const std::vector<std::string> key = {"--db",     db_.db(), "--concept", "PRIM",
                                        "--period", "24",     "--class",   "01"};
  std::vector<std::string> args = {"explain"};
  args.insert(args.end(), key.begin(), key.end());
  // The same choice the run makes: type, class and a blank state. The explanations are matched to
  // this list by position, so the ORDER BY matters.
  std::vector<std::string> employees = [&] {
    std::unique_ptr<Engine> e = db_.Open();
    return QueryRows(*e,
                     "SELECT EMPLEADO FROM EMP WHERE TIPO_NOM = 'QUIN' AND CLASE_NOM = '01' AND "
                     "ESTADO = ' ' ORDER BY EMPLEADO");
  }();
  ASSERT_GT(employees.size(), 1000u);
  // All the employees go to a single command, which writes one line of JSON for each.
  for (const std::string& e : employees) {
    args.push_back("--employee");
    args.push_back(e);
  }
  args.push_back("--json");
  CommandResult explained = RunTavlo(args);
  ASSERT_EQ(explained.exit_code, 0) << explained.err;
  // This has to be checked before the real run below, which fills these tables.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM NVN"), "0") << "a dry run writes nothing";
  EXPECT_EQ(Count("SELECT COUNT(*) FROM RRU"), "0");

  // The real run, traced, with its report as a text file.
  const std::string base = db_.File("prima");
  std::vector<std::string> run = {"run"};
  run.insert(run.end(), key.begin(), key.end());
  for (const char* a : {"--trace", "--destination", "Archivo", "--output"}) run.push_back(a);
  run.push_back(base);
  CommandResult ran = RunTavlo(run);
  ASSERT_EQ(ran.exit_code, 0) << ran.err;
  std::map<std::string, std::vector<std::string>> trace =
      TraceByEmployee(RunTavlo({"trace", "--db", db_.db()}).out);
  std::map<std::string, std::pair<double, double>> novelties;
  {
    std::unique_ptr<Engine> e = db_.Open();
    // The columns come joined by '|'. For a row like "E000002|1250000.5|88" the first bar is at 7,
    // and strtod reads from 8 and stops at the next bar.
    for (const std::string& row : QueryRows(*e, "SELECT EMPLEADO, VALOR, HORAS FROM NVN")) {
      size_t a = row.find('|'), b = row.find('|', a + 1);
      novelties[row.substr(0, a)] = {std::strtod(row.c_str() + a + 1, nullptr),
                                     std::strtod(row.c_str() + b + 1, nullptr)};
    }
  }
  std::map<std::string, std::string> observations;  // employee: the line's observation
  for (const std::string& line : SplitLines(ReadFile(base + ".syt"))) {
    // Splits a CSV line by hand, starting with one empty field. A quote toggles `quoted` and is
    // dropped, so a comma within quotes stays in the field: a,"b,c",d gives a / b,c / d.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (char c : line) {
      if (c == '"') {
        quoted = !quoted;
      } else if (c == ',' && !quoted) {
        fields.emplace_back();
      } else {
        fields.back() += c;
      }
    }
    // The observation is the eleventh field, so a shorter line must stop the test before it is
    // read.
    ASSERT_GT(fields.size(), 10u) << line;
    observations[fields[0]] = fields[10];
  }

  std::vector<std::string> lines = SplitLines(explained.out);
  ASSERT_EQ(lines.size(), employees.size());
  // These count what was really compared. Without the floors on them at the end, the test could
  // pass on explanations that list no sums at all.
  int sums_checked = 0, rows_checked = 0, with_spells = 0, without = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    Json x;
    ASSERT_TRUE(JsonReader(lines[i]).Read(&x)) << lines[i];
    const std::string code = x["employee"].text;
    SCOPED_TRACE(code);
    EXPECT_EQ(code, employees[i]);
    const std::string outcome = x["outcome"].text;
    auto novelty = novelties.find(code);
    if (outcome == "novelty") {
      ASSERT_NE(novelty, novelties.end());
      // The novelty has been stored in the database and read back as text, so a small tolerance is
      // allowed. The sums further down are compared exactly.
      EXPECT_NEAR(x["novelty"]["value"].number, novelty->second.first, 1e-6);
      EXPECT_NEAR(x["novelty"]["hours"].number, novelty->second.second, 1e-6);
      // Both figures come from the same explanation, so they must be equal to the last bit.
      EXPECT_EQ(x["value"]["value"].number, x["novelty"]["value"].number);
      EXPECT_EQ(observations.count(code), 1u);
    } else {
      ++without;
      EXPECT_EQ(novelty, novelties.end()) << outcome;
      EXPECT_EQ(x["novelty"].kind, Json::kNull);
      // Some employees without a novelty still get a line in the report and others get none; the
      // explanation's "line" flag must agree with the file either way. Where there is a line, the
      // reason need only be contained in its observation.
      if (x["line"].b) {
        ASSERT_EQ(observations.count(code), 1u) << outcome;
        EXPECT_NE(observations[code].find(x["observation"].text), std::string::npos)
            << outcome << ": " << observations[code];
      } else {
        EXPECT_EQ(observations.count(code), 0u) << outcome;
      }
    }
    // Each sum: its rows, added in the order listed, make it exactly; and
    // it is the trace's.
    const std::vector<std::string>& traced = trace[code];
    // A role can occur more than once for an employee, as with several spells, so the k-th sum of
    // a role is matched with the k-th figure traced for it.
    std::map<std::string, size_t> nth;
    for (const Json& s : x["sums"].items) {
      // The order counts because floating-point addition depends on it: 0.1 + 0.2 + 0.3 gives
      // 0.6000000000000001, while 0.3 + 0.2 + 0.1 gives 0.6.
      double added = 0;
      for (const Json& r : s["rows"].items) {
        // A sum of hours adds the hours of its rows; other sums add their values.
        added += s["of"].text == "hours" ? r["hours"].number : r["value"].number;
        EXPECT_EQ(r["date"].kind, Json::kString);
        ++rows_checked;
      }
      EXPECT_EQ(added, s["sum"].number) << s["role"].text;
      const std::string role = s["role"].text;
      if (role.starts_with("spell")) ++with_spells;
      auto label = SumLabels().find(role);
      if (label == SumLabels().end()) continue;
      std::vector<double> in_trace;
      // spell_bonus is excepted because its figures are taken from all the employee's lines, like
      // those of the sums outside spells.
      if (role.starts_with("spell_") && role != "spell_bonus") {
        // A spell's sums are on its one line, the first figure after each
        // label (the line names each twice).
        for (const std::string& line : traced) {
          if (line.find("W_VLR_P$ ") == std::string::npos) continue;
          // front() needs at least one figure, so a line with W_VLR_P$ must also carry the label
          // of the role looked for.
          in_trace.push_back(Traced({line}, label->second).front());
        }
      } else {
        in_trace = Traced(traced, label->second);
      }
      size_t k = nth[role]++;
      // Each explained sum must have its figure in the trace. Figures left over in the trace are
      // not noticed here.
      ASSERT_LT(k, in_trace.size()) << role;
      EXPECT_EQ(in_trace[k], s["sum"].number) << role;
      ++sums_checked;
    }
    // When the base per day is traced more than once, the last figure is the one compared.
    if (x["way"].text == "average") {
      std::vector<double> per_day = Traced(traced, "sal_pro_LIQ$ ");
      ASSERT_FALSE(per_day.empty());
      EXPECT_EQ(per_day.back(), x["base"]["per_day"].number);
    }
    // Tested whatever the outcome, so a value that was computed but led to no novelty is checked
    // against the trace as well.
    if (x["value"].kind == Json::kObject) {
      std::vector<double> value = Traced(traced, "GLO:w_Vlr_Liq ");
      ASSERT_FALSE(value.empty());  // the line names it again in its formula
      EXPECT_EQ(value.front(), x["value"]["value"].number);
    }
  }
  EXPECT_GT(sums_checked, 5000);
  EXPECT_GT(rows_checked, 20000);
  EXPECT_GT(with_spells, 0);
  EXPECT_GT(without, 50);
}

TAVLO_ON_EVERY_ENGINE(ExplainDemoTest);

// The worked example: the five employees' explanations word for word, in
// English and in Spanish; E04, retired, is not in the run, and an unknown
// code is no employee.
class ExplainExampleTest : public ::testing::Test {
 protected:
  // No init is run first, so import has to make the database itself. A failed ASSERT in SetUp
  // keeps the test body from running.
  void SetUp() override {
    std::vector<std::string> import = {"import", "--db", db_};
    for (const char* t :
         {"acu", "agr", "cpr", "cpt", "ctb", "cvr", "emp", "fac", "hsl", "tnm", "vsy"}) {
      import.push_back(std::string(TAVLO_SOURCE_DIR) + "/examples/company/" + t + ".csv");
    }
    CommandResult r = RunTavlo(import);
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }
  // `env` holds NAME=value settings for the command; an empty list adds none.
  CommandResult Explain(const std::vector<std::string>& env, const std::string& employee) {
    return RunTavloWith(env, {"explain", "--db", db_, "--concept", "PRIM", "--period", "12",
                              "--class", "01", "--employee", employee});
  }
  // Must stay declared before db_, whose initializer uses it: members are initialized in the order
  // of declaration.
  TempDir scratch_;
  std::string db_ = scratch_.File("company.db");
};

// One call of the command and all it must give back. A refused employee has exit code 2, an empty
// `out` and one line in `err`; an explained one has 0 and an empty `err`.
struct Explained {
  const char* language;  // LANG; empty: English
  const char* employee;
  int exit_code;
  const char* out;
  const char* err;
};

// The raw strings end only at )x", so parentheses and quotes can stand in the texts, and the line
// break before it is part of what is compared. Printed figures are rounded but the computation is
// not: for E03, 10,833.33 x 8 would be 86,666.64, yet 15,600,000 / 1,440 x 8 prints as 86,666.67.
// For E05, 10 to 31 December is 21 days, since the 31st counts as the 30th: 30 - 10 + 1.
const Explained kExplained[] = {
    {"", "E01", 0,
     R"x(Employee E01, Pérez Gómez Ana María
  hired 2019-02-01; contract IND (Término indefinido); union relation 2; payroll type MENS, class 01; cost centre ADM
Salary
  current salary: 3,000,000.00 a period, from 2026-01-01 (HSL)
  previous salary: 2,800,000.00 from 2025-01-01, the last before the salary change of 2026-01-01 (F_ULT_SALAR)
Period
  from 2026-07-01, the semester's start (F_IniSem); hired before it
  to 2026-12-31, the semester's end (F_FinalSem)
  days on the 360-day calendar: 180
  minimum: more than 0 days (Dias_Minimos); met
Salary base: the fixed salary (Tipo_Sal F)
  base per day: 3,000,000.00 / 30 days = 100,000.00; per month of 30 days: 3,000,000.00
  the previous salary is not used: the fixed way takes the current salary
Absences
  none summed: the fixed way takes no absences off
  0 hours at 8 hours a day take off 0 days
Value
  days paid: 180 - 0 = 180
  days paid x Dias_Pag x base per day / Dias_Sem = 180 x 15 x 100,000.00 / 180 = 1,500,000.00
Novelty: 1,500,000.00, 1,440 hours (180 days paid x 8 hours), dated 2026-12-31
)x",
     R"x()x"},
    {"", "E02", 0,
     R"x(Employee E02, Ruiz Díaz Carlos
  hired 2026-10-01; contract IND (Término indefinido); union relation 2; payroll type MENS, class 01; cost centre VEN
Salary
  current salary: 1,800,000.00 a period, from 2026-10-01 (HSL)
  previous salary: none, no salary of HSL is dated before the salary change of 2026-10-01 (F_ULT_SALAR)
Period
  from 2026-10-01, the hire date, later than the semester's start 2026-07-01 (F_IniSem)
  to 2026-12-31, the semester's end (F_FinalSem)
  days on the 360-day calendar: 90
  minimum: more than 0 days (Dias_Minimos); met
Salary base: the fixed salary (Tipo_Sal F)
  base per day: 1,800,000.00 / 30 days = 60,000.00; per month of 30 days: 1,800,000.00
  the previous salary is not used: the fixed way takes the current salary
Absences
  none summed: the fixed way takes no absences off
  0 hours at 8 hours a day take off 0 days
Value
  days paid: 90 - 0 = 90
  days paid x Dias_Pag x base per day / Dias_Sem = 90 x 15 x 60,000.00 / 180 = 450,000.00
Novelty: 450,000.00, 720 hours (90 days paid x 8 hours), dated 2026-12-31
)x",
     R"x()x"},
    {"", "E03", 0,
     R"x(Employee E03, Mora Castaño Luz Elena
  hired 2018-05-14; contract IND (Término indefinido); union relation 2; payroll type MENS, class 01; cost centre VEN
Salary
  current salary: 2,400,000.00 a period, from 2026-01-01 (HSL)
  previous salary: 2,200,000.00 from 2025-01-01, the last before the salary change of 2026-01-01 (F_ULT_SALAR)
Period
  from 2026-07-01, the semester's start (F_IniSem); hired before it
  to 2026-12-31, the semester's end (F_FinalSem)
  days on the 360-day calendar: 180
  minimum: more than 0 days (Dias_Minimos); met
Salary base: the average of the pay history (Tipo_Sal P)
  pay summed, grouping PBAS, 2026-07-01 to 2026-12-01:
    COMI  2026-09-30  600,000.00  0 hours
    COMI  2026-11-30  300,000.00  0 hours
    SBAS  2026-07-31  2,400,000.00  240 hours
    SBAS  2026-08-31  2,400,000.00  240 hours
    SBAS  2026-09-30  2,400,000.00  240 hours
    SBAS  2026-10-31  2,400,000.00  240 hours
    SBAS  2026-11-30  2,400,000.00  240 hours
    sum: 12,900,000.00
  hours summed, grouping HBAS, 2026-07-01 to 2026-12-01:
    SBAS  2026-07-31  240 hours
    SBAS  2026-08-31  240 hours
    SBAS  2026-09-30  240 hours
    SBAS  2026-10-31  240 hours
    SBAS  2026-11-30  240 hours
    sum: 1,200 hours
  projection: 30 days from 2026-12-01 to 2026-12-30 (F_InicialPr to F_FinalPr); its sample: the 3 periods before it, 2026-09-02 to 2026-12-01
  sample's pay, grouping PPRY, 2026-09-02 to 2026-12-01:
    COMI  2026-09-30  600,000.00  0 hours
    COMI  2026-11-30  300,000.00  0 hours
    SBAS  2026-09-30  2,400,000.00  240 hours
    SBAS  2026-10-31  2,400,000.00  240 hours
    SBAS  2026-11-30  2,400,000.00  240 hours
    sum: 8,100,000.00
  sample's hours, grouping HBAS, 2026-09-02 to 2026-12-01:
    SBAS  2026-09-30  240 hours
    SBAS  2026-10-31  240 hours
    SBAS  2026-11-30  240 hours
    sum: 720 hours
  projected pay: 8,100,000.00 / 720 hours x 8 hours a day x 30 days = 2,700,000.00
  total pay: 12,900,000.00 + 2,700,000.00 = 15,600,000.00
  total hours: 1,200 + 30 days x 8 hours x factor 1 = 1,440
  base per hour: 15,600,000.00 / 1,440 = 10,833.33
  base per day: 10,833.33 x 8 hours = 86,666.67; per month of 30 days: 2,600,000.00
  the previous salary is not used: only the fallback after a recent change blends it
Absences
  absence hours, grouping AUSE, 2026-07-01 to 2026-12-01:
    AUSN  2026-10-31  16 hours
    sum: 16 hours
  16 hours at 8 hours a day take off 2 days
Value
  days paid: 180 - 2 = 178
  days paid x Dias_Pag x base per day / Dias_Sem = 178 x 15 x 86,666.67 / 180 = 1,285,555.56
Novelty: 1,285,555.56, 1,424 hours (178 days paid x 8 hours), dated 2026-12-31
)x",
     R"x()x"},
    {"", "E04", 2, R"x()x",
     R"x(tavlo: employee E04 is not in the run: the run takes the active employees (state one blank) of type MENS, class 01; E04 is of type MENS, class 01, state 'R'
)x"},
    {"", "E05", 0,
     R"x(Employee E05, Vargas Ríos Paula
  hired 2026-12-10; contract FIJ (Término fijo); union relation 2; payroll type MENS, class 01; cost centre BOD
Salary
  current salary: 1,500,000.00 a period, from 2026-12-10 (HSL)
  previous salary: none, no salary of HSL is dated before the salary change of 2026-12-10 (F_ULT_SALAR)
Period
  from 2026-12-10, the hire date, later than the semester's start 2026-07-01 (F_IniSem)
  to 2026-12-31, the semester's end (F_FinalSem)
  days on the 360-day calendar: 21
  minimum: does not apply, contract FIJ is of fixed term (CTB.FIJO S)
Salary base: the fixed salary (Tipo_Sal F)
  base per day: 1,500,000.00 / 30 days = 50,000.00; per month of 30 days: 1,500,000.00
  the previous salary is not used: the fixed way takes the current salary
Absences
  none summed: the fixed way takes no absences off
  0 hours at 8 hours a day take off 0 days
Value
  days paid: 21 - 0 = 21
  days paid x Dias_Pag x base per day / Dias_Sem = 21 x 15 x 50,000.00 / 180 = 87,500.00
Novelty: 87,500.00, 168 hours (21 days paid x 8 hours), dated 2026-12-31
)x",
     R"x()x"},
    {"", "E99", 2, R"x()x",
     R"x(tavlo: unknown employee E99: EMP has no such code
)x"},
    {"es_CO.UTF-8", "E01", 0,
     R"x(Empleado E01, Pérez Gómez Ana María
  ingreso 01/02/2019; contrato IND (Término indefinido); relación sindical 2; tipo de nómina MENS, clase 01; centro de costo ADM
Salario
  salario actual: 3.000.000,00 por período, desde el 01/01/2026 (HSL)
  salario anterior: 2.800.000,00 desde el 01/01/2025, el último antes del cambio de salario del 01/01/2026 (F_ULT_SALAR)
Período
  desde el 01/07/2026, el inicio del semestre (F_IniSem); ingresó antes
  hasta el 31/12/2026, el fin del semestre (F_FinalSem)
  días en el calendario de 360 días: 180
  mínimo: más de 0 días (Dias_Minimos); cumplido
Base salarial: el salario fijo (Tipo_Sal F)
  base por día: 3.000.000,00 / 30 días = 100.000,00; por mes de 30 días: 3.000.000,00
  el salario anterior no se usa: la forma fija toma el salario actual
Ausencias
  ninguna sumada: la forma fija no descuenta ausencias
  0 horas a 8 horas por día descuentan 0 días
Valor
  días pagados: 180 - 0 = 180
  días pagados x Dias_Pag x base por día / Dias_Sem = 180 x 15 x 100.000,00 / 180 = 1.500.000,00
Novedad: 1.500.000,00, 1.440 horas (180 días pagados x 8 horas), con fecha 31/12/2026
)x",
     R"x()x"},
    {"es_CO.UTF-8", "E02", 0,
     R"x(Empleado E02, Ruiz Díaz Carlos
  ingreso 01/10/2026; contrato IND (Término indefinido); relación sindical 2; tipo de nómina MENS, clase 01; centro de costo VEN
Salario
  salario actual: 1.800.000,00 por período, desde el 01/10/2026 (HSL)
  salario anterior: ninguno, ningún salario de HSL tiene fecha anterior al cambio de salario del 01/10/2026 (F_ULT_SALAR)
Período
  desde el 01/10/2026, la fecha de ingreso, posterior al inicio del semestre 01/07/2026 (F_IniSem)
  hasta el 31/12/2026, el fin del semestre (F_FinalSem)
  días en el calendario de 360 días: 90
  mínimo: más de 0 días (Dias_Minimos); cumplido
Base salarial: el salario fijo (Tipo_Sal F)
  base por día: 1.800.000,00 / 30 días = 60.000,00; por mes de 30 días: 1.800.000,00
  el salario anterior no se usa: la forma fija toma el salario actual
Ausencias
  ninguna sumada: la forma fija no descuenta ausencias
  0 horas a 8 horas por día descuentan 0 días
Valor
  días pagados: 90 - 0 = 90
  días pagados x Dias_Pag x base por día / Dias_Sem = 90 x 15 x 60.000,00 / 180 = 450.000,00
Novedad: 450.000,00, 720 horas (90 días pagados x 8 horas), con fecha 31/12/2026
)x",
     R"x()x"},
    {"es_CO.UTF-8", "E03", 0,
     R"x(Empleado E03, Mora Castaño Luz Elena
  ingreso 14/05/2018; contrato IND (Término indefinido); relación sindical 2; tipo de nómina MENS, clase 01; centro de costo VEN
Salario
  salario actual: 2.400.000,00 por período, desde el 01/01/2026 (HSL)
  salario anterior: 2.200.000,00 desde el 01/01/2025, el último antes del cambio de salario del 01/01/2026 (F_ULT_SALAR)
Período
  desde el 01/07/2026, el inicio del semestre (F_IniSem); ingresó antes
  hasta el 31/12/2026, el fin del semestre (F_FinalSem)
  días en el calendario de 360 días: 180
  mínimo: más de 0 días (Dias_Minimos); cumplido
Base salarial: el promedio de la historia de pagos (Tipo_Sal P)
  pagos sumados, agrupación PBAS, del 01/07/2026 al 01/12/2026:
    COMI  30/09/2026  600.000,00  0 horas
    COMI  30/11/2026  300.000,00  0 horas
    SBAS  31/07/2026  2.400.000,00  240 horas
    SBAS  31/08/2026  2.400.000,00  240 horas
    SBAS  30/09/2026  2.400.000,00  240 horas
    SBAS  31/10/2026  2.400.000,00  240 horas
    SBAS  30/11/2026  2.400.000,00  240 horas
    suma: 12.900.000,00
  horas sumadas, agrupación HBAS, del 01/07/2026 al 01/12/2026:
    SBAS  31/07/2026  240 horas
    SBAS  31/08/2026  240 horas
    SBAS  30/09/2026  240 horas
    SBAS  31/10/2026  240 horas
    SBAS  30/11/2026  240 horas
    suma: 1.200 horas
  proyección: 30 días del 01/12/2026 al 30/12/2026 (F_InicialPr a F_FinalPr); su muestra: los 3 períodos anteriores, del 02/09/2026 al 01/12/2026
  pagos de la muestra, agrupación PPRY, del 02/09/2026 al 01/12/2026:
    COMI  30/09/2026  600.000,00  0 horas
    COMI  30/11/2026  300.000,00  0 horas
    SBAS  30/09/2026  2.400.000,00  240 horas
    SBAS  31/10/2026  2.400.000,00  240 horas
    SBAS  30/11/2026  2.400.000,00  240 horas
    suma: 8.100.000,00
  horas de la muestra, agrupación HBAS, del 02/09/2026 al 01/12/2026:
    SBAS  30/09/2026  240 horas
    SBAS  31/10/2026  240 horas
    SBAS  30/11/2026  240 horas
    suma: 720 horas
  pago proyectado: 8.100.000,00 / 720 horas x 8 horas por día x 30 días = 2.700.000,00
  total de pagos: 12.900.000,00 + 2.700.000,00 = 15.600.000,00
  total de horas: 1.200 + 30 días x 8 horas x factor 1 = 1.440
  base por hora: 15.600.000,00 / 1.440 = 10.833,33
  base por día: 10.833,33 x 8 horas = 86.666,67; por mes de 30 días: 2.600.000,00
  el salario anterior no se usa: solo el respaldo tras un cambio reciente lo combina
Ausencias
  horas de ausencia, agrupación AUSE, del 01/07/2026 al 01/12/2026:
    AUSN  31/10/2026  16 horas
    suma: 16 horas
  16 horas a 8 horas por día descuentan 2 días
Valor
  días pagados: 180 - 2 = 178
  días pagados x Dias_Pag x base por día / Dias_Sem = 178 x 15 x 86.666,67 / 180 = 1.285.555,56
Novedad: 1.285.555,56, 1.424 horas (178 días pagados x 8 horas), con fecha 31/12/2026
)x",
     R"x()x"},
    {"es_CO.UTF-8", "E04", 2, R"x()x",
     R"x(tavlo: el empleado E04 no está en la ejecución: la ejecución toma los empleados activos (estado un blanco) del tipo MENS, clase 01; E04 es del tipo MENS, clase 01, estado 'R'
)x"},
    {"es_CO.UTF-8", "E05", 0,
     R"x(Empleado E05, Vargas Ríos Paula
  ingreso 10/12/2026; contrato FIJ (Término fijo); relación sindical 2; tipo de nómina MENS, clase 01; centro de costo BOD
Salario
  salario actual: 1.500.000,00 por período, desde el 10/12/2026 (HSL)
  salario anterior: ninguno, ningún salario de HSL tiene fecha anterior al cambio de salario del 10/12/2026 (F_ULT_SALAR)
Período
  desde el 10/12/2026, la fecha de ingreso, posterior al inicio del semestre 01/07/2026 (F_IniSem)
  hasta el 31/12/2026, el fin del semestre (F_FinalSem)
  días en el calendario de 360 días: 21
  mínimo: no se aplica, el contrato FIJ es a término fijo (CTB.FIJO S)
Base salarial: el salario fijo (Tipo_Sal F)
  base por día: 1.500.000,00 / 30 días = 50.000,00; por mes de 30 días: 1.500.000,00
  el salario anterior no se usa: la forma fija toma el salario actual
Ausencias
  ninguna sumada: la forma fija no descuenta ausencias
  0 horas a 8 horas por día descuentan 0 días
Valor
  días pagados: 21 - 0 = 21
  días pagados x Dias_Pag x base por día / Dias_Sem = 21 x 15 x 50.000,00 / 180 = 87.500,00
Novedad: 87.500,00, 168 horas (21 días pagados x 8 horas), con fecha 31/12/2026
)x",
     R"x()x"},
    {"es_CO.UTF-8", "E99", 2, R"x()x",
     R"x(tavlo: empleado desconocido E99: EMP no tiene ese código
)x"},
};

TEST_F(ExplainExampleTest, TheFiveEmployeesWordForWordInBothLanguages) {
  for (const Explained& e : kExplained) {
    // Names the language and the employee in a failure, as one loop covers the whole table.
    SCOPED_TRACE(std::string(e.language) + " " + e.employee);
    std::vector<std::string> env;
    // For the English cases no LANG is passed, rather than an empty one.
    if (*e.language != '\0') env.push_back(std::string("LANG=") + e.language);
    CommandResult r = Explain(env, e.employee);
    // EXPECT and not ASSERT, so one wrong text does not hide the results of the remaining cases.
    EXPECT_EQ(r.exit_code, e.exit_code);
    EXPECT_EQ(r.out, e.out);
    EXPECT_EQ(r.err, e.err);
  }
}

}  // namespace
}  // namespace tavlo::testing
