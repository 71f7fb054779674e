/*
 * Sums a recorded run's novelties per cost centre and shows them as text, JSON or CSV, beside the
 * provision booked for the bonus when a grouping is set. TotalsCommand has ReadTotals fill one
 * Totals, which the three renderers then read without going back to the database. Sums stay in
 * ExactSum until display, where ApportionCents turns centre sums into cents that add up to the
 * rounded total. An empty provision grouping is the switch that leaves out the provision columns
 * and the employee list. The provision step relies on the run and its centres being read first,
 * because it adds centres of its own to the same map.
 */
#include "app/totals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "app/commands.h"
#include "app/compare.h"
#include "app/json_summary.h"
#include "app/recorded_run.h"
#include "app/tr.h"
#include "host/db/cells.h"
#include "host/db/sql_literals.h"
#include "tavlo/ascii.h"
#include "tavlo/calendar.h"

namespace tavlo::app {

// `column` and `key.where` are joined into the SQL text, since a column name cannot be a
// parameter; `column` must therefore be one of the three names the header lists, and `key.where`
// must bring its own leading blank. On an error part way through, `out` keeps the rows added so
// far.
Status ReadCentreTotals(Engine& db, const RunKey& key, const std::string& column,
                        CentreTotals* out) {
  out->clear();
  std::unique_ptr<ResultSet> rows;
  Status st =
      db.Query("SELECT " + column + ", VALOR, HORAS FROM NVN" + key.where, key.params, &rows);
  if (!st.ok()) return st;
  Found row;
  while ((row = rows->Next())) {
    // NULL and blank codes both end up under "", so novelties without a centre form one group
    // instead of being dropped.
    std::string centre = rows->IsNull(0) ? "" : std::string(TrimRight(rows->TextView(0)));
    CentreTotal& t = (*out)[centre];
    ++t.novelties;
    t.value.Add(rows->Real(1));
    t.hours.Add(rows->Real(2));
  }
  // The loop ends both at the last row and on a read error; the status left in `row` tells the two
  // apart.
  return row.status;
}

// Rounds the parts one by one, then hands out the cents still missing. For 10.004, 0.0045 and
// -3.001 the rounded cents are 1000, 0 and -300, in sum 700, while the total 7.0075 gives 701. One
// cent is left, and the second part, with the largest remainder (0.0045), gets it: 1000, 1, -300.
std::vector<int64_t> ApportionCents(const std::vector<const ExactSum*>& parts,
                                    const ExactSum& total) {
  std::vector<int64_t> cents;
  std::vector<double> rest;  // what rounding took from each part: above 0 when rounded down
  int64_t sum = 0;
  for (const ExactSum* part : parts) {
    const int64_t c = AmountCents(*part);
    // The remainder is taken inside an ExactSum because a plain double near 1e12 moves in steps of
    // about 0.0001, which would blur the fractions of a cent being compared.
    ExactSum r = *part;
    r.Add(-static_cast<double>(c) / 100);
    cents.push_back(c);
    rest.push_back(r.Value());
    sum += c;
  }
  const int64_t left = AmountCents(total) - sum;
  const size_t moved = static_cast<size_t>(std::llabs(left));
  // A part moves by one cent at most, so a gap wider than the number of parts cannot be closed
  // here, and the rounded cents are returned as they are. The check also keeps `order[k]` below
  // within its bounds.
  if (left == 0 || moved > parts.size()) return cents;
  // Sorts indexes rather than the parts, so `cents` keeps the order of `parts` and callers can
  // match results by position.
  std::vector<size_t> order(parts.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // A cent more for those rounded down most, a cent less for those rounded
  // up most; among equals, the first.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return left > 0 ? rest[a] > rest[b] : rest[a] < rest[b];
  });
  for (size_t k = 0; k < moved; ++k) cents[order[k]] += left > 0 ? 1 : -1;
  return cents;
}

