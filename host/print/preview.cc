#include "host/print/preview.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "host/base/child.h"
#include "host/print/pdf_writer.h"
#include "host/print/preview_grid.h"
#include "host/print/preview_keys.h"
#include "host/print/preview_search.h"
#include "host/print/preview_tty.h"
#include "host/print/wmf_reader.h"
#include "tavlo/interrupt.h"
#include "tavlo/shown_text.h"

namespace tavlo {
namespace {

constexpr char kKeys[] =
    "n/p: página  flechas AvPág RePág Inicio Fin  /: buscar  N: otra vez  q: salir";
// The report's heading over the employee's name: the code and the name stay
// at the left while the rest of the line scrolls sideways, and the headings
// stay on top while the lines scroll.
constexpr char kNameHeading[] = "Apellidos Nombre";
// The frozen columns stay only where at least this many columns scroll
// beside them, and the heading rows where this many lines scroll under them.
constexpr int kMinScrolledColumns = 20;
constexpr size_t kMinScrolledLines = 3;
// How long the rest of an escape sequence may take to come after its Escape
// before the Escape is taken as a key of its own.
constexpr int kSequenceMs = 50;
constexpr int kUnlimited = 1 << 20;  // columns of an output that is no terminal

PreviewPage LayOut(const PageList* pages, size_t i, int zoom) {
  PreviewPage page;
  if (pages == nullptr || i >= pages->Records()) return page;
  std::string path(pages->Get(i).FILENAME.Trimmed());
  std::optional<WmfPicture> pic = ReadWmf(path);
  if (!pic) {
    page.lines.push_back(
        "(la imagen de la página no se puede leer: " + ShownText(path, kShownWhole) + ")");
    page.width = CellsOf(page.lines[0]);
    return page;
  }
  double scale = zoom > 0 ? 100.0 / zoom : 1.0;
  return LayOutPage(*pic, kPreviewUnitsPerColumn * scale, kPreviewUnitsPerRow * scale,
                    kNameHeading);
}

// The heading lines kept on top of a screen of `height` page lines (0: none).
size_t PinnedCount(const PreviewPage& page, size_t height) {
  if (!page.has_heading) return 0;
  size_t k = page.heading_last - page.heading_first + 1;
  return height >= k + kMinScrolledLines ? k : 0;
}

// Whether the headings are kept on top with `first` the top line: once the
// page has scrolled past the first of them.
bool Pinned(const PreviewPage& page, size_t first, size_t height) {
  return PinnedCount(page, height) > 0 && first > page.heading_first;
}

// The first of the lines that scroll, with `first` the top line: below the
// headings kept on top, the screen goes on from where it would have been.
size_t BodyTop(const PreviewPage& page, size_t first, size_t height) {
  return Pinned(page, first, height) ? first + PinnedCount(page, height) : first;
}

// The top line that shows `line` first of the lines that scroll.
size_t TopFor(const PreviewPage& page, size_t line, size_t height) {
  size_t k = PinnedCount(page, height);
  if (k == 0 || line <= page.heading_first) return line;
  return line <= page.heading_first + k ? page.heading_first : line - k;
}

// The cells kept at the left of a screen `columns` wide (0: none).
int FrozenCells(const PreviewPage& page, int columns) {
  if (!page.has_heading || columns < page.frozen_columns + kMinScrolledColumns) return 0;
  return page.frozen_columns;
}

}  // namespace

// The pages at the terminal: what is on the screen and what the keys do.
class PrintPreview::Pager {
 public:
  // `page` counts from 0 and must be below the number of pages, which must not be zero: Search
  // takes a remainder by count_. Display sees to both.
  Pager(const PrintPreview& preview, const PreviewScreen& screen, size_t page)
      : p_(preview), screen_(screen), count_(preview.pages_->Records()), page_(page) {}

  // Shows the pages until q or the end of the input.
  void Run() {
    // The message is cleared once a key has come, so it stays on the screen for exactly one wait
    // and Act can set a new one for the next draw.
    for (;;) {
      Draw(nullptr);
      std::optional<KeyPress> k = NextKey();
      if (!k) return;
      message_.clear();
      if (k->key == Key::kChar && (k->ch == 'q' || k->ch == 'Q')) return;
      Act(*k);
    }
  }

