/*
 * Finds text regardless of case and accents by folding both the needle and the line, then
 * searching bytes. Folding can change the length of a character, so FoldForSearch also records the
 * source cell of the folded bytes, and FindFolded uses that record to turn a byte match back into
 * cells of the original line.
 */
#include "host/print/preview_search.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace tavlo {
namespace {

bool Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// One character (UTF-8) folded.
std::string FoldCharacter(const std::string& c) {
  if (c.size() == 1 && static_cast<unsigned char>(c[0]) < 0x80) {
    char a = c[0];
    return std::string(1, a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a);
  }
  UErrorCode error = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(error);
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(c);
  // If ICU fails here, the character goes on undecomposed: its case is still folded, but a
  // precomposed accent stays.
  if (U_SUCCESS(error)) {
    icu::UnicodeString decomposed = nfd->normalize(text, error);
    if (U_SUCCESS(error)) text = decomposed;
  }
  icu::UnicodeString kept;
  for (int32_t i = 0; i < text.length();) {
    UChar32 u = text.char32At(i);
    if (u_charType(u) != U_NON_SPACING_MARK) kept.append(u);
    i += U16_LENGTH(u);
  }
  kept.foldCase();
  std::string out;
  kept.toUTF8String(out);
  return out;
}

}  // namespace

std::string FoldForSearch(const std::string& text, std::vector<int>* cell_of) {
  std::string out;
  if (cell_of != nullptr) cell_of->clear();
  int cell = 0;
  for (size_t i = 0; i < text.size(); ++cell) {
    size_t n = 1;
    while (i + n < text.size() && Continuation(text[i + n])) ++n;
    std::string folded = FoldCharacter(text.substr(i, n));
    out += folded;
    // Keeps cell_of as long as the folded text. "Ma\xcc\x81s" folds to "mas" with cells 0, 1, 3,
    // since the accent adds no bytes; a match of all three bytes spans 4 cells.
    if (cell_of != nullptr) cell_of->insert(cell_of->end(), folded.size(), cell);
    i += n;
  }
  return out;
}

bool FindFolded(const std::string& line, const std::string& needle, int from, int* cell,
                int* cells) {
  std::string want = FoldForSearch(needle);
  if (want.empty()) return false;
  std::vector<int> cell_of;
  std::string text = FoldForSearch(line, &cell_of);
  // Cells in cell_of never decrease, so this stops at the first folded byte at or after `from`, or
  // at the end, where a non-empty needle cannot match.
  size_t start = 0;
  while (start < cell_of.size() && cell_of[start] < from) ++start;
  size_t at = text.find(want, start);
  if (at == std::string::npos) return false;
  *cell = cell_of[at];
  *cells = cell_of[at + want.size() - 1] + 1 - *cell;
  return true;
}

}  // namespace tavlo
