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
// Failure contract: ReadNovelties() returns the engine's error; nothing
// throws.
#ifndef TAVLO_APP_COMPARE_H_
#define TAVLO_APP_COMPARE_H_

#include <cstdint>
#include <map>
#include <string>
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

// Employee code -> its value and hours in the run.
using RunNovelties = std::map<std::string, NoveltyAmount>;

Status ReadNovelties(Engine& db, const RunKey& key, RunNovelties* out);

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

struct Comparison {
  std::vector<EmployeeChange> employees;  // every employee of either run, in code order
  int64_t old_count = 0, new_count = 0;
  int64_t added = 0, removed = 0, changed = 0, unchanged = 0;
  NoveltyAmount old_total, new_total;
};

Comparison CompareNovelties(const RunNovelties& before, const RunNovelties& after);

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
