/*
 * Merges two lists of novelties, each sorted by employee code, into one stream of changes and
 * prints it as a table, JSON or CSV. QueryNovelties supplies the order, NoveltyReader folds the
 * rows of one code into one sum, and CompareNovelties walks two such readers in step, so it never
 * needs a whole run in memory. CompareCommand keeps only the changes that Shows lets through,
 * while the counts and totals still cover every employee. Sums are kept exact and are rounded to
 * the cent before two of them are compared or subtracted, so the printed figures agree with each
 * other.
 */
#include "app/compare.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/commands.h"
#include "app/json_summary.h"
#include "app/recorded_run.h"
#include "app/tr.h"

namespace tavlo::app {

// The three columns are read by position later: 0 is the code, 1 the value, 2 the hours. The
// ordering is a precondition of all that follows, since both the grouping in NoveltyReader and the
// merge rely on it. The table name and the key's condition are joined into the text, while the
// key's values travel as parameters.
Status QueryNovelties(Engine& db, std::string_view table, const RunKey& key,
                      std::unique_ptr<ResultSet>* rows) {
  // The codes compare as bytes, as the text columns do on both engines.
  return db.Query(
      "SELECT EMPLEADO, VALOR, HORAS FROM " + std::string(table) + key.where + " ORDER BY EMPLEADO",
      key.params, rows);
}

// Keeps the reader one row ahead: the constructor takes the first row, and Next() takes one more
// after each row it adds. That row in hand shows whether the current employee goes on.
void NoveltyReader::Step() {
  Found row = rows_.Next();
  more_ = row.found;
  status_ = std::move(row.status);
}

// Sums the run of rows that share one code. For rows A 10, A 5, B 7 the first call gives A with 15
// and leaves the reader standing on B. If the rows fail halfway through an employee the result is
// false, so a partial sum is never handed out as a whole one.
bool NoveltyReader::Next() {
  if (!more_) return false;
  // The code is copied because the loop goes on comparing it with later rows after this one has
  // been left.
  employee_.assign(rows_.TextView(0));
  amount_ = NoveltyAmount();
  do {
    amount_.value.Add(rows_.Real(1));
    amount_.hours.Add(rows_.Real(2));
    Step();
  } while (more_ && rows_.TextView(0) == employee_);
  return status_.ok();
}

std::string AmountText(const ExactSum& v) { return v.Fixed(2); }

// Goes through the printed text so that the cents match what the user sees: "-12.30" loses its
// point, becomes "-1230" and then -1230. This depends on AmountText giving exactly two decimals.
int64_t AmountCents(const ExactSum& v) {
  std::string digits;
  for (char c : AmountText(v)) {
    if (c != '.') digits += c;
  }
  return std::strtoll(digits.c_str(), nullptr, 10);
}

// The sign is written apart from the digits because whole-number division would lose it for small
// amounts: -5 cents gives 0 whole units, yet must print as "-0.05". Zero counts as positive and
// prints "+0.00".
std::string SignedCents(int64_t cents) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%c%lld.%02lld", cents < 0 ? '-' : '+',
                static_cast<long long>(std::llabs(cents) / 100),
                static_cast<long long>(std::llabs(cents) % 100));
  return buf;
}

std::string CentsText(int64_t cents) {
  std::string s = SignedCents(cents);
  return s[0] == '+' ? s.substr(1) : s;
}

// Each side is rounded before the subtraction. From 10.004 to 10.006 the sides show as 10.00 and
// 10.01, so the difference is "+0.01", although the exact one is 0.002.
std::string Difference(const ExactSum& from, const ExactSum& to) {
  return SignedCents(AmountCents(to) - AmountCents(from));
}