 private:
  struct Screen {
    size_t height = 0;  // page lines on the screen
    int columns = 0;    // page columns on the screen
    std::vector<std::string> footer;
  };
  struct Match {
    bool on = false;
    size_t page = 0, line = 0;
    int cell = 0, cells = 0;
  };

  // Keeps the layout of one page and makes it anew when page_ has changed. The reference points at
  // shown_, so one taken before page_ changes shows other contents after the next call.
  const PreviewPage& Page() {
    if (loaded_ != page_) {
      shown_ = LayOut(p_.pages_, page_, p_.zoom_);
      loaded_ = page_;
    }
    return shown_;
  }

  // The size given by the caller wins; otherwise the terminal is asked on every call, so a resize
  // counts at the next draw. 0 means that the size is not known.
  int TerminalRows() const {
    if (p_.terminal_.rows > 0) return p_.terminal_.rows;
    struct winsize ws;
    if (ioctl(p_.out_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0) return ws.ws_row;
    return 0;
  }
  int TerminalColumns() const {
    if (p_.terminal_.columns > 0) return p_.terminal_.columns;
    struct winsize ws;
    if (ioctl(p_.out_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
    return 0;
  }

  // The status line for `height` page lines and `columns` page columns.
  // The lines are those that scroll (below the headings kept on top), the
  // columns those right of the code and the name once they are kept.
  std::string StatusLine(size_t height, int columns) {
    const PreviewPage& page = Page();
    size_t lines = page.lines.size();
    size_t last = std::min(lines, first_ + height);
    size_t top = std::min(BodyTop(page, first_, height), last == 0 ? 0 : last - 1);
    int right = std::min(page.width, left_ + columns);
    int frozen = FrozenCells(page, columns);
    int from = left_ > 0 && frozen > 0 ? frozen + left_ : left_;
    char s[200];
    std::snprintf(s, sizeof(s),
                  "-- Página %zu de %zu, líneas %zu-%zu de %zu, columnas %d-%d de %d --", page_ + 1,
                  count_, lines == 0 ? 0 : top + 1, last, lines, page.width == 0 ? 0 : from + 1,
                  right, page.width);
    return s;
  }

  // What goes where on the screen; `prompt` is the search being typed.
  Screen Measure(const std::string* prompt) {
    Screen s;
    int rows = TerminalRows();
    int columns = TerminalColumns();
    s.columns = columns > 0 ? columns : kUnlimited;
    size_t lines = Page().lines.size();
    // The page gets the rows that the footer leaves, at least one: 24 rows with a footer of two
    // give 22. With no known row count the whole page is shown.
    auto height_for = [&](size_t footer) {
      if (rows <= 0) return std::max<size_t>(lines, 1);
      return static_cast<size_t>(std::max(1, rows - static_cast<int>(footer)));
    };
    if (p_.page_numbers_) {
      // One line when it fits, else the keys (or the message) on a second.
      std::string status = StatusLine(height_for(1), s.columns);
      std::string keys = kKeys;
      std::string one = status + (message_.empty() ? "" : "  " + message_) + "  " + keys;
      if (columns <= 0 || CellsOf(one) <= columns) {
        s.footer.push_back(one);
      } else {
        // The status names the last line in view, which depends on the footer's height, so it is
        // made again for two lines.
        status = StatusLine(height_for(2), s.columns);
        std::string with = status + "  " + message_;
        // The message goes beside the status if there is room, and otherwise takes the place of
        // the key help for this draw.
        bool fits = !message_.empty() && CellsOf(with) <= columns;
        s.footer.push_back(fits ? with : status);
        s.footer.push_back(message_.empty() || fits ? keys : message_);
      }
    } else if (!message_.empty()) {
      s.footer.push_back(message_);
    }
    // The search being typed replaces the last footer line, so the page keeps its height unless
    // there was no footer at all.
    if (prompt != nullptr) {
      if (s.footer.empty()) s.footer.push_back("");
      s.footer.back() = "/" + *prompt;
    }
    s.height = height_for(s.footer.size());
    return s;
  }

  // The furthest left column that still fills the screen: a page 132 wide on 80 columns gives 52.
  int MaxLeft(const Screen& s) { return std::max(0, Page().width - s.columns); }

  void Draw(const std::string* prompt) {
    Screen s = Measure(prompt);
    const PreviewPage& page = Page();
    bool tty = screen_.tty();
    std::string out = tty ? "\x1b[H" : "";
    size_t rows = tty ? s.height
                      : std::min(s.height, page.lines.size() - std::min(first_, page.lines.size()));
    // With line wrap off, erasing from the last column would erase its
    // letter: a full line is not erased after.
    auto end_line = [&](int cells, bool last) {
      if (!tty) return std::string("\n");
      std::string e = cells < s.columns ? "\x1b[K" : "";
      return last ? e : e + "\r\n";
    };
    size_t pinned = Pinned(page, first_, s.height) ? PinnedCount(page, s.height) : 0;
    int frozen = FrozenCells(page, s.columns);
    for (size_t r = 0; r < rows; ++r) {
      size_t i = r < pinned ? page.heading_first + r : first_ + r;
      int cells = 0;
      if (i < page.lines.size()) out += Visible(page.lines[i], i, s.columns, frozen, &cells);
      out += end_line(cells, false);
    }
    for (size_t f = 0; f < s.footer.size(); ++f) {
      std::string line = CellSlice(s.footer[f], 0, s.columns);
      out += line + end_line(CellsOf(line), f + 1 == s.footer.size());
    }
    p_.Write(out);
  }

  // The part of line `i` in view, the search's find marked: its first
  // `frozen` cells, then those from left_ on past them; `*cells` the cells
  // drawn.
  std::string Visible(const std::string& line, size_t i, int columns, int frozen, int* cells) {
    int length = CellsOf(line);
    if (frozen == 0) {
      *cells = std::clamp(length - left_, 0, columns);
      return Cells(line, i, left_, columns);
    }
    std::string out = Cells(line, i, 0, frozen);
    int scrolled = std::clamp(length - frozen - left_, 0, columns - frozen);
    *cells = std::min(length, frozen);
    if (scrolled > 0) {
      out += std::string(static_cast<size_t>(frozen - *cells), ' ');
      out += Cells(line, i, frozen + left_, columns - frozen);
      *cells = frozen + scrolled;
    }
    return out;
  }

  // The cells [from, from + count) of line `i`, the search's find marked.
  std::string Cells(const std::string& line, size_t i, int from, int count) {
    int end = from + count;
    if (!match_.on || match_.page != page_ || match_.line != i) {
      return CellSlice(line, from, count);
    }
    int a = std::clamp(match_.cell, from, end);
    int b = std::clamp(match_.cell + match_.cells, from, end);
    std::string out = CellSlice(line, from, a - from);
    if (b > a) out += "\x1b[7m" + CellSlice(line, a, b - a) + "\x1b[27m";
    return out + CellSlice(line, b, end - b);
  }

  // The next key, or nullopt at the end of the input. A resize comes as
  // kUnknown, which draws the screen anew.
  std::optional<KeyPress> NextKey() {
    for (;;) {
      KeyPress k;
      size_t used = 0;
      if (DecodeKey(pending_, &k, &used)) {
        pending_.erase(0, used);
        return k;
      }
      // The wait for a key looks at the signals between short slices, so a
      // signal that comes just before it still ends it.
      if (PendingInterrupt() != 0) return std::nullopt;
      pollfd fds[2] = {{p_.in_, POLLIN, 0}, {screen_.redraw_fd(), POLLIN, 0}};
      int n = poll(fds, fds[1].fd >= 0 ? 2 : 1, pending_.empty() ? kInterruptSliceMs : kSequenceMs);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::nullopt;
      if (n == 0 && pending_.empty()) continue;
      if (n == 0) {  // a lone Escape
        pending_.erase(0, 1);
        return KeyPress{Key::kEscape, 0};
      }
      if (fds[1].fd >= 0 && (fds[1].revents & POLLIN) != 0) {
        screen_.TakeRedraw();
        return KeyPress{};
      }
      char c;
      ssize_t got = read(p_.in_, &c, 1);
      if (got < 0 && (errno == EINTR || errno == EAGAIN) && PendingInterrupt() == 0) continue;
      if (got <= 0) return std::nullopt;
      pending_.push_back(c);
    }
  }

  // Reads the text of a search into `*text`; false when it was given up.
  bool Prompt(std::string* text) {
    // Draws the text after each key. Escape, the end of the input, or Backspace on an empty text
    // gives the search up; Enter on an empty text returns true, which Act takes as a repeat.
    text->clear();
    for (;;) {
      Draw(text);
      std::optional<KeyPress> k = NextKey();
      if (!k || k->key == Key::kEscape) return false;
      if (k->key == Key::kEnter) return true;
      if (k->key == Key::kBackspace) {
        if (text->empty()) return false;
        do {
          text->pop_back();
        } while (!text->empty() && (static_cast<unsigned char>(text->back()) & 0xC0) == 0x80);
      } else if (k->key == Key::kChar && static_cast<unsigned char>(k->ch) >= 0x20) {
        text->push_back(k->ch);
      }
    }
  }

  // Finds pattern_ from the top line of the screen on (`again`: from just
  // after the last find), through the following pages and round to the first.
  void Search(bool again) {
    if (pattern_.empty()) {
      message_ = "no hay búsqueda anterior";
      return;
    }
    size_t line = first_;
    int from = 0;
    if (again && match_.on && match_.page == page_) {
      line = match_.line;
      from = match_.cell + 1;
    }
    size_t p = page_;
    for (size_t step = 0; step <= count_; ++step, p = (p + 1) % count_, line = 0, from = 0) {
      PreviewPage page = LayOut(p_.pages_, p, p_.zoom_);
      for (size_t l = line; l < page.lines.size(); ++l, from = 0) {
        int cell = 0, cells = 0;
        if (!FindFolded(page.lines[l], pattern_, from, &cell, &cells)) continue;
        match_ = {true, p, l, cell, cells};
        BringIntoView();
        char s[160];
        std::snprintf(s, sizeof(s), "encontrado en la página %zu, línea %zu", p + 1, l + 1);
        message_ = s;
        return;
      }
    }
    match_.on = false;
    message_ = "no se encuentra: " + ShownText(pattern_);
  }

  // Scrolls to the find, and keeps the employee's name in view with it: in
  // the columns kept at the left, else on the screen from the left edge when
  // the find fits there.
  void BringIntoView() {
    page_ = match_.page;
    Screen s = Measure(nullptr);
    const PreviewPage& page = Page();
    size_t l = match_.line;
    bool pinned = Pinned(page, first_, s.height);
    bool heading = pinned && l >= page.heading_first && l <= page.heading_last;
    if (!heading && (l < BodyTop(page, first_, s.height) || l >= first_ + s.height)) {
      // As far down as the page goes: a find on its last lines shows the
      // screenful that ends the page.
      size_t lines = page.lines.size();
      first_ = std::min(TopFor(page, l, s.height), lines > s.height ? lines - s.height : 0);
    }
    int frozen = FrozenCells(page, s.columns);
    int a = match_.cell, b = match_.cell + match_.cells;
    bool shown = (frozen > 0 && b <= frozen) || (left_ == 0 && b <= s.columns) ||
                 (a >= frozen + left_ && b <= left_ + s.columns);
    if (shown) return;
    if (b <= s.columns) {
      left_ = 0;
    } else {
      int room = s.columns - frozen;
      left_ = std::clamp(a - frozen - (room - match_.cells) / 2, 0, MaxLeft(s));
    }
  }

  void Act(const KeyPress& k) {
    Screen s = Measure(nullptr);
    size_t lines = Page().lines.size();
    size_t bottom = lines > s.height ? lines - s.height : 0;  // the top line at the page's end
    const PreviewPage& page = Page();
    int step = std::max(1, (s.columns - FrozenCells(page, s.columns)) / 2);
    char c = k.key == Key::kChar ? k.ch : '\0';
    if (c == 'n') {
      if (page_ + 1 < count_) {
        ++page_, first_ = 0;
      } else {
        message_ = "es la última página";
      }
    } else if (c == 'p') {
      if (page_ > 0) {
        --page_, first_ = 0;
      } else {
        message_ = "es la primera página";
      }
    } else if (k.key == Key::kDown || k.key == Key::kEnter || c == 'j') {
      if (first_ < bottom) ++first_;
    } else if (k.key == Key::kUp || c == 'k') {
      if (first_ > 0) --first_;
    } else if (k.key == Key::kPageDown || c == ' ' || c == 'f') {
      if (first_ + s.height < lines) {
        first_ = TopFor(page, first_ + s.height, s.height);
      } else if (page_ + 1 < count_) {
        ++page_, first_ = 0;
      }
    } else if (k.key == Key::kPageUp || c == 'b') {
      if (first_ > 0) {
        size_t top = BodyTop(page, first_, s.height);
        first_ = top > s.height ? top - s.height : 0;
      } else if (page_ > 0) {
        --page_;
        size_t n = Page().lines.size();
        first_ = n > s.height ? n - s.height : 0;
      }
    } else if (k.key == Key::kRight) {
      left_ = std::min(MaxLeft(s), left_ + step);
    } else if (k.key == Key::kLeft) {
      left_ = std::max(0, left_ - step);
    } else if (k.key == Key::kHome || c == 'g') {
      first_ = 0, left_ = 0;
    } else if (k.key == Key::kEnd || c == 'G') {
      first_ = bottom;
    } else if (c == '/') {
      std::string text;
      if (Prompt(&text)) {
        if (!text.empty()) pattern_ = text;
        Search(text.empty());
      }
    } else if (c == 'N') {
      Search(true);
    }
  }

  const PrintPreview& p_;
  const PreviewScreen& screen_;
  const size_t count_;
  size_t page_;
  size_t first_ = 0;  // the page's line at the top of the screen
  int left_ = 0;      // the page's column at the left of the screen
  size_t loaded_ = static_cast<size_t>(-1);
  PreviewPage shown_;
  std::string message_;
  std::string pattern_;
  Match match_;
  std::string pending_;  // bytes read and not yet a key
};

PrintPreview::PrintPreview(PreviewTerminal terminal) : terminal_(terminal) {}

// Keeps the pointer only, so the list must outlive its use here or be let go with Kill.
void PrintPreview::Init(const PageList* pages) { pages_ = pages; }

void PrintPreview::SetOption(PreviewOption option, bool on) {
  if (option == PreviewOption::kPageNumbers) page_numbers_ = on;
}

// Needed only for the PDF of the desktop viewer; without a report the pages are shown at the
// terminal.
void PrintPreview::SetReport(const Report* report) { report_ = report; }

void PrintPreview::Kill() {
  pages_ = nullptr;
  zoom_ = 0;
  report_ = nullptr;
}

// Uses the zoom of the last Display, or none after Kill. A missing page gives an empty text.
std::string PrintPreview::PageAsText(size_t i) const {
  if (pages_ == nullptr || i >= pages_->Records()) return std::string();
  std::string out;
  for (const std::string& line : LayOut(pages_, i, zoom_).lines) out += line + "\n";
  return out;
}

// Goes on after partial writes and signals. Any other failure drops the rest without a report to
// the caller.
void PrintPreview::Write(const std::string& s) const {
  size_t done = 0;
  while (done < s.size()) {
    ssize_t n = write(out_, s.data() + done, s.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// One key answers, without Enter: s or y yes, n no (either case); another
// key asks again, and Enter alone is passed over.
bool PrintPreview::AskToPrint() const {
  PreviewScreen keys;
  keys.Start(in_, out_, false);
  Write("¿Imprimir? (s/n) ");
  std::string pending;
  bool waited = false;  // for the rest of a key, in vain
  for (;;) {
    KeyPress k;
    size_t used = 0;
    // A letter of more than one byte is one key, once its bytes have come.
    unsigned char lead = pending.empty() ? 0 : static_cast<unsigned char>(pending[0]);
    size_t letter = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (letter > 1 && (pending.size() >= letter || waited)) {
      k = {Key::kChar, pending[0]};
      used = std::min(letter, pending.size());
    }
    if ((letter > 1 && used > 0) || (letter == 1 && DecodeKey(pending, &k, &used))) {
      std::string key = pending.substr(0, used);
      pending.erase(0, used);
      waited = false;
      if (k.key == Key::kEnter) continue;
      char c = k.key == Key::kChar ? k.ch : '\0';
      bool yes = c == 's' || c == 'S' || c == 'y' || c == 'Y';
      bool shown = k.key == Key::kChar && static_cast<unsigned char>(c) >= 0x20 && c != 0x7f;
      Write((shown ? ShownText(key, kShownWhole) : std::string()) + "\n");
      if (yes || c == 'n' || c == 'N') return yes;
      Write("¿Imprimir? (s/n) ");
      continue;
    }
    // A signal that ends the run also ends the question (answered no).
    int ready = PollUnlessInterrupted(in_, POLLIN, pending.empty() ? -1 : kSequenceMs);
    if (ready < 0 && errno == EINTR && PendingInterrupt() == 0) continue;
    if (ready == 0 && letter > 1) {  // a letter cut short
      waited = true;
      continue;
    }
    if (ready == 0) {  // a lone Escape
      pending.erase(0, 1);
      Write("\n¿Imprimir? (s/n) ");
      continue;
    }
    char c;
    ssize_t n = ready < 0 ? -1 : read(in_, &c, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN) && PendingInterrupt() == 0) continue;
    if (n <= 0) {
      Write("\n");
      return false;
    }
    pending.push_back(c);
  }
}

bool PrintPreview::ShowOnDesktop() {
  const char* here = "; las páginas se muestran aquí.\n";
  if (!(EnvironmentSet("DISPLAY") || EnvironmentSet("WAYLAND_DISPLAY")) ||
      FindOnPath("xdg-open").empty()) {
    Write(std::string("No hay escritorio ($DISPLAY o $WAYLAND_DISPLAY, y xdg-open)") + here);
    return false;
  }
  if (report_ == nullptr) {
    Write(std::string("No hay informe del que hacer el PDF") + here);
    return false;
  }
  // Beside the page images: the report's folder stays until the answer.
  std::string pdf = report_->folder() + "/paginas.pdf";
  Status made = WritePdf(pdf, report_->Pages(), report_->PageWidth(), report_->PageHeight(), 1,
                         report_->paper());
  if (!made.ok()) {
    Write("El PDF de las páginas no se pudo hacer (" + ShownText(made.message(), kShownWhole) +
          ")" + here);
    return false;
  }
  // xdg-open hands the file to the desktop's viewer and ends; one that does
  // not end within the bound, or at a signal, is ended.
  const int bound = CommandTimeoutSeconds();
  ChildCommand open_pdf;
  open_pdf.argv = {"xdg-open", pdf};
  open_pdf.timeout_seconds = bound;
  const ChildOutcome ran = RunChild(open_pdf);
  const bool spawned = ran.start_errno == 0;
  const int status = ran.status;
  const ChildEnd end = ran.end;
  if (end == ChildEnd::kInterrupted) return false;
  if (end == ChildEnd::kTimedOut) {
    Write("xdg-open no termino en " + std::to_string(bound) +
          (bound == 1 ? " segundo" : " segundos") + " (TAVLO_COMMAND_TIMEOUT)" + here);
    return false;
  }
  if (!spawned || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    Write("xdg-open no pudo abrir " + ShownText(pdf, kShownWhole) + here);
    return false;
  }
  Write("Las páginas están en el visor del escritorio: " + ShownText(pdf, kShownWhole) + "\n");
  return true;
}

bool PrintPreview::Display(int start_page, int across, int down, int zoom) {
  (void)across;
  (void)down;
  zoom_ = zoom;
  // A run without a user ends here with the preset answer, before any terminal is opened.
  if (!terminal_.interactive) return terminal_.batch_answer;
  in_ = terminal_.in_fd;
  out_ = terminal_.out_fd;
  int tty = -1;
  // If either descriptor is not given, both are replaced, by the controlling terminal or else by
  // standard input and standard error.
  if (in_ < 0 || out_ < 0) {
    tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
    in_ = tty >= 0 ? tty : STDIN_FILENO;
    out_ = tty >= 0 ? tty : STDERR_FILENO;
  }
  size_t count = pages_ == nullptr ? 0 : pages_->Records();
  if (count > 0 && !(terminal_.desktop && ShowOnDesktop())) {
    // start_page counts from 1; values below 1 open the first page and ones past the end the last:
    // 5 of 3 pages gives index min(4, 2) = 2.
    size_t page = start_page > 1 ? static_cast<size_t>(start_page - 1) : 0;
    PreviewScreen screen;
    screen.Start(in_, out_);
    Pager(*this, screen, std::min(page, count - 1)).Run();
    // This flag hides the descriptor of the same name, which is still needed for the close below.
    bool tty = screen.tty();
    screen.Stop();
    // The main screen comes back with its cursor where the run left it.
    if (tty) Write("\n");
  }
  bool answer = AskToPrint();
  // Closes only what was opened here; descriptors given by the caller stay open.
  if (tty >= 0) close(tty);
  in_ = out_ = -1;
  return answer;
}

}  // namespace tavlo