std::vector<CentreFigures> Figures(const CentreTotals& centres) {
  // These point into `centres`, which must stay unchanged until both apportionments are done.
  std::vector<const ExactSum*> values, hours;
  ExactSum value_total, hours_total;
  for (const auto& [centre, t] : centres) {
    values.push_back(&t.value);
    hours.push_back(&t.hours);
    value_total.Add(t.value);
    hours_total.Add(t.hours);
  }
  std::vector<int64_t> v = ApportionCents(values, value_total);
  std::vector<int64_t> h = ApportionCents(hours, hours_total);
  std::vector<CentreFigures> out;
  // `v` and `h` were filled by walking the same map, so the i-th centre here owns the i-th cents.
  size_t i = 0;
  for (const auto& [centre, t] : centres) {
    out.push_back({centre, t.novelties, v[i], h[i]});
    ++i;
  }
  return out;
}

std::string CentreLines(const CentreTotals& centres) {
  if (centres.empty()) return "";
  std::string out = Tr("by cost centre (COD_1):\n");
  for (const CentreFigures& f : Figures(centres)) {
    out += Format(Tr("  centre %s: novelties %s, value %s, hours %s\n"), ShownCode(f.centre),
                  std::to_string(f.novelties), CentsText(f.value_cents), CentsText(f.hours_cents));
  }
  return out;
}

std::string CentresJson(const CentreTotals& centres) {
  std::string out = "[";
  for (const CentreFigures& f : Figures(centres)) {
    // A length above 1 means an object already follows the opening bracket, so a comma is due.
    if (out.size() > 1) out += ", ";
    out += "{\"centre\": " + JsonString(f.centre) +
           ", \"novelties\": " + std::to_string(f.novelties) +
           ", \"value\": " + CentsText(f.value_cents) + ", \"hours\": " + CentsText(f.hours_cents) +
           "}";
  }
  return out + "]";
}