// A merge of two sorted streams: the smaller code goes first, and equal codes form a pair. With
// old A, B and new B, C it reports A removed, B compared and C added. If one side fails, the loop
// still runs through the rest of the other, whose employees then count as added or removed; the
// counts and the calls already made therefore mean something only when the returned status is Ok.
Status CompareNovelties(ResultSet& before, ResultSet& after,
                        const std::function<void(const EmployeeChange&)>& each, Comparison* c) {
  *c = Comparison();
  NoveltyReader old_side(before), new_side(after);
  bool old_more = old_side.Next(), new_more = new_side.Next();
  // One object serves every turn of the loop, so both amounts are cleared at the top of each turn.
  // A callback that wants to keep an employee must copy it.
  EmployeeChange e;
  while (old_more || new_more) {
    e.old_amount = NoveltyAmount();
    e.new_amount = NoveltyAmount();
    // A side that has ended must not be compared, since its reader still holds its last employee;
    // hence the tests of old_more and new_more before the codes. std::string compares bytes as
    // unsigned values, which is the order the query has to deliver.
    if (!new_more || (old_more && old_side.employee() < new_side.employee())) {
      e.employee = old_side.employee();
      e.change = Change::kRemoved;
      e.old_amount = old_side.amount();
      ++c->removed;
    } else if (!old_more || new_side.employee() < old_side.employee()) {
      e.employee = new_side.employee();
      e.change = Change::kAdded;
      e.new_amount = new_side.amount();
      ++c->added;
    } else {
      e.employee = new_side.employee();
      e.old_amount = old_side.amount();
      e.new_amount = new_side.amount();
      // Two amounts the same to the cent are the same.
      const bool same = AmountText(e.old_amount.value) == AmountText(e.new_amount.value) &&
                        AmountText(e.old_amount.hours) == AmountText(e.new_amount.hours);
      e.change = same ? Change::kUnchanged : Change::kChanged;
      ++(same ? c->unchanged : c->changed);
    }
    // Only the sides that supplied this employee move on; for an added one the old reader stays on
    // its larger code and is compared again. The amounts were copied into e beforehand, because
    // Next() overwrites the reader's own.
    const bool from_old = e.change != Change::kAdded, from_new = e.change != Change::kRemoved;
    if (from_old) {
      ++c->old_count;
      old_more = old_side.Next();
    }
    if (from_new) {
      ++c->new_count;
      new_more = new_side.Next();
    }
    e.value_cents = AmountCents(e.new_amount.value) - AmountCents(e.old_amount.value);
    e.hours_cents = AmountCents(e.new_amount.hours) - AmountCents(e.old_amount.hours);
    // The totals add the exact sums and not the rounded cents, so a rounding of each employee does
    // not build up in them. An absent side adds nothing.
    c->old_total.value.Add(e.old_amount.value);
    c->old_total.hours.Add(e.old_amount.hours);
    c->new_total.value.Add(e.new_amount.value);
    c->new_total.hours.Add(e.new_amount.hours);
    each(e);
  }
  if (!old_side.status().ok()) return old_side.status();
  return new_side.status();
}

// Dividing by the size of the old value keeps the sign that of the change. From 80.00 to 90.00 is
// 1000 * 100 / 8000, "+12.50"; from -80.00 to -90.00 is "-12.50". A removed employee with a value
// above zero gives "-100.00", and a change in hours alone gives "+0.00".
std::string PercentText(const EmployeeChange& e) {
  const int64_t old_cents = AmountCents(e.old_amount.value);
  if (e.change == Change::kAdded || old_cents == 0) return "";
  const double percent =
      static_cast<double>(e.value_cents) * 100.0 / static_cast<double>(std::llabs(old_cents));
  char buf[64];
  std::snprintf(buf, sizeof buf, "%+.2f", percent);
  return buf;
}

// The limits are strict: with an amount of 5, a change of 5.00 stays hidden and one of 5.01 shows,
// in either direction. Only the value is weighed, so under a threshold of zero or more a change in
// hours alone does not show.
bool Shows(const EmployeeChange& e, const Threshold& over) {
  if (e.change == Change::kUnchanged) return false;
  if (!over.given) return true;
  const long double change = std::llabs(e.value_cents);
  if (!over.percent) return change > static_cast<long double>(over.amount) * 100;
  const int64_t old_cents = AmountCents(e.old_amount.value);
  if (old_cents == 0) return change > 0;
  // Both sides are multiplied out, so there is no division to round. With a limit of 10 percent,
  // 1.25 on an old 10.00 gives 125 * 100 = 12500 against 10 * 1000 = 10000, and shows.
  return change * 100 > static_cast<long double>(over.amount) * std::llabs(old_cents);
}

// These names are data for other programs and stay untranslated; the table for people uses
// ChangeWord instead.
const char* ChangeName(Change c) {
  switch (c) {
    case Change::kAdded:
      return "added";
    case Change::kRemoved:
      return "removed";
    case Change::kChanged:
      return "changed";
    case Change::kUnchanged:
      break;
  }
  return "unchanged";
}

