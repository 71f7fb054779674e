/*
 * Collects what a replacement changed and words it as the text of a report. CompareReplaced()
 * leaves the matching of the two result sets to CompareNovelties() and keeps the changed employees
 * through a callback, with the counts written straight into the same Replaced. ReplaceReport()
 * reads nothing but that struct, so it needs neither result set any more.
 */
#include "app/replace_report.h"

#include "app/tr.h"

namespace tavlo::app {

Status CompareReplaced(ResultSet& before, ResultSet& after, Replaced* out) {
  // The callback only appends, so entries from an earlier use of *out must go first.
  out->changes.clear();
  return CompareNovelties(
      before, after,
      [out](const EmployeeChange& e) {
        if (e.change != Change::kUnchanged) out->changes.push_back(e);
      },
      &out->counts);
}

std::string ReplaceReport(const Replaced& r, bool dry_run) {
  const Comparison& c = r.counts;
  // One buffer per kind lets a single pass group the lines while keeping their order within each
  // group: A removed, then B added, prints B first.
  std::string added, removed, changed;
  for (const EmployeeChange& e : r.changes) {
    const std::string& code = e.employee;
    switch (e.change) {
      case Change::kAdded:
        added += Format(Tr("  added %s: value %s, hours %s\n"), code,
                        AmountText(e.new_amount.value), AmountText(e.new_amount.hours));
        break;
      case Change::kRemoved:
        removed += Format(Tr("  removed %s: value %s, hours %s\n"), code,
                          AmountText(e.old_amount.value), AmountText(e.old_amount.hours));
        break;
      case Change::kChanged:
        changed += Format(Tr("  changed %s: value %s -> %s, hours %s -> %s\n"), code,
                          AmountText(e.old_amount.value), AmountText(e.new_amount.value),
                          AmountText(e.old_amount.hours), AmountText(e.new_amount.hours));
        break;
      // CompareReplaced() stores no such entry; these employees appear only in the count below.
      case Change::kUnchanged:
        break;
    }
  }
  const char* heading = dry_run ? Tr("changes against the novelties it would replace:\n")
                                : Tr("changes against the replaced novelties:\n");
  return heading + added + removed + changed +
         Format(Tr("  %s unchanged\n"), std::to_string(c.unchanged)) +
         Format(Tr("  novelties %s -> %s\n"), std::to_string(c.old_count),
                std::to_string(c.new_count)) +
         Format(Tr("  total value %s -> %s (%s)\n"), AmountText(c.old_total.value),
                AmountText(c.new_total.value), Difference(c.old_total.value, c.new_total.value)) +
         Format(Tr("  total hours %s -> %s (%s)\n"), AmountText(c.old_total.hours),
                AmountText(c.new_total.hours), Difference(c.old_total.hours, c.new_total.hours));
}

}  // namespace tavlo::app
