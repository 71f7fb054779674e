// What the run computes for the employees it is asked to explain: the facts
// that the routines and the bonus steps note as they compute, for
// `tavlo explain` to show.
//
// The command points Host::explanation at one Explanation before it calls
// the procedure; the employee loop calls Begin() with each employee it
// takes, and from then on ThisEmployee() is that employee's facts when it is
// one of those asked for, null otherwise. Every note is taken where the run
// computes the figure: a sum's rows are noted by the routine that adds them,
// as it adds each one, so the rows noted add up to the sum noted. With no
// explanation (the normal run) Host::explanation is null and nothing is
// noted.
//
// Thread safety: belongs to the Host of one thread.
// Failure contract: plain data; nothing fails.
#ifndef TAVLO_EXPLANATION_H_
#define TAVLO_EXPLANATION_H_

#include <string>
#include <string_view>
#include <vector>

#include "tavlo/ascii.h"
#include "tavlo/types.h"

namespace tavlo {

// One ACU row added into a sum.
struct ExplainedRow {
  std::string concept_code;
  Long day = 0;
  double value = 0;
  double hours = 0;
};

// One sum of a grouping over a range of days (O_SALPRO), with the rows it
// added in the order added. `role` says what the run summed it for.
struct ExplainedSum {
  std::string role;  // "pay", "hours", "absence", "sample_pay", "sample_hours",
                     // "spell_bonus", "spell_pay", "spell_hours", "spell_absence"
  std::string grouping;
  Long from = 0;
  Long to = 0;
  int kind = 0;  // 0 values, 1 hours
  std::vector<ExplainedRow> rows;
  double sum = 0;
  bool counted = true;  // false: a later sum took its place
};

// One earlier employment spell the run walked.
struct ExplainedSpell {
  Long started = 0;  // EMR.F_ANTIGUEDAD
  Long retired = 0;  // EMR.F_RETIRO
  Long from = 0;     // the first day counted (F_IniSem at the earliest)
  Long to = 0;
  Long days_added = 0;  // what the spell added to the union of the spells
  Long sums_from = 0;   // the first day of its pay sums (F_IniAcu at the earliest)
  double bonus_paid = 0;
};

// Why an employee got no novelty; kNovelty when it got one.
enum class ExplainedOutcome {
  kNotReached,       // the loop never took the employee (not in the run)
  kSkipped,          // NPag S
  kNoSalary,         // no salary on or before the period's last day
  kExcluded,         // the company's exclusion code
  kShort,            // not more than Dias_Minimos days, no spells to count
  kSpellBonusPaid,   // an earlier spell has the bonus paid
  kShortWithSpells,  // still short with the earlier spells
  kNoBase,           // a value that cannot be a bonus (a zero divisor)
  kNotPositive,      // zero or less
  kNovelty,
};

struct ExplainedEmployee {
  std::string code;
  std::string name;
  Long hired = 0;
  std::string contract;
  std::string contract_name;
  bool fixed_contract = false;
  std::string union_relation;
  std::string type;
  std::string payroll_class;
  std::string cost_centre;
  ExplainedOutcome outcome = ExplainedOutcome::kNotReached;

  // The salary.
  bool has_salary = false;
  Long salary_date = 0;
  double salary = 0;
  double days_per_period = 0;  // TNM.DIAS_P
  double hours_per_day = 0;    // TNM.HRS_DIA
  double hourly = 0;           // GLO.W_SALH_ACT
  Long last_change = 0;        // EMP.F_ULT_SALAR
  bool has_previous = false;
  Long previous_date = 0;
  double previous = 0;
  double previous_hourly = 0;  // GLO.W_SALH_ANT

  // The period.
  Long semester_start = 0;
  Long semester_end = 0;
  Long from = 0;
  Long to = 0;
  bool from_hire = false;
  double days = 0;  // before the spells
  Long minimum = 0;
  bool days_reached = false;  // the days were counted (not excluded)
  bool minimum_applies = false;
  bool spells_walked = false;
  std::vector<ExplainedSpell> spells;
  double spell_days = 0;
  double days_with_spells = 0;

  // The way.
  std::string salary_type;
  bool average = false;
  bool base_reached = false;
  Long window_from = 0;  // the accumulation's range
  Long window_to = 0;
  bool window_from_hire = false;
  bool projected = false;
  double projection_days = 0;
  Long projection_from = 0;  // F_InicialPr
  Long projection_to = 0;    // F_FinalPr
  Long sample_from = 0;
  Long sample_to = 0;
  Long sample_periods = 0;
  double projected_pay = 0;  // the sample's pay per hour over the projection's days
  double factor = 1;
  double total_pay = 0;
  double total_hours = 0;
  double accumulated_pay = 0;  // the sum that decides the fallback
  bool fallback = false;
  double change_days = 0;
  Long change_limit = 0;  // Dias_Cambio
  bool blended = false;
  double fallback_pay = 0;
  double fallback_hours = 0;
  double hourly_base = 0;
  double daily_base = 0;  // SAL_PRO_LIQ
  std::vector<ExplainedSum> sums;

  // The value.
  bool value_reached = false;
  double absence_hours = 0;
  double absence_days = 0;
  double days_paid = 0;
  Long bonus_days = 0;     // Dias_Pag
  Long semester_days = 0;  // Dias_Sem
  double value = 0;
  double novelty_hours = 0;
  bool novelty_written = false;
  double novelty_value = 0;
  Long novelty_date = 0;
  Long novelty_sequence = 0;
};

struct Explanation {
  // The employees asked for, each matched as DebugEmp is (letter case and
  // trailing blanks aside); `every`: all that the loop takes.
  std::vector<std::string> wanted;
  bool every = false;
  std::vector<ExplainedEmployee> employees;  // in the order the loop took them
  ExplainedEmployee* current = nullptr;

  static std::string Key(std::string_view code) { return AsciiUpper(TrimRight(code)); }

  // The loop takes `code`: its facts from now on, when asked for.
  void Begin(std::string_view code) {
    current = nullptr;
    bool asked = every;
    for (const std::string& w : wanted) asked = asked || Key(w) == Key(code);
    if (!asked) return;
    employees.emplace_back();
    current = &employees.back();
    current->code = std::string(TrimRight(code));
  }
};

}  // namespace tavlo

#endif  // TAVLO_EXPLANATION_H_
