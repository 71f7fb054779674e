/*
 * Finds the candidate closest to a mistyped word and words the complaint about an unknown option.
 * Nearest strips leading dashes from both sides, scores each candidate with EditDistance and
 * returns it as originally written, dashes included. Its result, possibly empty, fits the second
 * argument of UnknownOption.
 */
#include "app/suggest.h"

#include <algorithm>

#include "app/tr.h"

namespace tavlo::app {
namespace {

std::string_view WithoutDashes(std::string_view s) {
  while (s.starts_with('-')) s.remove_prefix(1);
  return s;
}

}  // namespace

size_t EditDistance(std::string_view a, std::string_view b) {
  // d[i][j]: the distance of the first i characters of a and the first j of b.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      // Two swapped neighbours cost one step, not two changes: "ab" against "ba" takes d[0][0] + 1
      // = 1.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

std::string Nearest(std::string_view word, const std::vector<std::string>& candidates) {
  std::string_view w = WithoutDashes(word);
  // Without this, a word of dashes alone would be within one step of any one-letter option.
  if (w.empty()) return "";
  // Up to four characters allow one mistake, longer words two; more would match unrelated short
  // words.
  const size_t allowed = w.size() <= 4 ? 1 : 2;
  const std::string* best = nullptr;
  // Starting one above the limit makes the strict comparison reject candidates that are too far,
  // and on a tie the earlier candidate stays.
  size_t best_distance = allowed + 1;
  for (const std::string& c : candidates) {
    size_t distance = EditDistance(w, WithoutDashes(c));
    if (distance < best_distance) {
      best = &c;
      best_distance = distance;
    }
  }
  return best != nullptr ? *best : "";
}

std::string UnknownOption(const std::string& name, const std::string& near) {
  return near.empty() ? Format(Tr("unknown option %s"), name)
                      : Format(Tr("unknown option %s; did you mean %s?"), name, near);
}

}  // namespace tavlo::app
