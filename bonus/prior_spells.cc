#include "bonus/prior_spells.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "bonus/day_count.h"
#include "bonus/payroll_sum.h"
#include "bonus/statement.h"
#include "frame/trace.h"
#include "tavlo/calendar.h"
#include "tavlo/routines.h"

namespace tavlo {
namespace {

// The days of the spells walked so far, as their union: spells that share a
// day (overlapping, nested or repeated) make one stretch from the earliest
// start to the latest end, counted once on the commercial calendar; spells
// that share none (apart or touching) stay stretches of their own. Days from
// the start of the bonus period on are the employee's current days and are
// left out of every spell.
class SpellDays {
 public:
  // The bonus period [first, last]; none when first is after last.
  SpellDays(Long first, Long last) : period_first_(first), period_last_(last) {}

  // Adds the days of the spell range [from, to] to the union; returns how
  // much that changed the union's day count. A range that shares no day with
  // the union or the bonus period returns CommercialDays(from, to), a
  // reversed one included (it adds nothing to the union).
  Long Add(Long from, Long to) {
    if (from > to) return CommercialDays(from, to);
    if (period_first_ <= period_last_ && to >= period_first_) to = period_first_ - 1;
    if (from > to) return 0;
    Long before = Days();
    std::vector<std::pair<Long, Long>> kept;
    for (const auto& [a, b] : stretches_) {
      if (b < from || a > to) {
        kept.emplace_back(a, b);
      } else {
        from = std::min(from, a);
        to = std::max(to, b);
      }
    }
    kept.emplace_back(from, to);
    stretches_ = std::move(kept);
    return Days() - before;
  }

 private:
  Long Days() const {
    Long days = 0;
    for (const auto& [a, b] : stretches_) days += CommercialDays(a, b);
    return days;
  }

  Long period_first_;
  Long period_last_;
  std::vector<std::pair<Long, Long>> stretches_;  // no two share a day
};

void CountSpell(Frame& f, Long retired, Long started, SpellDays& days) {
  WorkArea& w = *f.work;
  const Tbc& t = f.TBC;
  Trace(f, "F_Ctl$ ", w.F_CTL, "EMR:F_RETIRO ", retired);
  if (retired > w.F_CTL) Trace(f, "F_Ctl$ ", w.F_CTL, "EMR:F_RETIRO ", retired);
  w.F_CTL = started;
  w.F_FIN = retired;
  Trace(f, "EMR:f_antiguedad ", started, "wFchLim$ ", w.WFCHLIM);
  if (w.WFCHLIM > started) w.F_CTL = w.WFCHLIM;
  Long added = days.Add(WholeDay(w.F_CTL), WholeDay(w.F_FIN));
  w.DIAS_T_T = w.DIAS_T_T + added;
  ExplainedEmployee* x = Explained(f.h);
  if (x != nullptr) {
    x->spells.push_back(
        ExplainedSpell{started, retired, WholeDay(w.F_CTL), WholeDay(w.F_FIN), added, 0, 0});
  }
  Trace(f, "Dias_T_T$ ", w.DIAS_T_T, "F_FIN$ ", TraceDate{w.F_FIN}, "EMR:f_antiguedad ", started,
        "TBC:F_INIACU ", t.F_INIACU);
  if (started < t.F_INIACU) w.F_CTL = t.F_INIACU;
  if (x != nullptr) x->spells.back().sums_from = WholeDay(w.F_CTL);
  w.PRMANT = SumOf(f, t.AGRUP_CPT_AC, w.F_CTL, w.F_FIN, 0, "spell_bonus");
  Trace(f, "PrmAnt$ ", w.PRMANT);
  if (x != nullptr) x->spells.back().bonus_paid = w.PRMANT;
  if (w.PRMANT > 0) w.SINPRM = 1;
  w.W_VLR = 0;
  w.W_HRS = 0;
  w.W_VLR = SumOf(f, t.AGRUP_CPT_BA, w.F_CTL, w.F_FIN, 0, "spell_pay");
  w.W_HRS = SumOf(f, t.AGRUP_CPT_BH, w.F_CTL, w.F_FIN, 1, "spell_hours");
  // Each spell's absence hours take the place of the spell's before.
  if (x != nullptr) {
    for (ExplainedSum& s : x->sums) {
      if (s.role == "spell_absence") s.counted = false;
    }
  }
  w.W_AUS_P = SumOf(f, t.AGRUP_CPT_AU, w.F_CTL, w.F_FIN, 1, "spell_absence");
  w.W_VLR_P = w.W_VLR_P + w.W_VLR;
  w.W_HRS_P = w.W_HRS_P + w.W_HRS;
  Trace(f, "W_VLR$ ", w.W_VLR, "W_HRS$ ", w.W_HRS, " W_VLR$ ", w.W_VLR, " W_HRS$ ", w.W_HRS,
        "W_AUS_P$ ", w.W_AUS_P, "W_VLR_P$ ", w.W_VLR_P, "W_HRS_P$ ", w.W_HRS_P);
}

}  // namespace

void AddPriorSpells(Frame& f) {
  Host& h = f.h;
  WorkArea& w = *f.work;
  SpellDays days(WholeDay(w.F_INI), WholeDay(w.F_FIN));
  w.F_CTL = 0;
  std::string sql = "SELECT * FROM EMR WHERE EMR.EMPLEADO   = ";
  sql += FNSQLFMT(h.EMP.EMPLEADO.View());
  sql += " ";
  sql += "ORDER BY EMR.F_RETIRO";
  SetSql(f.sql2.get(), sql);
  SendOrStop(h, SqlOf(f.sql2.get()), [](Host& host, std::string_view statement) {
    return PriorSpells(host, host.EMP.EMPLEADO.View(), statement);
  });
  while (h.emr.Next()) {
    Long retired = DayNumberOf(h.EMR.F_RETIRO);
    Long started = DayNumberOf(h.EMR.F_ANTIGUEDAD);
    Trace(f, "EMR:F_RETIRO ", retired, "wFchLim$ ", w.WFCHLIM);
    if (!(retired > w.WFCHLIM)) continue;
    CountSpell(f, retired, started, days);
  }
}

}  // namespace tavlo
