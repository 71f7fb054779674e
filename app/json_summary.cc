/*
 * Writes the result of a run as one line of JSON, put together by joining strings. JsonSummary
 * lays out the outer object; the small helpers return finished pieces of JSON, and Member joins a
 * name to such a piece. Texts therefore go through JsonString where they become values, and money
 * and hours through Amount. For a replacing run, Replaced compares the amounts before and after by
 * employee.
 */
#include "app/json_summary.h"

#include <cmath>
#include <cstdio>

namespace tavlo::app {
namespace {

// JSON has no NaN or infinity, so these become null. Other amounts get two decimals: 1234.5 gives
// 1234.50.
std::string Amount(double v) {
  if (!std::isfinite(v)) return "null";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// Two amounts the same to the cent, as the text of the replace report tells
// them apart.
bool SameToTheCent(double a, double b) { return Amount(a) == Amount(b); }

std::string Strings(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (size_t i = 0; i < texts.size(); ++i) out += (i > 0 ? ", " : "") + JsonString(texts[i]);
  return out + "]";
}

// `value` must be JSON already; a plain text has to go through JsonString first, or it lands
// unquoted.
std::string Member(std::string_view name, const std::string& value) {
  return JsonString(name) + ": " + value;
}

std::string Novelty(const std::string& code, const NoveltyAmount& a) {
  return "{" + Member("employee", JsonString(code)) + ", " + Member("value", Amount(a.value)) +
         ", " + Member("hours", Amount(a.hours)) + "}";
}

// Sums the unrounded amounts and rounds once, so a total can differ from the sum of the amounts
// shown: two of 0.004 show as 0.00 each but total 0.01.
std::string Totals(const RunNovelties& n) {
  NoveltyAmount t;
  for (const auto& [code, a] : n) {
    t.value += a.value;
    t.hours += a.hours;
  }
  return "{" + Member("novelties", std::to_string(n.size())) + ", " +
         Member("value", Amount(t.value)) + ", " + Member("hours", Amount(t.hours)) + "}";
}

// What the run changed against the novelties it replaced, employees in code
// order: the same cases as the text of ReplaceReport().
std::string Replaced(const RunSummary& s) {
  if (!s.replacing) return "null";
  std::vector<std::string> added, removed, changed;
  int64_t unchanged = 0;
  // The pass over `after` finds the added, changed and unchanged employees; those only in `before`
  // need the second loop. A move from 10.001 to 10.004 counts as unchanged, since both print as
  // 10.00.
  for (const auto& [code, a] : s.after) {
    auto old = s.before.find(code);
    if (old == s.before.end()) {
      added.push_back(Novelty(code, a));
    } else if (!SameToTheCent(old->second.value, a.value) ||
               !SameToTheCent(old->second.hours, a.hours)) {
      changed.push_back("{" + Member("employee", JsonString(code)) + ", " +
                        Member("old_value", Amount(old->second.value)) + ", " +
                        Member("new_value", Amount(a.value)) + ", " +
                        Member("old_hours", Amount(old->second.hours)) + ", " +
                        Member("new_hours", Amount(a.hours)) + "}");
    } else {
      ++unchanged;
    }
  }
  for (const auto& [code, a] : s.before) {
    if (!s.after.contains(code)) removed.push_back(Novelty(code, a));
  }
  // Joins items that are JSON already; Strings would quote them a second time.
  auto list = [](const std::vector<std::string>& items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) out += (i > 0 ? ", " : "") + items[i];
    return out + "]";
  };
  return "{" + Member("deleted", std::to_string(s.replaced)) + ", " + Member("added", list(added)) +
         ", " + Member("removed", list(removed)) + ", " + Member("changed", list(changed)) + ", " +
         Member("unchanged", std::to_string(unchanged)) + ", " +
         Member("old_total", Totals(s.before)) + ", " + Member("new_total", Totals(s.after)) + "}";
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // Plain char may be signed, which would make UTF-8 bytes from 0x80 up negative, hence below
    // 0x20, and escape them.
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string JsonSummary(const RunSummary& s) {
  // The codes are written as strings, which keeps leading zeros such as those of class 01.
  std::string run =
      "{" + Member("concept", JsonString(s.concept_code)) + ", " +
      Member("type", JsonString(s.type)) + ", " + Member("class", JsonString(s.class_nom)) + ", " +
      Member("year", JsonString(s.year)) + ", " + Member("month", JsonString(s.month)) + ", " +
      Member("period", JsonString(s.period)) + ", " + Member("prd", JsonString(s.prd)) + ", " +
      Member("run_number", JsonString(s.run_number)) + "}";
  return "{" + Member("run", run) + ", " + Member("dry_run", s.dry_run ? "true" : "false") + ", " +
         Member("novelties", std::to_string(s.novelties)) + ", " +
         Member("total_value", Amount(s.total_value)) + ", " +
         Member("total_hours", Amount(s.total_hours)) + ", " +
         Member("lines_without_novelty", std::to_string(s.lines_without_novelty)) + ", " +
         Member("value_without_novelty", Amount(s.value_without_novelty)) + ", " +
         Member("files", Strings(s.files)) + ", " + Member("replaced", Replaced(s)) + ", " +
         Member("warnings", Strings(s.warnings)) + ", " +
         Member("not_written", Strings(s.not_written)) + "}\n";
}

}  // namespace tavlo::app