namespace {

std::string Trimmed(std::string_view s) { return std::string(TrimRight(s)); }

Status Refused(std::string message) {
  return Status::Error(Status::Code::kInvalidUse, std::move(message));
}

// Where the provision is booked: the concepts of a grouping, from the
// semester's first day to its last.
struct ProvisionSource {
  std::string grouping;  // empty: the payroll keeps no provision
  Long from = 0;
  Long to = 0;
};

// A concept variable's day as the run reads it: a date 'YYYY-MM-DD', or a
// day number written as a number (its fraction cut off); 0 when it is
// neither.
Long DayOf(const std::string& value) {
  std::string v = Trimmed(value);
  // The date form has to be tried first: strtod would stop at the first dash of '2024-01-31' and
  // give day 2024. A number such as '45000.75' gives 45000.
  if (std::optional<Long> day = ParseIsoDate(v)) return *day;
  const double n = std::strtod(v.c_str(), nullptr);
  // The finite and range tests come before the cast, because converting a double that the integer
  // type cannot hold is undefined.
  return std::isfinite(n) && std::fabs(n) < 1e9 ? static_cast<Long>(n) : 0;
}

// The general values (no employee) of the concept's variables, by the name
// in upper case.
Status GeneralVariables(Engine& db, const std::string& concept_code,
                        std::map<std::string, std::string>* out) {
  std::unique_ptr<ResultSet> rows;
  Status st = db.Query("SELECT VARIABLE, EMPLEADO, VALOR FROM CVR WHERE CONCEPTO = ?",
                       {Value::TextValue(concept_code)}, &rows);
  if (!st.ok()) return st;
  Found row;
  while ((row = rows->Next())) {
    // A row with an employee is that person's own value and is skipped; a NULL or blank employee
    // marks the general one. If a name occurs twice, the later row replaces the earlier.
    if (!rows->IsNull(1) && !TrimRight(rows->TextView(1)).empty()) continue;
    (*out)[AsciiUpper(TrimRight(rows->TextView(0)))] = rows->IsNull(2) ? "" : rows->Text(2);
  }
  return row.status;
}

// The grouping of the provision (`option`, else the concept variable
// Agrup_Cpt_PV) and the semester's dates F_IniSem and F_FinalSem.
Status FindProvision(Engine& db, const std::string& concept_code, const std::string& option,
                     ProvisionSource* out) {
  std::map<std::string, std::string> vars;
  if (Status st = GeneralVariables(db, concept_code, &vars); !st.ok()) {
    return Status::Error(st.code(), Format(Tr("cannot read %s: %s"), "CVR", st.message()));
  }
  // An option given on the command line wins over the variable. A variable that CVR lacks reads as
  // empty text through operator[], the same as a blank one.
  out->grouping = option.empty() ? Trimmed(vars["AGRUP_CPT_PV"]) : option;
  // Without a grouping the dates are not looked at, so a payroll that keeps no provision needs
  // neither variable.
  if (out->grouping.empty()) return Status::Ok();
  for (auto [name, day] : {std::pair<const char*, Long*>{"F_IniSem", &out->from},
                           std::pair<const char*, Long*>{"F_FinalSem", &out->to}}) {
    const std::string& value = vars[AsciiUpper(name)];
    *day = DayOf(value);
    // DayOf gives 0 for text that is neither date nor number, so this one test catches missing,
    // unreadable, zero and negative days.
    if (*day < 1) {
      return Refused(Format(Tr("the provision is booked from F_IniSem to F_FinalSem, but %s of "
                               "concept %s is '%s', no date"),
                            name, concept_code, Trimmed(value)));
    }
  }
  // Equal dates pass and make a range of one day.
  if (out->from > out->to) {
    return Refused(Format(Tr("the provision is booked from F_IniSem to F_FinalSem, but F_IniSem "
                             "%s of concept %s is after F_FinalSem %s"),
                          IsoDate(out->from), concept_code, IsoDate(out->to)));
  }
  return Status::Ok();
}

// The concepts that AGR lists for `grouping` (its code compared without
// trailing blanks, as the payroll routines compare it), as stored.
Status GroupingConcepts(Engine& db, const std::string& grouping, std::set<std::string>* out) {
  std::unique_ptr<ResultSet> rows;
  Status st = db.Query("SELECT AGRUPACION, CONCEPTO FROM AGR", {}, &rows);
  if (!st.ok()) return st;
  Found row;
  while ((row = rows->Next())) {
    if (!rows->IsNull(0) && TrimRight(rows->TextView(0)) == grouping && !rows->IsNull(1)) {
      // The set drops repeated listings, so a concept takes one parameter in the ACU query.
      out->insert(rows->Text(1));
    }
  }
  return row.status;
}

// Each employee's provision booked from `source.from` to `source.to`: the
// exact sum of the ACU values of the grouping's concepts dated in the range.
Status ReadProvision(Engine& db, const ProvisionSource& source,
                     std::map<std::string, ExactSum>* out) {
  std::set<std::string> concepts;
  if (Status st = GroupingConcepts(db, source.grouping, &concepts); !st.ok()) {
    return Status::Error(st.code(), Format(Tr("cannot read %s: %s"), "AGR", st.message()));
  }
  // Stops here because an empty list would leave `IN ()` without a parameter, and a mistyped
  // grouping would look like a provision of zero.
  if (concepts.empty()) {
    return Refused(
        Format(Tr("the provision grouping %s lists no concept in AGR"), source.grouping));
  }
  std::vector<Value> params;
  for (const std::string& c : concepts) params.push_back(Value::TextValue(c));
  std::unique_ptr<ResultSet> rows;
  Status st = db.Query("SELECT EMPLEADO, CONCEPTO, FECHA, VALOR FROM ACU WHERE CONCEPTO IN (" +
                           ParameterMarks(params.size()) + ") AND FECHA IS NOT NULL",
                       params, &rows);
  if (!st.ok())
    return Status::Error(st.code(), Format(Tr("cannot read %s: %s"), "ACU", st.message()));
  Found row;
  while ((row = rows->Next())) {
    const std::string employee = Trimmed(rows->TextView(0));
    std::string_view date = rows->TextView(2);
    // The first ten characters are enough, so '2024-06-30 00:00:00' counts as 2024-06-30 and a
    // time of day cannot push the last day out of the range.
    std::optional<Long> day = ParseIsoDate(date.substr(0, 10));
    // A date that cannot be read may or may not lie in the semester, so the sum is refused rather
    // than given without that row.
    if (!day) {
      return Refused(
          Format(Tr("cannot sum the provision: ACU.FECHA of EMPLEADO '%s' is '%s', not a "
                    "date"),
                 employee, QuotedText(date, 40)));
    }
    // Both ends are included. The test stands before the value is read, so an unfit VALOR outside
    // the semester does not stop the command.
    if (*day < source.from || *day > source.to) continue;
    double value = 0;
    if (RealCell(*rows, 3, rows->StoredKind(3), &value) != Unfit::kFits) {
      return Refused(
          Format(Tr("cannot sum the provision: ACU.VALOR of EMPLEADO '%s', CONCEPTO '%s', "
                    "FECHA '%s' is '%s', not a number"),
                 employee, Trimmed(rows->TextView(1)), std::string(date),
                 QuotedText(ShownCell(*rows, 3, rows->StoredKind(3)), 40)));
    }
    (*out)[employee].Add(value);
  }
  if (!row.status.ok()) {
    return Status::Error(row.status.code(),
                         Format(Tr("cannot read %s: %s"), "ACU", row.status.message()));
  }
  return Status::Ok();
}

// One employee beside the bonus: the run's novelties, or none, and the
// provision booked.
struct EmployeeProvision {
  std::string centre;
  // Set by the presence of a novelty, not by its amount, so an employee whose bonus adds up to
  // zero still counts as having one.
  bool has_bonus = false;
  ExactSum bonus;
  ExactSum provision;
};

// The EMP column of the code that the run copies into NVN's `column`.
const char* EmpColumnOf(const std::string& column) {
  // Any name other than COD_1 and COD_2 falls through to COD_3, so a new grouping column needs its
  // own case here.
  return column == "COD_1" ? "CCOSTO" : column == "COD_2" ? "COD_2" : "COD_3";
}

// Every employee of the run with a novelty, and every employee of EMP of the
// run's type and class with a provision booked, each with its bonus and
// provision; the centre is the novelty's, else the employee's own.
Status ReadEmployees(Engine& db, const RecordedRun& run, const std::string& column,
                     const std::map<std::string, ExactSum>& provision,
                     std::map<std::string, EmployeeProvision>* out) {
  std::unique_ptr<ResultSet> rows;
  Status st = db.Query("SELECT EMPLEADO, " + column + ", VALOR FROM NVN" + run.key.where,
                       run.key.params, &rows);
  if (!st.ok()) return st;
  Found row;
  while ((row = rows->Next())) {
    EmployeeProvision& e = (*out)[Trimmed(rows->TextView(0))];
    // The first novelty returned fixes the employee's centre. With novelties in two centres, the
    // bonus stays split between them in the centre totals, but the whole provision goes to this
    // one.
    if (!e.has_bonus) e.centre = rows->IsNull(1) ? "" : Trimmed(rows->TextView(1));
    e.has_bonus = true;
    e.bonus.Add(rows->Real(2));
  }
  if (!row.status.ok()) return row.status;
  st = db.Query(std::string("SELECT EMPLEADO, ") + EmpColumnOf(column) +
                    " FROM EMP WHERE RTRIM(TIPO_NOM) = ? AND RTRIM(CLASE_NOM) = ?",
                {Value::TextValue(run.type), Value::TextValue(run.class_nom)}, &rows);
  if (!st.ok()) return st;
  while ((row = rows->Next())) {
    std::string code = Trimmed(rows->TextView(0));
    // Employees already present keep the centre of their novelty; the others are added only if
    // they have a provision, which leaves out the rest of EMP.
    if (!provision.contains(code) || out->contains(code)) continue;
    (*out)[code].centre = rows->IsNull(1) ? "" : Trimmed(rows->TextView(1));
  }
  if (!row.status.ok()) return row.status;
  // Provisions are attached last, to the employees gathered by both queries. One booked for
  // somebody in neither, such as an employee of another payroll type without novelties in this
  // run, is not counted.
  for (auto& [code, e] : *out) {
    if (auto p = provision.find(code); p != provision.end()) e.provision = p->second;
  }
  return Status::Ok();
}

// Bonus less provision, as shown, in cents.
int64_t Adjustment(const ExactSum& bonus, const ExactSum& provision) {
  // Subtracts the rounded amounts so that the row agrees with itself: a bonus of 10.004 and a
  // provision of 5.006 show as 10.00 and 5.01 and give 4.99, although the exact difference, 4.998,
  // would round to 5.00.
  return AmountCents(bonus) - AmountCents(provision);
}

// What the command shows: the centres, and with a provision the employees.
struct Totals {
  RecordedRun run;
  std::string by;
  CentreTotals centres;  // with a provision also the centres of a provision only
  CentreTotal total;
  ProvisionSource provision;
  std::map<std::string, EmployeeProvision> employees;
  // Must have the same keys as `centres`, because Lines looks up each centre with at(), which
  // throws on a missing key.
  std::map<std::string, ExactSum> centre_provision;  // with a provision: every centre
  ExactSum total_provision;
  // Counts the employees with a provision and no novelty in the run.
  int64_t without_bonus = 0;
};

// The renderers ask this before showing provision figures; when it is false, `employees` and
// `centre_provision` are empty.
bool HasProvision(const Totals& t) { return !t.provision.grouping.empty(); }

// One centre's line, or the total's, in cents.
struct Line {
  std::string centre;
  int64_t novelties = 0;
  int64_t value = 0, hours = 0, provision = 0;
};

// The centres' lines, apportioned to add up to the total line, which is last.
std::vector<Line> Lines(const Totals& t) {
  // The total line is rounded straight from the exact totals, the same figures the centres were
  // apportioned to, so each column adds up. It is present even without centres, so the result is
  // never empty and callers may use back().
  std::vector<Line> lines;
  for (const CentreFigures& f : Figures(t.centres)) {
    lines.push_back({f.centre, f.novelties, f.value_cents, f.hours_cents, 0});
  }
  if (HasProvision(t)) {
    std::vector<const ExactSum*> parts;
    for (const Line& l : lines) parts.push_back(&t.centre_provision.at(l.centre));
    std::vector<int64_t> cents = ApportionCents(parts, t.total_provision);
    for (size_t i = 0; i < lines.size(); ++i) lines[i].provision = cents[i];
  }
  lines.push_back({"", t.total.novelties, AmountCents(t.total.value), AmountCents(t.total.hours),
                   AmountCents(t.total_provision)});
  return lines;
}

std::string TextTotals(const Totals& t) {
  std::string out = Format(Tr("run: %s\n"), RunLabel(t.run));
  const bool provision = HasProvision(t);
  if (provision) {
    out += Format(Tr("provision: grouping %s, booked from %s to %s\n"), t.provision.grouping,
                  IsoDate(t.provision.from), IsoDate(t.provision.to));
  }
  const std::vector<std::string> h =
      Headings(N_("novelties|value|hours|provision|adjustment|total"));
  std::vector<std::vector<std::string>> rows;
  rows.push_back({t.by, h[0], h[1], h[2]});
  if (provision) rows.back().insert(rows.back().end(), {h[3], h[4]});
  const std::vector<Line> lines = Lines(t);
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& l = lines[i];
    // The total is recognised by its position, since an empty centre can also be a real line: the
    // novelties without a code.
    rows.push_back({i + 1 == lines.size() ? h[5] : ShownCode(l.centre), std::to_string(l.novelties),
                    CentsText(l.value), CentsText(l.hours)});
    if (provision) {
      rows.back().insert(rows.back().end(),
                         {CentsText(l.provision), CentsText(l.value - l.provision)});
    }
  }
  out += TextTable(rows, {false, true, true, true, true, true});
  if (!provision) return out;

