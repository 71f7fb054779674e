#include "app/replace_report.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/tr.h"

namespace tavlo::app {
namespace {

std::string Amount(const ExactSum& v) { return v.Fixed(2); }

// The amount shown as `text` ("-12.30") in cents.
long long Cents(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if (c != '.') digits += c;
  }
  return std::strtoll(digits.c_str(), nullptr, 10);
}

// The change from `from` to `to` as shown: the difference of the two amounts
// to the cent, so that the figures printed add up.
std::string Change(const ExactSum& from, const ExactSum& to) {
  long long cents = Cents(Amount(to)) - Cents(Amount(from));
  char buf[64];
  std::snprintf(buf, sizeof buf, "%c%lld.%02lld", cents < 0 ? '-' : '+', std::llabs(cents) / 100,
                std::llabs(cents) % 100);
  return buf;
}

// Two amounts the same to the cent.
bool Same(const ExactSum& a, const ExactSum& b) { return Amount(a) == Amount(b); }

NoveltyAmount Total(const RunNovelties& n) {
  NoveltyAmount t;
  for (const auto& [code, a] : n) {
    t.value.Add(a.value);
    t.hours.Add(a.hours);
  }
  return t;
}

}  // namespace

Status ReadNovelties(Engine& db, const RunKey& key, RunNovelties* out) {
  out->clear();
  std::unique_ptr<ResultSet> rows;
  Status st = db.Query("SELECT EMPLEADO, VALOR, HORAS FROM NVN" + key.where, key.params, &rows);
  if (!st.ok()) return st;
  while (rows->Next()) {
    NoveltyAmount& a = (*out)[rows->Text(0)];
    a.value.Add(rows->Real(1));
    a.hours.Add(rows->Real(2));
  }
  return rows->status();
}

std::string ReplaceReport(const RunNovelties& before, const RunNovelties& after, bool dry_run) {
  std::string added, removed, changed;
  int unchanged = 0;
  for (const auto& [code, a] : after) {
    auto old = before.find(code);
    if (old == before.end()) {
      added +=
          Format(Tr("  added %s: value %s, hours %s\n"), code, Amount(a.value), Amount(a.hours));
    } else if (!Same(old->second.value, a.value) || !Same(old->second.hours, a.hours)) {
      changed += Format(Tr("  changed %s: value %s -> %s, hours %s -> %s\n"), code,
                        Amount(old->second.value), Amount(a.value), Amount(old->second.hours),
                        Amount(a.hours));
    } else {
      ++unchanged;
    }
  }
  for (const auto& [code, a] : before) {
    if (after.contains(code)) continue;
    removed +=
        Format(Tr("  removed %s: value %s, hours %s\n"), code, Amount(a.value), Amount(a.hours));
  }
  NoveltyAmount old_total = Total(before), new_total = Total(after);
  const char* heading = dry_run ? Tr("changes against the novelties it would replace:\n")
                                : Tr("changes against the replaced novelties:\n");
  return heading + added + removed + changed +
         Format(Tr("  %s unchanged\n"), std::to_string(unchanged)) +
         Format(Tr("  novelties %s -> %s\n"), std::to_string(before.size()),
                std::to_string(after.size())) +
         Format(Tr("  total value %s -> %s (%s)\n"), Amount(old_total.value),
                Amount(new_total.value), Change(old_total.value, new_total.value)) +
         Format(Tr("  total hours %s -> %s (%s)\n"), Amount(old_total.hours),
                Amount(new_total.hours), Change(old_total.hours, new_total.hours));
}

}  // namespace tavlo::app
