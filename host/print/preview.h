// The print preview: shows the rendered pages of a report and answers whether
// to print them.
//
// In a batch run it shows nothing and gives the answer it was made with. At a
// terminal it draws the page images as text on the alternate screen, each
// text at the column of its place on the paper (host/print/preview_grid.h),
// one page at a time; a page taller or wider than the terminal scrolls, the
// report's code and name columns kept at the left and its heading rows on
// top (host/print/preview_grid.h). Keys:
//   n, p                    next, previous page
//   Down, Up (j, k)         one line down, up
//   PgDn, PgUp (space, b)   a screenful down, up (on into the next or
//                           previous page at its end)
//   Right, Left             half a screen sideways
//   Home, End (g, G)        the top, the bottom of the page
//   /                       search forward for a text, letter case and
//                           accents aside (Enter alone repeats the last
//                           search); the text found is marked
//   N                       the next place of the last search
//   q                       quit
// The keys are shown on the status line at the bottom. On leaving, the
// terminal is as it was, and the preview asks "¿Imprimir? (s/n)", answered
// with one key (s or y, n).
//
// Where the preview is told to use the desktop and one is there ($DISPLAY or
// $WAYLAND_DISPLAY set and xdg-open on PATH), it hands the pages as one PDF to
// xdg-open instead and asks the question at the terminal; when it cannot, it
// says why and shows the pages at the terminal.
//
// Thread safety: an object belongs to one thread; one preview at a time in a
// process draws at a terminal (it takes the process's signals meanwhile).
// Failure contract: never fails; a page image that cannot be read shows as a
// note in its place, and the end of the input answers no.
#ifndef TAVLO_HOST_PRINT_PREVIEW_H_
#define TAVLO_HOST_PRINT_PREVIEW_H_

#include <cstddef>
#include <string>

#include "tavlo/report_engine.h"

namespace tavlo {

struct PreviewTerminal {
  bool interactive = false;   // a person answers at the terminal
  bool batch_answer = false;  // the answer when nobody does
  bool desktop = false;       // show the PDF in the desktop's viewer when there is one
  int in_fd = -1;             // the keys; -1: the terminal (/dev/tty)
  int out_fd = -1;            // where the pages are drawn; -1: the terminal
  int columns = 0;            // width to draw in; 0: the terminal's, else the page's
  int rows = 0;               // height of a screen; 0: the terminal's, else the page's
};

enum class PreviewOption {
  kPageNumbers,  // a status line with the page, the lines and columns shown, and the keys
};

class PrintPreview {
 public:
  explicit PrintPreview(PreviewTerminal terminal = {});
  PrintPreview(const PrintPreview&) = delete;
  PrintPreview& operator=(const PrintPreview&) = delete;

  // The pages to show (not owned; must outlive Display()).
  void Init(const PageList* pages);
  void SetOption(PreviewOption option, bool on);
  // The report of the pages (not owned; must outlive Display()): the desktop's
  // viewer is given its pages as one PDF in its folder.
  void SetReport(const Report* report);
  // Shows the pages from page `start_page` (1 is the first), `across` by
  // `down` pages a screen (one page a screen at a terminal), at `zoom`
  // percent of the paper's columns (0: 100). Returns whether to print.
  bool Display(int start_page, int across, int down, int zoom);
  // Shuts the preview down; it can be given pages again with Init().
  void Kill();

  // Page `i` (0 is the first) drawn as text lines.
  std::string PageAsText(size_t i) const;

 private:
  class Pager;

  bool ShowOnDesktop();
  bool AskToPrint() const;
  void Write(const std::string& s) const;

  PreviewTerminal terminal_;
  const PageList* pages_ = nullptr;
  bool page_numbers_ = false;
  int zoom_ = 0;
  const Report* report_ = nullptr;
  int in_ = -1;  // the terminal while Display() runs
  int out_ = -1;
};

}  // namespace tavlo

#endif  // TAVLO_HOST_PRINT_PREVIEW_H_
