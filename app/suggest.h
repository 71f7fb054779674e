// The nearest of a few known words to a misspelt one, for "did you mean"
// hints of the command line.
//
// Thread safety: pure functions.
// Failure contract: none; no word close enough gives the empty text.
#ifndef TAVLO_APP_SUGGEST_H_
#define TAVLO_APP_SUGGEST_H_

#include <string>
#include <string_view>
#include <vector>

namespace tavlo::app {

// The edit distance of `a` and `b`: insertions, deletions, changes and swaps
// of two neighbouring characters, each counting one.
size_t EditDistance(std::string_view a, std::string_view b);

// The candidate nearest to `word` (the first of equals), or "" when even that
// one differs too much to be what was meant: more than one edit for a word of
// up to four characters, more than two for a longer one. Leading dashes are
// left out of the comparison.
std::string Nearest(std::string_view word, const std::vector<std::string>& candidates);

// "unknown option NAME", with "; did you mean NEAR?" when `near` is not
// empty, in the user's language.
std::string UnknownOption(const std::string& name, const std::string& near);

}  // namespace tavlo::app

#endif  // TAVLO_APP_SUGGEST_H_
