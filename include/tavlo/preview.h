// The print preview: shows the rendered pages of a report and answers whether
// to print them.
//
// In a batch run it shows nothing and gives the answer it was made with. At a
// terminal it draws the page images as text, one page at a time, a screenful
// at a time when the page is taller than the terminal (keys: n next, p
// previous, q quit), then asks "Imprimir? (s/n)" and reads the answer.
//
// Thread safety: an object belongs to one thread.
// Failure contract: never fails; a page image that cannot be read shows as a
// note in its place, and the end of the input answers no.
#ifndef TAVLO_PREVIEW_H_
#define TAVLO_PREVIEW_H_

#include <string>

#include "tavlo/report_engine.h"

namespace tavlo {

struct PreviewTerminal {
  bool interactive = false;   // a person answers at the terminal
  bool batch_answer = false;  // the answer when nobody does
  int in_fd = -1;             // the keys; -1: the terminal (/dev/tty)
  int out_fd = -1;            // where the pages are drawn; -1: the terminal
  int columns = 0;            // width to draw in; 0: the terminal's, else 132
  int rows = 0;               // height of a screen; 0: the terminal's, else the page's
};

enum class PreviewOption {
  kPageNumbers,  // a status line with the page number and the keys
  kFitWidth,     // the page scaled to the width, not 10 characters an inch
};

class PrintPreview {
 public:
  explicit PrintPreview(PreviewTerminal terminal = {});
  PrintPreview(const PrintPreview&) = delete;
  PrintPreview& operator=(const PrintPreview&) = delete;

  // The pages to show (not owned; must outlive Display()).
  void Init(const PageList* pages);
  void SetOption(PreviewOption option, bool on);
  // Shows the pages from page `start_page` (1 is the first), `across` by
  // `down` pages a screen (one page a screen at a terminal), at `zoom`
  // percent (0: the options decide). Returns whether to print.
  bool Display(int start_page, int across, int down, int zoom);
  // Shuts the preview down; it can be given pages again with Init().
  void Kill();

  // Page `i` (0 is the first) drawn as text lines.
  std::string PageAsText(size_t i) const;

 private:
  bool ShowPages(int start_page);
  int Columns() const;
  int Rows() const;
  int ReadKey() const;
  bool AskToPrint() const;
  void Write(const std::string& s) const;

  PreviewTerminal terminal_;
  const PageList* pages_ = nullptr;
  bool page_numbers_ = false;
  bool fit_width_ = false;
  int zoom_ = 0;
  int in_ = -1;  // the terminal while Display() runs
  int out_ = -1;
};

}  // namespace tavlo

#endif  // TAVLO_PREVIEW_H_
