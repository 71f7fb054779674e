// PreviewGrid: the text records of a page image laid on a character grid, the
// way the preview shows a page at a terminal.
//
// A column of the grid is a fixed width of page units and a row is one detail
// line, so every text stands at the column of its place on the paper,
// whatever the width of the terminal: a left-aligned text starts at the
// column of its x, a right-aligned one ends there and a centred one is
// centred on it. Values therefore stand under their headings as printed, in
// the paper's order along the row. Where two texts of a row would touch, the
// one further left is cut short so that one blank stays between them. A run
// of empty rows between texts shows as one blank row.
//
// Given the heading of the column that names a line (the report's employee
// name), the grid tells what stays in view while the page scrolls, as a
// spreadsheet's frozen panes: the columns from the left edge up to the next
// heading of that row (the code and the name), and the rows of the headings
// (that row and the rows straight above it, down from the last gap).
//
// Thread safety: reentrant.
// Failure contract: none; a picture without texts gives no lines.
#ifndef TAVLO_HOST_PRINT_PREVIEW_GRID_H_
#define TAVLO_HOST_PRINT_PREVIEW_GRID_H_

#include <string>
#include <vector>

#include "host/print/wmf_reader.h"

namespace tavlo {

// Page units (thousandths of an inch) of one column: fourteen characters to
// the inch, about the mean width of the report's 8-point letters, so that a
// field's widest value fits in the box the paper gives it.
inline constexpr int kPreviewUnitsPerColumn = 70;
// Page units of one row: the height of a detail line.
inline constexpr int kPreviewUnitsPerRow = 188;

struct PreviewPage {
  std::vector<std::string> lines;  // UTF-8, without trailing blanks
  int width = 0;                   // cells of the widest line
  // Where the page has the name heading: the cells that stay at the left
  // (up to the column after the name's, that column's blank included) and
  // the lines of the headings.
  bool has_heading = false;
  int frozen_columns = 0;
  size_t heading_first = 0, heading_last = 0;
};

// Lays `picture` out at `per_column` by `per_row` page units a cell;
// `name_heading` is the text of the heading over the lines' names ("": none).
// REQUIRES: per_column > 0, per_row > 0.
PreviewPage LayOutPage(const WmfPicture& picture, double per_column, double per_row,
                       const std::string& name_heading = "");

// Cells (characters) of UTF-8 text `s` up to byte `end`.
int CellsOf(const std::string& s, size_t end = std::string::npos);

// The cells [from, from + count) of `s`.
std::string CellSlice(const std::string& s, int from, int count);

}  // namespace tavlo

#endif  // TAVLO_HOST_PRINT_PREVIEW_GRID_H_