namespace {

// The change as the table names it, in the user's language.
std::string ChangeWord(Change c) {
  // The enum's value is the index into the list, so the words must stand in the order in which
  // Change declares them, in every translation too.
  return Headings(N_("added|removed|changed|unchanged"))[static_cast<size_t>(c)];
}

// The percent as a table shows it, "+12.50%", or "" (no old value).
std::string ShownPercent(const EmployeeChange& e) {
  std::string p = PercentText(e);
  return p.empty() ? p : p + "%";
}

std::string CountsLine(const Comparison& c, size_t shown) {
  return Format(Tr("employees %s -> %s: %s added, %s removed, %s changed, %s unchanged; %s "
                   "shown\n"),
                std::to_string(c.old_count), std::to_string(c.new_count), std::to_string(c.added),
                std::to_string(c.removed), std::to_string(c.changed), std::to_string(c.unchanged),
                std::to_string(shown));
}

// The side an employee is missing from is left blank instead of shown as 0.00, which would look
// like a recorded zero. With nothing to show the table is dropped whole, headings included, and
// the counts and totals still follow.
std::string TextComparison(const RecordedRun& old_run, const RecordedRun& new_run,
                           const Comparison& c, const std::vector<const EmployeeChange*>& shown) {
  std::string out =
      Format(Tr("old: %s\n"), RunLabel(old_run)) + Format(Tr("new: %s\n"), RunLabel(new_run));
  if (!shown.empty()) {
    std::vector<std::vector<std::string>> rows = {
        Headings(N_("employee|change|old value|new value|difference|percent|old hours|new hours"))};
    for (const EmployeeChange* e : shown) {
      rows.push_back({ShownCode(e->employee), ChangeWord(e->change),
                      e->change == Change::kAdded ? "" : AmountText(e->old_amount.value),
                      e->change == Change::kRemoved ? "" : AmountText(e->new_amount.value),
                      SignedCents(e->value_cents), ShownPercent(*e),
                      e->change == Change::kAdded ? "" : AmountText(e->old_amount.hours),
                      e->change == Change::kRemoved ? "" : AmountText(e->new_amount.hours)});
    }
    // One flag per column, eight as in the headings; a column added above needs its flag here.
    out += TextTable(rows, {false, false, true, true, true, true, true, true});
  }
  out += CountsLine(c, shown.size());
  out += Format(Tr("total value %s -> %s (%s)\n"), AmountText(c.old_total.value),
                AmountText(c.new_total.value), Difference(c.old_total.value, c.new_total.value));
  out += Format(Tr("total hours %s -> %s (%s)\n"), AmountText(c.old_total.hours),
                AmountText(c.new_total.hours), Difference(c.old_total.hours, c.new_total.hours));
  return out;
}

// Numbers are written bare and a missing side or percent as null. The value passed to member()
// must be valid JSON already, since only the name is quoted there.
std::string JsonComparison(const RecordedRun& old_run, const RecordedRun& new_run,
                           const Comparison& c, const std::vector<const EmployeeChange*>& shown) {
  auto member = [](const char* name, const std::string& value) {
    return JsonString(name) + ": " + value;
  };
  std::string employees = "[";
  for (const EmployeeChange* e : shown) {
    std::string percent = PercentText(*e);
    // JSON does not allow a number to begin with a plus sign, so "+12.50" becomes 12.50; a minus
    // stays.
    if (percent.starts_with("+")) percent.erase(0, 1);
    if (employees.size() > 1) employees += ", ";
    const bool added = e->change == Change::kAdded, removed = e->change == Change::kRemoved;
    employees += "{" + member("employee", JsonString(e->employee)) + ", " +
                 member("change", JsonString(ChangeName(e->change))) + ", " +
                 member("old_value", added ? "null" : JsonAmount(e->old_amount.value)) + ", " +
                 member("new_value", removed ? "null" : JsonAmount(e->new_amount.value)) + ", " +
                 member("difference", CentsText(e->value_cents)) + ", " +
                 member("percent", percent.empty() ? "null" : percent) + ", " +
                 member("old_hours", added ? "null" : JsonAmount(e->old_amount.hours)) + ", " +
                 member("new_hours", removed ? "null" : JsonAmount(e->new_amount.hours)) + ", " +
                 member("hours_difference", CentsText(e->hours_cents)) + "}";
  }
  employees += "]";
  auto total = [&](int64_t count, const NoveltyAmount& a) {
    return "{" + member("novelties", std::to_string(count)) + ", " +
           member("value", JsonAmount(a.value)) + ", " + member("hours", JsonAmount(a.hours)) + "}";
  };
  return "{" + member("old_run", RunJson(old_run)) + ", " + member("new_run", RunJson(new_run)) +
         ", " + member("employees", employees) + ", " + member("added", std::to_string(c.added)) +
         ", " + member("removed", std::to_string(c.removed)) + ", " +
         member("changed", std::to_string(c.changed)) + ", " +
         member("unchanged", std::to_string(c.unchanged)) + ", " +
         member("shown", std::to_string(shown.size())) + ", " +
         member("old_total", total(c.old_count, c.old_total)) + ", " +
         member("new_total", total(c.new_count, c.new_total)) + ", " +
         member("value_difference",
                CentsText(AmountCents(c.new_total.value) - AmountCents(c.old_total.value))) +
         ", " +
         member("hours_difference",
                CentsText(AmountCents(c.new_total.hours) - AmountCents(c.old_total.hours))) +
         "}\n";
}

// Has the same fields in the same order as the JSON employees, but with empty fields where JSON
// has null. The header and the rows are separate lists of nine and must change together.
std::string CsvComparison(const std::vector<const EmployeeChange*>& shown) {
  std::string out = CsvRecord({"employee", "change", "old_value", "new_value", "difference",
                               "percent", "old_hours", "new_hours", "hours_difference"});
  for (const EmployeeChange* e : shown) {
    std::string percent = PercentText(*e);
    if (percent.starts_with("+")) percent.erase(0, 1);
    const bool added = e->change == Change::kAdded, removed = e->change == Change::kRemoved;
    out +=
        CsvRecord({e->employee, ChangeName(e->change), added ? "" : AmountText(e->old_amount.value),
                   removed ? "" : AmountText(e->new_amount.value), CentsText(e->value_cents),
                   percent, added ? "" : AmountText(e->old_amount.hours),
                   removed ? "" : AmountText(e->new_amount.hours), CentsText(e->hours_cents)});
  }
  return out;
}

}  // namespace

