// The preview's search: a text found whatever its letter case and accents, as
// a reader types it ("avila", "ÁVILA" and "Ávila" find "Ávila"; "pena" and
// "peña" find "Peña").
//
// Both texts are folded letter by letter through ICU: decomposed (NFD), their
// accents (nonspacing marks) dropped, their case folded; a place found in the
// folded line is told in the cells (characters) of the line as shown.
//
// Thread safety: reentrant.
// Failure contract: none; a text that folds to nothing is found nowhere.
#ifndef TAVLO_HOST_PRINT_PREVIEW_SEARCH_H_
#define TAVLO_HOST_PRINT_PREVIEW_SEARCH_H_

#include <string>
#include <vector>

namespace tavlo {

// `text` (UTF-8) folded; with `cell_of`, the cell of `text` that each byte of
// the result comes from.
std::string FoldForSearch(const std::string& text, std::vector<int>* cell_of = nullptr);

// Finds `needle` in `line` at cell `from` or after. On success sets `*cell`
// to the first cell of the place and `*cells` to its cells.
bool FindFolded(const std::string& line, const std::string& needle, int from, int* cell,
                int* cells);

}  // namespace tavlo

#endif  // TAVLO_HOST_PRINT_PREVIEW_SEARCH_H_
