/*
 * Builds the JSON summary of a run by joining strings, with no document tree in between.
 * JsonSummary nests the pieces the helpers return: texts go through JsonString, amounts through
 * JsonAmount, and ReplacedJson sorts the changes of a replacing run into lists. Each helper
 * returns finished JSON, so a caller adds only the separators and must not quote a result again.
 */
#include "app/json_summary.h"

#include <cmath>
#include <cstdio>

#include "app/run_csv.h"
#include "app/totals.h"

namespace tavlo::app {
namespace {

// The length of the UTF-8 sequence that `s` starts with, 2 to 4 bytes; 0
// when its first byte starts none: a byte that cannot lead, a sequence cut
// short, an overlong form, a surrogate or a code point beyond U+10FFFF.
size_t Utf8SequenceLength(std::string_view s) {
  // Reads past the end give 0, which is below every continuation byte, so a sequence cut short
  // fails the range checks without a length test: E2 82 at the end of the text has at(2) == 0 and
  // yields 0.
  auto at = [&](size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
  unsigned lead = at(0);
  size_t n = 0;
  unsigned low = 0x80, high = 0xbf;  // the range of the second byte
  // C0 and C1 are left out because they could only start overlong forms of ASCII.
  if (lead >= 0xc2 && lead <= 0xdf) {
    n = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    n = 3;
    if (lead == 0xe0) low = 0xa0;   // overlong below U+0800
    if (lead == 0xed) high = 0x9f;  // the surrogates
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    n = 4;
    if (lead == 0xf0) low = 0x90;   // overlong below U+10000
    if (lead == 0xf4) high = 0x8f;  // beyond U+10FFFF
  } else {
    return 0;
  }
  // Only the second byte has a range that depends on the lead: E0 80 80 fails here since 80 is
  // below A0, while E2 82 AC passes and gives 3.
  if (at(1) < low || at(1) > high) return 0;
  for (size_t i = 2; i < n; ++i) {
    if (at(i) < 0x80 || at(i) > 0xbf) return 0;
  }
  return n;
}

std::string Strings(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (size_t i = 0; i < texts.size(); ++i) out += (i > 0 ? ", " : "") + JsonString(texts[i]);
  return out + "]";
}

// `value` goes in as it is, so it must be JSON already; a plain text has to pass through
// JsonString first.
std::string Member(std::string_view name, const std::string& value) {
  return JsonString(name) + ": " + value;
}

std::string Novelty(const std::string& code, const NoveltyAmount& a) {
  return "{" + Member("employee", JsonString(code)) + ", " + Member("value", JsonAmount(a.value)) +
         ", " + Member("hours", JsonAmount(a.hours)) + "}";
}

std::string Totals(int64_t employees, const NoveltyAmount& t) {
  return "{" + Member("novelties", std::to_string(employees)) + ", " +
         Member("value", JsonAmount(t.value)) + ", " + Member("hours", JsonAmount(t.hours)) + "}";
}

// What the run changed against the novelties it replaced, employees in code
// order: the comparison of the text of ReplaceReport().
std::string ReplacedJson(const RunSummary& s) {
  // "replaced" is null when nothing was replaced, which a reader can tell from a replacement that
  // changed nothing: that one is an object with empty lists.
  if (!s.replacing || s.replacement == nullptr) return "null";
  const Comparison& c = s.replacement->counts;
  std::vector<std::string> added, removed, changed;
  // Each list keeps the order of `changes`, as items are only appended.
  for (const EmployeeChange& e : s.replacement->changes) {
    switch (e.change) {
      case Change::kAdded:
        added.push_back(Novelty(e.employee, e.new_amount));
        break;
      case Change::kRemoved:
        removed.push_back(Novelty(e.employee, e.old_amount));
        break;
      case Change::kChanged:
        changed.push_back("{" + Member("employee", JsonString(e.employee)) + ", " +
                          Member("old_value", JsonAmount(e.old_amount.value)) + ", " +
                          Member("new_value", JsonAmount(e.new_amount.value)) + ", " +
                          Member("old_hours", JsonAmount(e.old_amount.hours)) + ", " +
                          Member("new_hours", JsonAmount(e.new_amount.hours)) + "}");
        break;
      // Unchanged employees are not listed; they appear only as the count c.unchanged.
      case Change::kUnchanged:
        break;
    }
  }
  // Unlike Strings(), joins items that are JSON objects already, so they are not quoted.
  auto list = [](const std::vector<std::string>& items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) out += (i > 0 ? ", " : "") + items[i];
    return out + "]";
  };
  return "{" + Member("deleted", std::to_string(s.replaced)) + ", " + Member("added", list(added)) +
         ", " + Member("removed", list(removed)) + ", " + Member("changed", list(changed)) + ", " +
         Member("unchanged", std::to_string(c.unchanged)) + ", " +
         Member("old_total", Totals(c.old_count, c.old_total)) + ", " +
         Member("new_total", Totals(c.new_count, c.new_total)) + "}";
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  size_t i = 0;
  while (i < text.size()) {
    unsigned char u = static_cast<unsigned char>(text[i]);
    if (u >= 0x80) {
      // The rest of the text is passed, not one character, so that the check sees the bytes that
      // follow the lead.
      size_t n = Utf8SequenceLength(text.substr(i));
      if (n == 0) {
        out += "\\ufffd";
        ++i;
      } else {
        out.append(text.substr(i, n));
        i += n;
      }
      continue;
    }
    if (u == '"' || u == '\\') {
      out += '\\';
      out += static_cast<char>(u);
    } else if (u < 0x20 || u == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", u);
      out += buf;
    } else {
      out += static_cast<char>(u);
    }
    ++i;
  }
  return out + "\"";
}

std::string JsonSummary(const RunSummary& s) {
  // The key's parts are written as strings, numeric ones included, so a leading zero as in "01"
  // survives.
  std::string run =
      "{" + Member("concept", JsonString(s.concept_code)) + ", " +
      Member("type", JsonString(s.type)) + ", " + Member("class", JsonString(s.class_nom)) + ", " +
      Member("year", JsonString(s.year)) + ", " + Member("month", JsonString(s.month)) + ", " +
      Member("period", JsonString(s.period)) + ", " + Member("prd", JsonString(s.prd)) + ", " +
      Member("run_number", JsonString(s.run_number)) + "}";
  return "{" + Member("run", run) + ", " + Member("dry_run", s.dry_run ? "true" : "false") + ", " +
         Member("novelties", std::to_string(s.novelties)) + ", " +
         Member("total_value", JsonAmount(s.total_value)) + ", " +
         Member("total_hours", JsonAmount(s.total_hours)) + ", " +
         Member("lines_without_novelty", std::to_string(s.lines_without_novelty)) + ", " +
         Member("value_without_novelty", JsonAmount(s.value_without_novelty)) + ", " +
         Member("files", Strings(s.files)) + ", " + Member("replaced", ReplacedJson(s)) + ", " +
         Member("warnings", Strings(s.warnings)) + ", " +
         Member("not_written", Strings(s.not_written)) + ", " +
         Member("centres", CentresJson(s.centres)) + ", " +
         Member("lines", s.lines == nullptr ? "[]" : ReportLinesJson(*s.lines)) + "}\n";
}

std::string JsonAmount(const ExactSum& v) {
  // JSON has no number for infinity or NaN, so writing one would make the whole object unreadable
  // to a parser.
  if (!std::isfinite(v.Value())) return "null";
  return v.Fixed(2);
}

}  // namespace tavlo::app
