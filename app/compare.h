// The novelties of two runs side by side, employee by employee: those added
// and removed, those whose value or hours changed, with the difference of the
// value and its percent of the old one, and the old and new totals. The
// `--replace` report and `tavlo compare` both show this comparison.
//
// Every amount is the exact sum of its novelties; two amounts differ when
// they differ to the cent, and a difference is that of the two amounts as
// shown (to the cent), so that the figures printed add up.
//
// Thread safety: plain functions on the engine given.
// Failure contract: QueryNovelties() and CompareNovelties() return the
// engine's error; nothing throws.
#ifndef TAVLO_APP_COMPARE_H_
#define TAVLO_APP_COMPARE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"
#include "app/run_setup.h"
#include "tavlo/engine.h"
#include "tavlo/exact_sum.h"

namespace tavlo::app {

// The value and hours of an employee's novelties, summed exactly.
struct NoveltyAmount {
  ExactSum value;
  ExactSum hours;
};

// The novelties of a run, EMPLEADO, VALOR and HORAS, from `table` (NVN, or a
// table of the same columns) rows of `key`, in employee code order (bytes),
// for NoveltyReader. A table with an index on EMPLEADO is read through it,
// without a sort.
Status QueryNovelties(Engine& db, std::string_view table, const RunKey& key,
                      std::unique_ptr<ResultSet>* rows);

// The rows of QueryNovelties() employee by employee: each employee's
// novelties summed, one employee held at a time.
class NoveltyReader {
 public:
  explicit NoveltyReader(ResultSet& rows) : rows_(rows) { Step(); }
  // Moves to the next employee; false at the end or on an error (status()).
  bool Next();
  const std::string& employee() const { return employee_; }
  const NoveltyAmount& amount() const { return amount_; }
  // Ok, or the failure that ended the rows.
  const Status& status() const { return status_; }

 private:
  void Step();

  ResultSet& rows_;
  bool more_ = false;  // rows_ stands on a row not read yet
  Status status_;
  std::string employee_;
  NoveltyAmount amount_;
};

enum class Change { kAdded, kRemoved, kChanged, kUnchanged };

// One employee of either run.
struct EmployeeChange {
  std::string employee;
  Change change = Change::kUnchanged;
  NoveltyAmount old_amount;  // nothing when added
  NoveltyAmount new_amount;  // nothing when removed
  int64_t value_cents = 0;   // new less old, as shown
  int64_t hours_cents = 0;
};

// The counts and totals of a comparison; each count of employees.
struct Comparison {
  int64_t old_count = 0, new_count = 0;
  int64_t added = 0, removed = 0, changed = 0, unchanged = 0;
  NoveltyAmount old_total, new_total;
};

// Compares the two runs in one pass over their rows (QueryNovelties(), both
// in code order): counts and totals into *c, and every employee of either run
// to `each`, in code order, as it is met; nothing else is held. Returns the
// first engine error of either side.
Status CompareNovelties(ResultSet& before, ResultSet& after,
                        const std::function<void(const EmployeeChange&)>& each, Comparison* c);

// An amount as shown, "-12.30", and in cents.
std::string AmountText(const ExactSum& v);
int64_t AmountCents(const ExactSum& v);
// Cents as an amount: "12.30", "-0.05", "0.00".
std::string CentsText(int64_t cents);
// Cents as a signed amount: "+12.30", "-0.05", "+0.00".
std::string SignedCents(int64_t cents);
// The change from `from` to `to` as shown: SignedCents of their difference.
std::string Difference(const ExactSum& from, const ExactSum& to);

// The value's difference in percent of the old value, "+12.50"; "" when the
// old value is nothing (an employee added, or an old value of 0.00).
std::string PercentText(const EmployeeChange& e);

// Whether `over` lets the change show: every change but none unchanged when
// not given; else a change of the value by more than the amount, or by more
// than the percent of the old value (all of it when the old value is 0.00).
bool Shows(const EmployeeChange& e, const Threshold& over);

// "added", "removed", "changed", "unchanged": the names JSON and CSV give.
const char* ChangeName(Change c);

}  // namespace tavlo::app

#endif  // TAVLO_APP_COMPARE_H_