  // These rows do not pass through ApportionCents, so their rounded amounts may differ from the
  // total line by some cents when added up.
  const std::vector<std::string> e = Headings(N_("employee|bonus|provision|adjustment|no bonus"));
  rows = {{e[0], t.by, e[1], e[2], e[3]}};
  for (const auto& [code, p] : t.employees) {
    rows.push_back({ShownCode(code), ShownCode(p.centre), AmountText(p.bonus),
                    AmountText(p.provision), CentsText(Adjustment(p.bonus, p.provision)),
                    p.has_bonus ? "" : e[4]});
  }
  out += "\n" + TextTable(rows, {false, false, true, true, true, false});
  out +=
      Format(Tr("employees with a provision and no bonus: %s\n"), std::to_string(t.without_bonus));
  return out;
}

std::string JsonTotals(const Totals& t) {
  const bool provision = HasProvision(t);
  // Serves both the centres and the total; `centre` is false for the total, which has no code to
  // name.
  auto entry = [&](const Line& l, bool centre) {
    std::string s = "{";
    if (centre) s += "\"centre\": " + JsonString(l.centre) + ", ";
    s += "\"novelties\": " + std::to_string(l.novelties) + ", \"value\": " + CentsText(l.value) +
         ", \"hours\": " + CentsText(l.hours);
    if (provision) {
      s += ", \"provision\": " + CentsText(l.provision) +
           ", \"adjustment\": " + CentsText(l.value - l.provision);
    }
    return s + "}";
  };
  const std::vector<Line> lines = Lines(t);
  std::string centres = "[";
  // Stops one short of the end, because the last line is the total and is written under its own
  // key.
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    centres += (i > 0 ? ", " : "") + entry(lines[i], true);
  }
  centres += "]";
  std::string out = "{\"run\": " + RunJson(t.run) + ", \"by\": " + JsonString(t.by) +
                    ", \"centres\": " + centres + ", \"total\": " + entry(lines.back(), false) +
                    ", \"provision\": ";
  // The "provision" key is present either way, as null when there is none, so a reader can test
  // its value instead of its existence.
  if (!provision) return out + "null}\n";
  std::string employees = "[", without = "[";
  for (const auto& [code, p] : t.employees) {
    if (employees.size() > 1) employees += ", ";
    employees += "{\"employee\": " + JsonString(code) + ", \"centre\": " + JsonString(p.centre) +
                 ", \"bonus\": " + JsonAmount(p.bonus) +
                 ", \"provision\": " + JsonAmount(p.provision) +
                 ", \"adjustment\": " + CentsText(Adjustment(p.bonus, p.provision)) + "}";
    // Gathers the codes without a bonus in the same pass, so they follow the order of the
    // employees array.
    if (!p.has_bonus) without += (without.size() > 1 ? ", " : "") + JsonString(code);
  }
  return out + "{\"grouping\": " + JsonString(t.provision.grouping) +
         ", \"from\": " + JsonString(IsoDate(t.provision.from)) +
         ", \"to\": " + JsonString(IsoDate(t.provision.to)) + ", \"employees\": " + employees +
         "], \"without_bonus\": " + without + "]}}\n";
}

