/*
 * Turns positioned text records into lines of characters. LayOutPage converts a record's page
 * position to a row and a start cell, gathers the records in a map ordered by row, then writes the
 * rows from top to bottom. Positions and widths count UTF-8 characters, not bytes, so a row is
 * built as a vector of one-character strings and joined at the end.
 */
#include "host/print/preview_grid.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "tavlo/shown_text.h"

namespace tavlo {
namespace {

bool Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// UTF-8 characters of `s`, one a cell.
std::vector<std::string> Cells(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    // Starting at 1 takes a stray continuation byte as a cell of its own, so the loop always
    // advances.
    size_t n = 1;
    while (i + n < s.size() && Continuation(s[i + n])) ++n;
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

// One text on its row: its first cell and its cells.
struct Placed {
  int start;
  std::vector<std::string> cells;
  bool heading = false;  // the name heading
};

}  // namespace

int CellsOf(const std::string& s, size_t end) {
  end = std::min(end, s.size());
  int n = 0;
  for (size_t i = 0; i < end; ++i) n += Continuation(s[i]) ? 0 : 1;
  return n;
}

std::string CellSlice(const std::string& s, int from, int count) {
  std::string out;
  // Starts before the first cell: a lead byte moves to the next cell, and continuation bytes
  // follow their lead byte in or out of the slice.
  int cell = -1;
  for (size_t i = 0; i < s.size(); ++i) {
    if (!Continuation(s[i])) ++cell;
    if (cell >= from + count) break;
    if (cell >= from) out.push_back(s[i]);
  }
  return out;
}

PreviewPage LayOutPage(const WmfPicture& picture, double per_column, double per_row,
                       const std::string& name_heading) {
  std::map<int, std::vector<Placed>> rows;
  for (const WmfText& t : picture.texts) {
    // A control character of the text would act on the terminal: it shows
    // escaped, and takes the cells of its escape.
    Placed p{0, Cells(ShownText(t.text, kShownWhole)),
             !name_heading.empty() && t.text == name_heading};
    int len = static_cast<int>(p.cells.size());
    int at = static_cast<int>(std::floor((t.x - picture.left) / per_column));
    // With left 0 and 70 units a column, a right-aligned "106400.00" at x 5444 gives column 77,
    // less 9 cells: it starts at 68 and ends just before 77.
    if (t.align == WmfAlign::kRight) at -= len;
    if (t.align == WmfAlign::kCenter) at -= len / 2;
    p.start = std::max(0, at);
    int row = std::max(0, static_cast<int>(std::floor((t.y - picture.top) / per_row)));
    rows[row].push_back(std::move(p));
  }

  PreviewPage page;
  int next_row = 0;
  for (auto& [row, texts] : rows) {
    // The map yields rows in ascending order, so a jump past next_row means empty rows between.
    // Empty rows above the first text add no line.
    if (row > next_row && !page.lines.empty()) page.lines.push_back("");  // the gap
    next_row = row + 1;
    std::stable_sort(texts.begin(), texts.end(),
                     [](const Placed& a, const Placed& b) { return a.start < b.start; });
    std::vector<std::string> line;
    for (size_t i = 0; i < texts.size(); ++i) {
      Placed& p = texts[i];
      if (p.heading && !page.has_heading) {
        page.has_heading = true;
        page.heading_first = page.heading_last = page.lines.size();
        page.frozen_columns = i + 1 < texts.size() ? texts[i + 1].start
                                                   : p.start + static_cast<int>(p.cells.size()) + 1;
      }
      int room = static_cast<int>(p.cells.size());
      // A 20-cell text at 0 before one starting at 11 gets 10 cells, leaving cell 10 blank. Room
      // of 0 or less, as with equal starts, leaves the text out.
      if (i + 1 < texts.size()) room = std::min(room, texts[i + 1].start - 1 - p.start);
      if (room <= 0) continue;
      if (static_cast<int>(line.size()) < p.start + room) line.resize(p.start + room, " ");
      for (int k = 0; k < room; ++k) line[p.start + k] = p.cells[k];
    }
    std::string s;
    for (const std::string& cell : line) s += cell;
    while (!s.empty() && s.back() == ' ') s.pop_back();
    page.width = std::max(page.width, CellsOf(s));
    page.lines.push_back(std::move(s));
  }
  if (page.has_heading) {
    // Widens the range upward from the name heading's own line, stopping below the nearest empty
    // line or at the top.
    while (page.heading_first > 0 && !page.lines[page.heading_first - 1].empty()) {
      --page.heading_first;
    }
  }
  return page;
}

}  // namespace tavlo
