// The totals of a recorded run for the accounting entry of the bonus: the
// count, value and hours of its novelties per cost centre (NVN's COD_1, or
// COD_2 or COD_3), each the exact sum of its novelties rounded to the cent so
// that the centres add up to the run's total to the cent; and, where the payroll books the bonus
// month by month as a provision, the provision booked in the semester beside the bonus, per
// employee and per centre, with the adjustment (the bonus less the provision).
//
// Thread safety: plain functions on the engine given.
// Failure contract: the readers return the engine's error, or an invalid-use
// error naming what is unfit; nothing throws.
#ifndef TAVLO_APP_TOTALS_H_
#define TAVLO_APP_TOTALS_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/run_setup.h"
#include "tavlo/engine.h"
#include "tavlo/exact_sum.h"

namespace tavlo::app {

struct CentreTotal {
  int64_t novelties = 0;
  ExactSum value;
  ExactSum hours;
};

// The centre's code (trailing blanks cut) -> its totals, in code order.
using CentreTotals = std::map<std::string, CentreTotal>;

// The novelties of the run of `key` totalled by NVN's `column` ("COD_1",
// "COD_2" or "COD_3").
Status ReadCentreTotals(Engine& db, const RunKey& key, const std::string& column,
                        CentreTotals* out);

// A centre's figures in cents: its exact sums rounded to the cent so that the
// centres add up to the run's total (below).
struct CentreFigures {
  std::string centre;
  int64_t novelties = 0;
  int64_t value_cents = 0;
  int64_t hours_cents = 0;
};

// The cents of each part, each its exact sum rounded once, then moved a cent
// where the parts would not add up to `total` (their exact sum) rounded once:
// a cent more for the parts that rounding lowered most, or a cent less for
// those it raised most. Each part ends less than a cent from its exact sum.
std::vector<int64_t> ApportionCents(const std::vector<const ExactSum*>& parts,
                                    const ExactSum& total);

// The figures of every centre, in code order; value and hours apportioned.
std::vector<CentreFigures> Figures(const CentreTotals& centres);

// The lines of the run's summary, each ending in a newline: a heading, then
// "  centre ADM: novelties 5, value 1234.00, hours 40.00" per centre. Empty
// when there are none.
std::string CentreLines(const CentreTotals& centres);

// The centres as a JSON array of {"centre", "novelties", "value", "hours"}.
std::string CentresJson(const CentreTotals& centres);

}  // namespace tavlo::app

#endif  // TAVLO_APP_TOTALS_H_