std::string CsvTotals(const Totals& t) {
  const bool provision = HasProvision(t);
  // The names are not passed through Tr, so the header is the same in any user language.
  std::vector<std::string> header = {t.by, "novelties", "value", "hours"};
  if (provision) header.insert(header.end(), {"provision", "adjustment"});
  std::string out = CsvRecord(header);
  const std::vector<Line> lines = Lines(t);
  // The total line is left out, so adding up a column of the file does not count the amounts
  // twice.
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    const Line& l = lines[i];
    std::vector<std::string> fields = {l.centre, std::to_string(l.novelties), CentsText(l.value),
                                       CentsText(l.hours)};
    if (provision) {
      fields.insert(fields.end(), {CentsText(l.provision), CentsText(l.value - l.provision)});
    }
    out += CsvRecord(fields);
  }
  return out;
}

// Reads what the command shows; an exit status after saying why.
int ReadTotals(const TotalsOptions& o, Engine& db, Totals* t) {
  // Has to come first: the run found here supplies the key, type, class and concept that the later
  // reads use.
  if (int status = FindRecordedRun(o.run, db, &t->run); status != kExitOk) return status;
  t->by = o.by;
  if (Status st = ReadCentreTotals(db, t->run.key, o.by, &t->centres); !st.ok()) {
    Complain(Format(Tr("cannot read NVN: %s"), st.message()));
    return kExitUsage;
  }
  // Totals are taken from the novelty centres before the provision adds empty ones further down.
  for (const auto& [centre, c] : t->centres) {
    t->total.novelties += c.novelties;
    t->total.value.Add(c.value);
    t->total.hours.Add(c.hours);
  }
  Status st = FindProvision(db, t->run.concept_code, o.provision_grouping, &t->provision);
  // Two ways out share this branch: an error is reported and ends with kExitUsage, while a payroll
  // without a provision is a success with the centres alone.
  if (!st.ok() || !HasProvision(*t)) {
    if (!st.ok()) Complain(st.message());
    return st.ok() ? kExitOk : kExitUsage;
  }
  std::map<std::string, ExactSum> provision;
  st = ReadProvision(db, t->provision, &provision);
  if (st.ok()) st = ReadEmployees(db, t->run, o.by, provision, &t->employees);
  if (!st.ok()) {
    Complain(st.message());
    return kExitUsage;
  }
  // Naming the key is enough to create a zero sum, so a centre whose employees have no provision
  // is still found by Lines.
  for (const auto& [centre, c] : t->centres) t->centre_provision[centre];
  for (const auto& [code, e] : t->employees) {
    // Creates the centre with zero novelties if it is new. An employee with no bonus and a
    // provision of 40 in centre VEN gives a VEN line with value 0, provision 40 and adjustment
    // -40.
    t->centres[e.centre];  // a centre of a provision and no bonus
    t->centre_provision[e.centre].Add(e.provision);
    // Adds the same amounts that went to the centres, which ApportionCents needs for its parts to
    // make up the total.
    t->total_provision.Add(e.provision);
    if (!e.has_bonus) ++t->without_bonus;
  }
  return kExitOk;
}

}  // namespace

int TotalsCommand(const Args& args) {
  TotalsOptions o;
  if (Status st = ParseTotals(args, &o); !st.ok()) return UsageError(st.message());
  std::unique_ptr<Engine> db;
  if (int status = OpenPayroll(o.run.db, &db); status != kExitOk) return status;
  Totals t;
  if (int status = ReadTotals(o, *db, &t); status != kExitOk) return status;
  // The CSV is written before anything goes to standard output, so a failed write ends with
  // kExitStopped and no totals printed.
  if (!o.csv.empty()) {
    if (Status st = WriteWholeFile(o.csv, CsvTotals(t)); !st.ok()) {
      Complain(st.message());
      return kExitStopped;
    }
  }
  std::string out = o.json ? JsonTotals(t) : TextTotals(t);
  // Left out with JSON, where an extra line would break the document for whoever parses it.
  if (!o.csv.empty() && !o.json) out += Format(Tr("written: %s\n"), o.csv);
  std::fputs(out.c_str(), stdout);
  std::fflush(stdout);
  return kExitOk;
}

}  // namespace tavlo::app
