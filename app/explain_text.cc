/*
 * Turns the facts noted for one employee into a readable text or one JSON object. ExplanationText
 * appends sections to a Text in the order of the calculation, and the stage flags of
 * ExplainedEmployee decide which sections appear; ExplanationJson reads the same flags but writes
 * null for a stage not reached. Totals are printed as the run noted them, and only a few side
 * figures, such as the base per month, are worked out here. Text figures pass through Grouped and
 * ShownDate, which follow the messages' language, while JSON figures keep one form in every
 * language.
 */
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/explain.h"
#include "app/json_summary.h"
#include "app/tr.h"
#include "tavlo/calendar.h"

namespace tavlo::app {
namespace {

// The form of numbers and dates goes with the messages' language: its
// translation shows the form.
bool CommaDecimals() {
  // Tr's text doubles as a setting: a translation that contains 1.234,56 selects comma decimals,
  // and with them dates as day/month/year. Any other translation leaves the point form, so a
  // translator must keep the sample number exactly.
  return std::string_view(Tr("number and date form: 1,234.56 2026-07-01")).find("1.234,56") !=
         std::string_view::npos;
}

// `digits` (a plain decimal text from printf) with the thousands grouped
// and the decimal mark of the messages' form.
std::string Grouped(const std::string& digits) {
  // Read once, so that the thousands mark and the decimal mark of one number cannot disagree.
  const bool comma = CommaDecimals();
  std::string sign, whole = digits, fraction;
  // The sign is set aside because the grouping counts characters from the right: with it, -123456
  // would have seven characters and come out as -,123,456.
  if (!whole.empty() && whole[0] == '-') {
    sign = "-";
    whole.erase(0, 1);
  }
  if (size_t point = whole.find('.'); point != std::string::npos) {
    fraction = whole.substr(point + 1);
    whole.resize(point);
  }
  std::string out;
  for (size_t i = 0; i < whole.size(); ++i) {
    // A mark goes before a digit when the digits left, that one included, are a multiple of three.
    // For 1285555 that happens at i = 1 (six left) and i = 4 (three left), giving 1,285,555. The
    // test i > 0 keeps a mark from opening a number such as 555.
    if (i > 0 && (whole.size() - i) % 3 == 0) out += comma ? '.' : ',';
    out += whole[i];
  }
  if (!fraction.empty()) out += (comma ? ',' : '.') + fraction;
  return sign + out;
}

// `format` must take exactly one double. The result is plain printf text, not yet grouped.
std::string Printed(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  std::string s = buffer;
  // A small negative rounds to a zero that keeps its sign: -0.001 under %.2f prints -0.00. The
  // sign is dropped so that the reader sees a plain zero.
  if (s == "-0.00" || s == "-0") s.erase(0, 1);
  return s;
}

// A count of days or hours: whole without decimals, else with two.
std::string Figure(double value) {
  // Infinity and NaN print as words, which have no digits to group.
  if (!std::isfinite(value)) return Printed("%f", value);
  // 15 shows as 15 and 7.5 as 7.50. Below 1e15 a double still holds every whole number exactly; a
  // larger one takes the two-decimal form.
  if (value == std::floor(value) && std::fabs(value) < 1e15) return Grouped(Printed("%.0f", value));
  return Grouped(Printed("%.2f", value));
}

// For figures that are integers already, such as limits and day counts, which need no test for a
// fraction.
std::string Whole(Long value) { return Grouped(std::to_string(value)); }

// The shortest text that reads back as `value`; null when it is no number.
std::string JsonNumber(double value) {
  // JSON has no literal for infinity or NaN, and writing one would make the whole line unreadable
  // to a parser.
  if (!std::isfinite(value)) return "null";
  char buffer[64];
  // to_chars without a precision gives the shortest text that reads back exactly, and it ignores
  // the locale, so the decimal mark stays a point.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return "null";
  return std::string(buffer, end);
}

// Zero and negative day numbers stand for no date here, as in ShownDate. The date is always in ISO
// form, whatever the messages' language.
std::string JsonDate(Long day) { return day > 0 ? JsonString(IsoDate(day)) : "null"; }

std::string JsonBool(bool b) { return b ? "true" : "false"; }

// These names are the values of "outcome" in the JSON, so changing one changes the output that a
// consumer reads. The switch has no default, which lets a compiler warn when an enumerator is
// added without a name.
const char* OutcomeName(ExplainedOutcome o) {
  switch (o) {
    case ExplainedOutcome::kNotReached:
      return "not_reached";
    case ExplainedOutcome::kSkipped:
      return "npag";
    case ExplainedOutcome::kNoSalary:
      return "no_salary";
    case ExplainedOutcome::kExcluded:
      return "excluded";
    case ExplainedOutcome::kShort:
      return "short";
    case ExplainedOutcome::kSpellBonusPaid:
      return "spell_bonus_paid";
    case ExplainedOutcome::kShortWithSpells:
      return "short_with_spells";
    case ExplainedOutcome::kNoBase:
      return "no_base";
    case ExplainedOutcome::kNotPositive:
      return "not_positive";
    case ExplainedOutcome::kNovelty:
      return "novelty";
  }
  return "";
}

// Whether the employee has a line in the report, and the observation that
// tells of its missing novelty (the line may add it to one it has).
bool HasLine(const ExplainedEmployee& x) {
  switch (x.outcome) {
    case ExplainedOutcome::kNoSalary:
    case ExplainedOutcome::kNoBase:
    case ExplainedOutcome::kNotPositive:
    case ExplainedOutcome::kNovelty:
      return true;
    default:
      return false;
  }
}

// The texts do not pass through Tr, so the JSON carries them unchanged in every language. Null
// does not mean that there is no line: for kNovelty HasLine is true and the observation is null.
const char* Observation(const ExplainedEmployee& x) {
  switch (x.outcome) {
    case ExplainedOutcome::kNoSalary:
      return "Sin Salario Definido";
    case ExplainedOutcome::kNoBase:
      return "Sin Base de Liquidacion";
    case ExplainedOutcome::kNotPositive:
      return "Sin Novedad";
    default:
      return nullptr;
  }
}

// Absence sums come under two roles, one of them for an earlier spell. ShowAbsences takes both;
// ShowAverage passes over them.
bool IsAbsence(const ExplainedSum& s) { return s.role == "absence" || s.role == "spell_absence"; }

// Collects the output. Line ends each entry with a newline, which is how the finished text comes
// to end with one.
class Text {
 public:
  void Line(const std::string& s) { out_ += s + "\n"; }
  const std::string& str() const { return out_; }