// Both runs are looked up before any novelty is read, so a run that is not recorded ends the
// command with the status of FindRecordedRun and no output. A failed read gives 2, and a CSV file
// that cannot be written gives 1.
int CompareCommand(const Args& args) {
  CompareOptions o;
  if (Status st = ParseCompare(args, &o); !st.ok()) return UsageError(st.message());
  std::unique_ptr<Engine> db;
  if (int status = OpenPayroll(o.run.db, &db); status != kExitOk) return status;
  RecordedRun old_run, new_run;
  int status = FindRecordedRun(o.run, *db, &old_run);
  if (status == kExitOk) status = FindRecordedRun(o.with, *db, &new_run);
  if (status != kExitOk) return status;

  // Both runs are read side by side in code order; only the employees shown
  // are kept.
  Comparison c;
  std::vector<EmployeeChange> kept;
  std::unique_ptr<ResultSet> before, after;
  Status st = QueryNovelties(*db, "NVN", old_run.key, &before);
  if (st.ok()) st = QueryNovelties(*db, "NVN", new_run.key, &after);
  if (st.ok()) {
    st = CompareNovelties(
        *before, *after,
        [&](const EmployeeChange& e) {
          if (Shows(e, o.over)) kept.push_back(e);
        },
        &c);
  }
  if (!st.ok()) {
    Complain(Format(Tr("cannot read NVN: %s"), st.message()));
    return kExitUsage;
  }
  // The pointers are taken only once kept has stopped growing; taken inside the callback they
  // would dangle as soon as the vector moved its elements.
  std::vector<const EmployeeChange*> shown;
  for (const EmployeeChange& e : kept) shown.push_back(&e);
  // The file comes before the report, so when it fails nothing has been printed on standard
  // output.
  if (!o.csv.empty()) {
    if (Status st = WriteWholeFile(o.csv, CsvComparison(shown)); !st.ok()) {
      Complain(st.message());
      return kExitStopped;
    }
  }
  std::string out = o.json ? JsonComparison(old_run, new_run, c, shown)
                           : TextComparison(old_run, new_run, c, shown);
  // With JSON this line is left out, so that standard output holds one JSON value and nothing
  // else.
  if (!o.csv.empty() && !o.json) out += Format(Tr("written: %s\n"), o.csv);
  std::fputs(out.c_str(), stdout);
  std::fflush(stdout);
  return kExitOk;
}

}  // namespace tavlo::app