 private:
  std::string out_;
};

// The rows of a sum and its total, indented under its heading.
void ShowSum(Text& t, const ExplainedSum& s) {
  // Kind 1 sums hours, so its rows leave the money out; another kind sums values but still shows
  // each row's hours. An empty sum says so and then shows its total all the same.
  for (const ExplainedRow& r : s.rows) {
    if (s.kind == 1) {
      t.Line(Format(Tr("    %s  %s  %s hours"), r.concept_code, ShownDate(r.day), Figure(r.hours)));
    } else {
      t.Line(Format(Tr("    %s  %s  %s  %s hours"), r.concept_code, ShownDate(r.day),
                    Money(r.value), Figure(r.hours)));
    }
  }
  if (s.rows.empty()) t.Line(Tr("    no rows"));
  t.Line(s.kind == 1 ? Format(Tr("    sum: %s hours"), Figure(s.sum))
                     : Format(Tr("    sum: %s"), Money(s.sum)));
}

// `heading` is a format already translated by the caller, and it must take three strings in this
// order: grouping, first day, last day. An empty grouping shows as a dash.
void ShowSumHeaded(Text& t, const ExplainedSum& s, const char* heading) {
  t.Line(Format(heading, s.grouping.empty() ? std::string("-") : s.grouping, ShownDate(s.from),
                ShownDate(s.to)));
  ShowSum(t, s);
}

// Gives the first sum with that role, or null, so it suits roles expected once. The spell roles
// can occur once per spell and are walked in a loop instead. The pointer leads into x.sums and is
// good only while `x` lives unchanged.
const ExplainedSum* SumOfRole(const ExplainedEmployee& x, std::string_view role) {
  for (const ExplainedSum& s : x.sums) {
    if (s.role == role) return &s;
  }
  return nullptr;
}

// Opens the text for every outcome, so it must use only facts known before any stage of the
// calculation.
void ShowWho(Text& t, const ExplainedEmployee& x) {
  t.Line(Format(Tr("Employee %s, %s"), x.code, x.name));
  std::string contract = x.contract.empty() ? std::string("-") : x.contract;
  if (!x.contract_name.empty()) contract += " (" + x.contract_name + ")";
  t.Line(Format(Tr("  hired %s; contract %s; union relation %s; payroll type %s, class %s; cost "
                   "centre %s"),
                ShownDate(x.hired), contract, x.union_relation.empty() ? "-" : x.union_relation,
                x.type, x.payroll_class, x.cost_centre.empty() ? "-" : x.cost_centre));
}

void ShowSalary(Text& t, const ExplainedEmployee& x) {
  t.Line(Tr("Salary"));
  t.Line(Format(Tr("  current salary: %s a period, from %s (HSL)"), Money(x.salary),
                ShownDate(x.salary_date)));
  // The two dates differ in meaning: previous_date is when the earlier salary began, last_change
  // the day before which it had to be dated.
  if (x.has_previous) {
    t.Line(Format(Tr("  previous salary: %s from %s, the last before the salary change of %s "
                     "(F_ULT_SALAR)"),
                  Money(x.previous), ShownDate(x.previous_date), ShownDate(x.last_change)));
  } else {
    t.Line(Format(Tr("  previous salary: none, no salary of HSL is dated before the salary "
                     "change of %s (F_ULT_SALAR)"),
                  ShownDate(x.last_change)));
  }
}

void ShowPeriod(Text& t, const ExplainedEmployee& x) {
  t.Line(Tr("Period"));
  if (x.from_hire) {
    t.Line(Format(Tr("  from %s, the hire date, later than the semester's start %s (F_IniSem)"),
                  ShownDate(x.from), ShownDate(x.semester_start)));
  } else {
    t.Line(Format(Tr("  from %s, the semester's start (F_IniSem); hired before it"),
                  ShownDate(x.from)));
  }
  t.Line(Format(Tr("  to %s, the semester's end (F_FinalSem)"), ShownDate(x.to)));
  t.Line(Format(Tr("  days on the 360-day calendar: %s"), Figure(x.days)));
  // The fixed-term test comes first because such a contract escapes the minimum however few its
  // days.
  if (x.fixed_contract) {
    // The comparison below is strict: with a minimum of 90, 91 days meet it and 90 are short.
    t.Line(Format(Tr("  minimum: does not apply, contract %s is of fixed term (CTB.FIJO S)"),
                  x.contract));
  } else if (x.days > x.minimum) {
    t.Line(Format(Tr("  minimum: more than %s days (Dias_Minimos); met"), Whole(x.minimum)));
  } else {
    t.Line(Format(Tr("  minimum: more than %s days (Dias_Minimos); short"), Whole(x.minimum)));
    if (x.spells_walked) {
      t.Line(Format(Tr("  union relation %s: the earlier spells (EMR) may make up the days"),
                    x.union_relation));
    } else {
      t.Line(Format(Tr("  union relation %s: earlier spells count only for relation 1 or 4"),
                    x.union_relation.empty() ? "-" : x.union_relation));
    }
  }
  // From here on the text speaks only of earlier spells, so it ends here when none were looked at.
  // Looked at but none found is a different case, and the next line tells it.
  if (!x.spells_walked) return;
  if (x.spells.empty()) t.Line(Tr("  earlier spells: none ended after the semester's start"));
  for (const ExplainedSpell& s : x.spells) {
    t.Line(Format(Tr("  earlier spell %s to %s: counted from %s to %s, adds %s days"),
                  ShownDate(s.started), ShownDate(s.retired), ShownDate(s.from), ShownDate(s.to),
                  Whole(s.days_added)));
    if (s.bonus_paid > 0) {
      t.Line(Format(Tr("    bonus paid in it: %s (from %s)"), Money(s.bonus_paid),
                    ShownDate(s.sums_from)));
    }
  }
  // Needed because the days added may be fewer than the dates of a spell suggest, when it overlaps
  // another spell or the current employment.
  if (x.spells.size() > 0) {
    t.Line(
        Tr("  (days that a spell shares with another or with the current employment count "
           "once)"));
  }
  // A bonus paid in an earlier spell settles the matter, so the total of days is left out; the
  // closing line gives the reason.
  if (x.outcome == ExplainedOutcome::kSpellBonusPaid) return;
  t.Line(Format(Tr("  days with the earlier spells: %s + %s = %s"), Figure(x.days),
                Figure(x.spell_days), Figure(x.days_with_spells)));
}

void ShowAbsences(Text& t, const ExplainedEmployee& x) {
  t.Line(Tr("Absences"));
  bool any = false;
  for (const ExplainedSum& s : x.sums) {
    // The other roles belong to the salary base and are shown by ShowAverage.
    if (!IsAbsence(s)) continue;
    any = true;
    ShowSumHeaded(t, s, Tr("  absence hours, grouping %s, %s to %s:"));
    // A sum that is not counted is still listed, so the sums shown can add up to more than the
    // absence hours in the last line.
    if (!s.counted) t.Line(Tr("    not counted: the next spell's absence hours take its place"));
  }
  if (!any) t.Line(Tr("  none summed: the fixed way takes no absences off"));
  // With 16 hours at 8 hours a day, 2 days come off. Both results come from the noted facts and
  // are not added up again here.
  t.Line(Format(Tr("  %s hours at %s hours a day take off %s days"), Figure(x.absence_hours),
                Figure(x.hours_per_day), Figure(x.absence_days)));
}

// "a + b + c = total" of the terms shown.
std::string Terms(const std::vector<std::string>& terms, const std::string& total) {
  std::string s;
  for (const std::string& term : terms) s += (s.empty() ? "" : " + ") + term;
  // Two terms read as 100.00 + 50.00 = 150.00. A single term stands alone, as repeating it as a
  // total would tell nothing. REQUIRES: at least one term, or the text would begin with the equals
  // sign.
  return terms.size() == 1 ? s : s + " = " + total;
}

// Follows the average in the order a reader can check it: the sums, the projection, the totals,
// the fallback if taken, then the base. Each part shown also leaves a term in pay_terms or
// hour_terms, so that the totals can be written out as additions.
void ShowAverage(Text& t, const ExplainedEmployee& x) {
  t.Line(Format(Tr("Salary base: the average of the pay history (Tipo_Sal %s)"), x.salary_type));
  std::vector<std::string> pay_terms, hour_terms;
  // Spell sums go first, so their terms lead the additions. There may be several of each role.
  for (const ExplainedSum& s : x.sums) {
    if (s.role == "spell_pay") {
      ShowSumHeaded(t, s, Tr("  pay of an earlier spell, grouping %s, %s to %s:"));
      pay_terms.push_back(Money(s.sum));
    } else if (s.role == "spell_hours") {
      ShowSumHeaded(t, s, Tr("  hours of an earlier spell, grouping %s, %s to %s:"));
      hour_terms.push_back(Figure(s.sum));
    }
  }
  if (const ExplainedSum* s = SumOfRole(x, "pay")) {
    ShowSumHeaded(t, *s, Tr("  pay summed, grouping %s, %s to %s:"));
    pay_terms.push_back(Money(s->sum));
  }
  if (x.window_from_hire) t.Line(Tr("    (from the hire date, later than F_IniAcu)"));
  if (const ExplainedSum* s = SumOfRole(x, "hours")) {
    ShowSumHeaded(t, *s, Tr("  hours summed, grouping %s, %s to %s:"));
    hour_terms.push_back(Figure(s->sum));
  }
  if (x.projected) {
    t.Line(Format(Tr("  projection: %s days from %s to %s (F_InicialPr to F_FinalPr); its "
                     "sample: the %s periods before it, %s to %s"),
                  Figure(x.projection_days), ShownDate(x.projection_from),
                  ShownDate(x.projection_to), Whole(x.sample_periods), ShownDate(x.sample_from),
                  ShownDate(x.sample_to)));
    const ExplainedSum* pay = SumOfRole(x, "sample_pay");
    const ExplainedSum* hours = SumOfRole(x, "sample_hours");
    if (pay != nullptr) ShowSumHeaded(t, *pay, Tr("  sample's pay, grouping %s, %s to %s:"));
    if (hours != nullptr) ShowSumHeaded(t, *hours, Tr("  sample's hours, grouping %s, %s to %s:"));
    // Both sums must be there and the hours above zero, as the line shows a division by them. For
    // example, 800,000 / 160 hours x 8 hours a day x 15 days = 600,000.
    if (pay != nullptr && hours != nullptr && hours->sum > 0) {
      t.Line(Format(Tr("  projected pay: %s / %s hours x %s hours a day x %s days = %s"),
                    Money(pay->sum), Figure(hours->sum), Figure(x.hours_per_day),
                    Figure(x.projection_days), Money(x.projected_pay)));
    } else {
      t.Line(Format(Tr("  projected pay: the sample has no hours; its pay is added as it is: %s"),
                    Money(x.projected_pay)));
    }
    pay_terms.push_back(Money(x.projected_pay));
    // The projected hours enter the addition as a product, not a figure: 15 days x 8 hours x
    // factor 1 stands for 120 hours.
    hour_terms.push_back(Format(Tr("%s days x %s hours x factor %s"), Figure(x.projection_days),
                                Figure(x.hours_per_day), Figure(x.factor)));
  } else {
    t.Line(Tr("  no projection: F_InicialPr is not before F_FinalPr"));
  }
  // Terms needs at least one entry, so with no sums and no projection the noted total becomes the
  // only term.
  if (pay_terms.empty()) pay_terms.push_back(Money(x.total_pay));
  if (hour_terms.empty()) hour_terms.push_back(Figure(x.total_hours));
  t.Line(Format(Tr("  total pay: %s"), Terms(pay_terms, Money(x.total_pay))));
  t.Line(Format(Tr("  total hours: %s"), Terms(hour_terms, Figure(x.total_hours))));
  // These two are what the base is divided from. They start as the totals just printed, and the
  // fallback replaces both below, so the total lines must come before it.
  double pay = x.total_pay, hours = x.total_hours;
  if (x.fallback) {
    // This line prices all the days at the current salary. If the salary changed recently, the
    // next line corrects it with the blend, so the two amounts can differ.
    t.Line(Format(Tr("  no pay in the history (%s): the fallback takes the current salary per "
                     "hour %s over the %s days: %s"),
                  Money(x.accumulated_pay), Money(x.hourly), Figure(x.days_with_spells),
                  Money(x.hourly * x.days_with_spells)));
    // The blend splits the days at the salary change. With 180 days and a change 40 days before
    // the end, 140 count at the previous hourly salary and 40 at the current one: at 10 and 12 an
    // hour that is 1,400 + 480 = 1,880.
    if (x.blended) {
      t.Line(Format(Tr("  the salary changed on %s, %s days before the semester's end, fewer than "
                       "%s (Dias_Cambio): the %s days before at the previous salary per hour "
                       "%s, the %s after at the current: %s"),
                    ShownDate(x.last_change), Figure(x.change_days), Whole(x.change_limit),
                    Figure(x.days_with_spells - x.change_days), Money(x.previous_hourly),
                    Figure(x.change_days), Money(x.fallback_pay)));
    } else {
      t.Line(Format(Tr("  the salary changed on %s, %s days before the semester's end, not fewer "
                       "than %s (Dias_Cambio): no blend"),
                    ShownDate(x.last_change), Figure(x.change_days), Whole(x.change_limit)));
    }
    pay = x.fallback_pay;
    hours = x.fallback_hours;
  }
  // Zero hours leave nothing to divide by, so a sentence takes the place of the division.
  if (hours != 0) {
    t.Line(Format(Tr("  base per hour: %s / %s = %s"), Money(pay), Figure(hours),
                  Money(x.hourly_base)));
  } else {
    t.Line(Tr("  base per hour: none, no hours to divide by"));
  }
  // At 10 an hour and 8 hours a day the base is 80 a day and 2,400 a month. The month is worked
  // out here only to be shown; ShowValue uses the daily base.
  t.Line(Format(Tr("  base per day: %s x %s hours = %s; per month of 30 days: %s"),
                Money(x.hourly_base), Figure(x.hours_per_day), Money(x.daily_base),
                Money(x.daily_base * 30)));
  // Tested apart from the fallback, so `blended` must be false when the fallback was not taken;
  // otherwise this would mention a blend that the text above never showed.
  if (x.blended) {
    t.Line(Tr("  the previous salary is used: the fallback blends it"));
  } else {
    t.Line(
        Tr("  the previous salary is not used: only the fallback after a recent change "
           "blends it"));
  }
}

void ShowFixed(Text& t, const ExplainedEmployee& x) {
  t.Line(Format(Tr("Salary base: the fixed salary (Tipo_Sal %s)"),
                x.salary_type.empty() ? "-" : x.salary_type));
  // A salary of 1,500,000 for a period of 15 days gives 100,000 a day and 3,000,000 a month.
  t.Line(Format(Tr("  base per day: %s / %s days = %s; per month of 30 days: %s"), Money(x.salary),
                Figure(x.days_per_period), Money(x.daily_base), Money(x.daily_base * 30)));
  t.Line(Tr("  the previous salary is not used: the fixed way takes the current salary"));
}

void ShowValue(Text& t, const ExplainedEmployee& x) {
  t.Line(Tr("Value"));
  // Starts from the days with the earlier spells, not from x.days, and takes off the days that
  // ShowAbsences has just shown.
  t.Line(Format(Tr("  days paid: %s - %s = %s"), Figure(x.days_with_spells), Figure(x.absence_days),
                Figure(x.days_paid)));
  // With 178 days paid, 15 bonus days, a daily base of 100,000 and a semester of 180 days: 178 x
  // 15 x 100,000 / 180 = 1,483,333.33. The daily base is rounded to two decimals for display, so a
  // check by hand may differ slightly from the noted value.
  t.Line(Format(Tr("  days paid x Dias_Pag x base per day / Dias_Sem = %s x %s x %s / %s = %s"),
                Figure(x.days_paid), Whole(x.bonus_days), Money(x.daily_base),
                Whole(x.semester_days), Money(x.value)));
}

// The last line: the novelty, or why there is none.
void ShowOutcome(Text& t, const ExplainedEmployee& x) {
  switch (x.outcome) {
    case ExplainedOutcome::kNovelty:
      // The hours are the days paid times the hours a day: 178 x 8 = 1,424.
      t.Line(Format(Tr("Novelty: %s, %s hours (%s days paid x %s hours), dated %s"),
                    Money(x.novelty_value), Figure(x.novelty_hours), Figure(x.days_paid),
                    Figure(x.hours_per_day), ShownDate(x.novelty_date)));
      return;
    case ExplainedOutcome::kSkipped:
      t.Line(Tr("No novelty: left out by NPag S; the report has no line for it"));
      return;
    case ExplainedOutcome::kNoSalary:
      t.Line(
          Tr("No novelty: no salary in HSL on or before the period's last day; the report's "
             "line says \"Sin Salario Definido\""));
      return;
    case ExplainedOutcome::kExcluded:
      t.Line(
          Tr("No novelty: excluded by the company's code (EMP.COD_EXCL is VSY.COD_EXCL); the "
             "report has no line for it"));
      return;
    case ExplainedOutcome::kShort:
      // Quotes the days of the current employment alone; kShortWithSpells quotes the total with
      // the earlier spells, against the same minimum.
      t.Line(Format(Tr("No novelty: %s days are short of the minimum (more than %s); the report "
                       "has no line for it"),
                    Figure(x.days), Whole(x.minimum)));
      return;
    case ExplainedOutcome::kSpellBonusPaid:
      t.Line(
          Tr("No novelty: the bonus was paid in an earlier spell; the report has no line for "
             "it"));
      return;
    case ExplainedOutcome::kShortWithSpells:
      t.Line(Format(Tr("No novelty: %s days with the earlier spells are short of the minimum "
                       "(more than %s); the report has no line for it"),
                    Figure(x.days_with_spells), Whole(x.minimum)));
      return;
    case ExplainedOutcome::kNoBase:
      t.Line(
          Tr("No novelty: no base (a divisor is zero or a figure is no number); the report's "
             "line says \"Sin Base de Liquidacion\""));
      return;
    case ExplainedOutcome::kNotPositive:
      t.Line(Tr("No novelty: the value is not positive; the report's line says \"Sin Novedad\""));
      return;
    // Nothing was decided for the employee, so the text ends without a closing line. The JSON
    // tells it as "not_reached".
    case ExplainedOutcome::kNotReached:
      return;
  }
}

// "of" names the quantity that was summed, while each row carries both its value and its hours. A
// consumer must therefore read "of" before checking the rows against "sum".
std::string JsonSumOf(const ExplainedSum& s) {
  std::string j = "{\"role\": " + JsonString(s.role) + ", \"grouping\": " + JsonString(s.grouping) +
                  ", \"from\": " + JsonDate(s.from) + ", \"to\": " + JsonDate(s.to) +
                  ", \"of\": " + JsonString(s.kind == 1 ? "hours" : "value") +
                  ", \"counted\": " + JsonBool(s.counted) + ", \"sum\": " + JsonNumber(s.sum) +
                  ", \"rows\": [";
  for (size_t i = 0; i < s.rows.size(); ++i) {
    const ExplainedRow& r = s.rows[i];
    // The std::string is needed: two plain literals cannot be joined with +.
    j += (i ? ", " : "") + std::string("{\"concept\": ") + JsonString(r.concept_code) +
         ", \"date\": " + JsonDate(r.day) + ", \"value\": " + JsonNumber(r.value) +
         ", \"hours\": " + JsonNumber(r.hours) + "}";
  }
  return j + "]}";
}

}  // namespace

std::string Money(double value) {
  // Kept out of Grouped because infinity and NaN are words, not digits.
  if (!std::isfinite(value)) return Printed("%f", value);
  return Grouped(Printed("%.2f", value));
}

std::string ShownDate(Long day) {
  if (day <= 0) return Tr("(no date)");
  std::string iso = IsoDate(day);
  // The cuts below count on the ten characters of YYYY-MM-DD. A text of another length is returned
  // as it is, since cutting past its end would throw.
  if (!CommaDecimals() || iso.size() != 10) return iso;
  // From 2026-07-01, position 8 gives 01, position 5 gives 07 and position 0 gives 2026:
  // 01/07/2026.
  return iso.substr(8, 2) + "/" + iso.substr(5, 2) + "/" + iso.substr(0, 4);
}

// Each section is guarded by the flag of its stage, so that figures the run never reached are left
// out and not shown as if computed. A new section needs the same care.
std::string ExplanationText(const ExplainedEmployee& x) {
  Text t;
  ShowWho(t, x);
  // An employee left out or without a salary gets only the identity and the reason, as the later
  // sections all build on the salary.
  if (x.outcome == ExplainedOutcome::kSkipped) {
    ShowOutcome(t, x);
    return t.str();
  }
  if (!x.has_salary) {
    ShowOutcome(t, x);
    return t.str();
  }
  ShowSalary(t, x);
  if (x.days_reached) ShowPeriod(t, x);
  if (x.base_reached) {
    if (x.average) {
      ShowAverage(t, x);
    } else {
      ShowFixed(t, x);
    }
  }
  // Absences come with the value and not with the period, because their days are taken off in the
  // first line of the value.
  if (x.value_reached) {
    ShowAbsences(t, x);
    ShowValue(t, x);
  }
  ShowOutcome(t, x);
  return t.str();
}

// The top-level keys are written for every outcome: a stage not reached is null, and "sums" is an
// array that may be empty. Strings go through JsonString and doubles through JsonNumber, which
// keeps the line valid whatever the data holds.
std::string ExplanationJson(const ExplainedEmployee& x) {
  const char* observation = Observation(x);
  std::string j =
      "{\"employee\": " + JsonString(x.code) + ", \"name\": " + JsonString(x.name) +
      ", \"hired\": " + JsonDate(x.hired) + ", \"contract\": " + JsonString(x.contract) +
      ", \"contract_name\": " + JsonString(x.contract_name) +
      ", \"union_relation\": " + JsonString(x.union_relation) +
      ", \"type\": " + JsonString(x.type) + ", \"class\": " + JsonString(x.payroll_class) +
      ", \"cost_centre\": " + JsonString(x.cost_centre) +
      ", \"outcome\": " + JsonString(OutcomeName(x.outcome)) +
      ", \"line\": " + JsonBool(HasLine(x)) + ", \"observation\": " +
      (observation != nullptr ? JsonString(observation) : std::string("null"));
  j += ", \"salary\": ";
  if (x.has_salary) {
    // Without a previous salary both its value and its date are null; passing 0 to JsonDate gives
    // the null date.
    j += "{\"value\": " + JsonNumber(x.salary) + ", \"date\": " + JsonDate(x.salary_date) +
         ", \"per_hour\": " + JsonNumber(x.hourly) +
         ", \"days_per_period\": " + JsonNumber(x.days_per_period) +
         ", \"hours_per_day\": " + JsonNumber(x.hours_per_day) +
         ", \"last_change\": " + JsonDate(x.last_change) +
         ", \"previous\": " + (x.has_previous ? JsonNumber(x.previous) : std::string("null")) +
         ", \"previous_date\": " + JsonDate(x.has_previous ? x.previous_date : 0) +
         ", \"previous_per_hour\": " + JsonNumber(x.previous_hourly) + "}";
  } else {
    j += "null";
  }
  j += ", \"period\": ";
  // The same flag opens ShowPeriod in the text. Integers use std::to_string, as they have no
  // infinity or NaN to guard against.
  if (x.days_reached) {
    j += "{\"semester_start\": " + JsonDate(x.semester_start) +
         ", \"semester_end\": " + JsonDate(x.semester_end) + ", \"from\": " + JsonDate(x.from) +
         ", \"from_hire\": " + JsonBool(x.from_hire) + ", \"to\": " + JsonDate(x.to) +
         ", \"days\": " + JsonNumber(x.days) +
         ", \"fixed_contract\": " + JsonBool(x.fixed_contract) +
         ", \"minimum\": " + std::to_string(x.minimum) +
         ", \"minimum_applies\": " + JsonBool(x.minimum_applies) +
         ", \"spells_counted\": " + JsonBool(x.spells_walked) + ", \"spells\": [";
    for (size_t i = 0; i < x.spells.size(); ++i) {
      const ExplainedSpell& s = x.spells[i];
      j += (i ? ", " : "") + std::string("{\"started\": ") + JsonDate(s.started) +
           ", \"retired\": " + JsonDate(s.retired) + ", \"from\": " + JsonDate(s.from) +
           ", \"to\": " + JsonDate(s.to) + ", \"days_added\": " + std::to_string(s.days_added) +
           ", \"bonus_paid\": " + JsonNumber(s.bonus_paid) + "}";
    }
    j += "], \"spell_days\": " + JsonNumber(x.spell_days) +
         ", \"days_with_spells\": " + JsonNumber(x.days_with_spells) + "}";
  } else {
    j += "null";
  }
  j += ", \"way\": ";
  // Null here means that no base was reached, so a consumer can tell it from either way of
  // computing one.
  j += !x.base_reached ? std::string("null") : JsonString(x.average ? "average" : "fixed");
  j += ", \"base\": ";
  if (x.base_reached) {
    j += "{\"salary_type\": " + JsonString(x.salary_type);
    // The average's own keys are absent in the fixed way, not null, so a consumer should read
    // "way" first.
    if (x.average) {
      j += ", \"from\": " + JsonDate(x.window_from) + ", \"to\": " + JsonDate(x.window_to) +
           ", \"projected\": " + JsonBool(x.projected) +
           ", \"projection_days\": " + JsonNumber(x.projection_days) +
           ", \"projection_from\": " + JsonDate(x.projection_from) +
           ", \"projection_to\": " + JsonDate(x.projection_to) +
           ", \"sample_from\": " + JsonDate(x.sample_from) +
           ", \"sample_to\": " + JsonDate(x.sample_to) +
           ", \"sample_periods\": " + std::to_string(x.sample_periods) +
           ", \"projected_pay\": " + JsonNumber(x.projected_pay) +
           ", \"factor\": " + JsonNumber(x.factor) + ", \"total_pay\": " + JsonNumber(x.total_pay) +
           ", \"total_hours\": " + JsonNumber(x.total_hours) +
           ", \"fallback\": " + JsonBool(x.fallback) +
           ", \"change_days\": " + JsonNumber(x.change_days) +
           ", \"blended\": " + JsonBool(x.blended) +
           ", \"fallback_pay\": " + JsonNumber(x.fallback_pay) +
           ", \"fallback_hours\": " + JsonNumber(x.fallback_hours) +
           ", \"per_hour\": " + JsonNumber(x.hourly_base);
    }
    // Common to both ways. The month is the daily base times 30, as in the text.
    j += ", \"per_day\": " + JsonNumber(x.daily_base) +
         ", \"per_month\": " + JsonNumber(x.daily_base * 30) + "}";
  } else {
    j += "null";
  }
  j += ", \"sums\": [";
  // Written without a stage flag: whatever sums were noted are listed, even when a later stage was
  // not reached.
  for (size_t i = 0; i < x.sums.size(); ++i) j += (i ? ", " : "") + JsonSumOf(x.sums[i]);
  j += "], \"value\": ";
  if (x.value_reached) {
    // "hours" is the same figure as in "novelty" below, but here it appears as soon as the value
    // is reached, even if no novelty was written.
    j += "{\"absence_hours\": " + JsonNumber(x.absence_hours) +
         ", \"absence_days\": " + JsonNumber(x.absence_days) +
         ", \"days_paid\": " + JsonNumber(x.days_paid) +
         ", \"dias_pag\": " + std::to_string(x.bonus_days) +
         ", \"dias_sem\": " + std::to_string(x.semester_days) +
         ", \"value\": " + JsonNumber(x.value) + ", \"hours\": " + JsonNumber(x.novelty_hours) +
         "}";
  } else {
    j += "null";
  }
  j += ", \"novelty\": ";
  // Depends on the novelty having been written, not on the outcome's name, because the sequence
  // and date belong to the written row.
  if (x.novelty_written) {
    j += "{\"value\": " + JsonNumber(x.novelty_value) +
         ", \"hours\": " + JsonNumber(x.novelty_hours) + ", \"date\": " + JsonDate(x.novelty_date) +
         ", \"sequence\": " + std::to_string(x.novelty_sequence) + "}";
  } else {
    j += "null";
  }
  // The newline ends the object's line, so the output for several employees is one object a line.
  return j + "}\n";
}

}  // namespace tavlo::app
