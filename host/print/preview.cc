#include "tavlo/preview.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "host/print/wmf_reader.h"

namespace tavlo {
namespace {

constexpr int kUnitsPerColumn = 100;  // ten characters to the inch
constexpr int kUnitsPerRow = 188;     // one detail line a row
constexpr int kDefaultColumns = 132;

// UTF-8 characters of `s` (one cell each).
std::vector<std::string> Cells(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    size_t n = 1;
    while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

}  // namespace

PrintPreview::PrintPreview(PreviewTerminal terminal) : terminal_(terminal) {}

void PrintPreview::Init(const PageList* pages) { pages_ = pages; }

void PrintPreview::SetOption(PreviewOption option, bool on) {
  if (option == PreviewOption::kPageNumbers) page_numbers_ = on;
  if (option == PreviewOption::kFitWidth) fit_width_ = on;
}

void PrintPreview::Kill() {
  pages_ = nullptr;
  zoom_ = 0;
}

int PrintPreview::Rows() const {
  if (terminal_.rows > 0) return terminal_.rows;
  struct winsize ws;
  if (out_ >= 0 && ioctl(out_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0) return ws.ws_row;
  return 0;
}

int PrintPreview::Columns() const {
  if (terminal_.columns > 0) return terminal_.columns;
  struct winsize ws;
  if (out_ >= 0 && ioctl(out_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) {
    return ws.ws_col;
  }
  return kDefaultColumns;
}

std::string PrintPreview::PageAsText(size_t i) const {
  if (pages_ == nullptr || i >= pages_->Records()) return std::string();
  std::string path(pages_->Get(i).FILENAME.Trimmed());
  std::optional<WmfPicture> pic = ReadWmf(path);
  if (!pic) return "(la imagen de la pagina no se puede leer: " + path + ")\n";
  int columns = Columns();
  double per_column = kUnitsPerColumn;
  if (zoom_ > 0) {
    per_column = kUnitsPerColumn * 100.0 / zoom_;
  } else if (fit_width_ && pic->right > pic->left) {
    per_column = static_cast<double>(pic->right - pic->left) / columns;
  }
  double per_row = zoom_ > 0 ? kUnitsPerRow * 100.0 / zoom_ : kUnitsPerRow;

  std::vector<std::vector<std::string>> grid;
  for (const WmfText& t : pic->texts) {
    std::vector<std::string> cells = Cells(t.text);
    int len = static_cast<int>(cells.size());
    int row = std::max(0, static_cast<int>((t.y - pic->top) / per_row));
    int col = static_cast<int>((t.x - pic->left) / per_column);
    if (t.align == WmfAlign::kRight) col -= len;
    if (t.align == WmfAlign::kCenter) col -= len / 2;
    col = std::max(0, col);
    if (static_cast<int>(grid.size()) <= row) grid.resize(row + 1);
    std::vector<std::string>& line = grid[row];
    auto busy = [&](int c) {
      return c >= 0 && c < static_cast<int>(line.size()) && line[c] != " ";
    };
    bool moved = true;
    while (moved) {
      moved = false;
      for (int c = col - 1; c < col + len + 1 && !moved; ++c) {
        if (busy(c)) col = c + 2, moved = true;
      }
    }
    if (static_cast<int>(line.size()) < col + len) line.resize(col + len, " ");
    for (int k = 0; k < len; ++k) line[col + k] = cells[k];
  }
  std::string out;
  bool blank = false;
  for (const auto& line : grid) {
    std::string s;
    for (int c = 0; c < std::min<int>(columns, static_cast<int>(line.size())); ++c) s += line[c];
    while (!s.empty() && s.back() == ' ') s.pop_back();
    if (s.empty() && blank) continue;  // one blank row stands for a gap
    blank = s.empty();
    out += s + "\n";
  }
  return out;
}

void PrintPreview::Write(const std::string& s) const {
  size_t done = 0;
  while (done < s.size()) {
    ssize_t n = write(out_, s.data() + done, s.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

int PrintPreview::ReadKey() const {
  struct termios saved;
  bool tty = tcgetattr(in_, &saved) == 0;
  if (tty) {
    struct termios raw = saved;
    raw.c_lflag &= ~(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(in_, TCSANOW, &raw);
  }
  int key = -1;
  for (;;) {
    unsigned char c;
    ssize_t n = read(in_, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (!tty && (c == '\n' || c == '\r')) continue;
    key = c;
    break;
  }
  if (tty) tcsetattr(in_, TCSANOW, &saved);
  return key;
}

bool PrintPreview::AskToPrint() const {
  for (;;) {
    Write("Imprimir? (s/n) ");
    std::string answer;
    for (;;) {
      char c;
      ssize_t n = read(in_, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        Write("\n");
        return false;
      }
      if (c == '\n' || c == '\r') break;
      answer.push_back(c);
    }
    size_t at = answer.find_first_not_of(' ');
    char first = at == std::string::npos ? '\0' : answer[at];
    if (first == 's' || first == 'S') return true;
    if (first == 'n' || first == 'N') return false;
  }
}

bool PrintPreview::Display(int start_page, int across, int down, int zoom) {
  (void)across;
  (void)down;
  zoom_ = zoom;
  if (!terminal_.interactive) return terminal_.batch_answer;
  in_ = terminal_.in_fd;
  out_ = terminal_.out_fd;
  int tty = -1;
  if (in_ < 0 || out_ < 0) {
    tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
    in_ = tty >= 0 ? tty : STDIN_FILENO;
    out_ = tty >= 0 ? tty : STDERR_FILENO;
  }
  bool answer = ShowPages(start_page);
  if (tty >= 0) close(tty);
  in_ = out_ = -1;
  return answer;
}

bool PrintPreview::ShowPages(int start_page) {
  size_t count = pages_ == nullptr ? 0 : pages_->Records();
  size_t page = start_page > 1 ? static_cast<size_t>(start_page - 1) : 0;
  if (count > 0 && page >= count) page = count - 1;
  bool clear = isatty(out_);
  size_t first = 0;  // the first line of the page on the screen
  while (count > 0) {
    std::vector<std::string> lines = Lines(PageAsText(page));
    int rows = Rows();
    size_t height = rows > 1 ? static_cast<size_t>(rows - 1) : lines.size();
    if (height == 0) height = 1;
    size_t last = std::min(lines.size(), first + height);
    std::string screen = clear ? "\x1b[H\x1b[2J" : "";
    for (size_t i = first; i < last; ++i) screen += lines[i] + "\n";
    if (page_numbers_) {
      char status[160];
      std::snprintf(status, sizeof(status),
                    "-- Pagina %zu de %zu, lineas %zu-%zu de %zu --  n: siguiente  p: anterior  "
                    "q: salir\n",
                    page + 1, count, lines.empty() ? 0 : first + 1, last, lines.size());
      screen += status;
    }
    Write(screen);
    int key = ReadKey();
    if (key < 0 || key == 'q' || key == 'Q') break;
    if (key == 'n' || key == 'N' || key == ' ') {
      if (last < lines.size()) {
        first = last;
      } else if (page + 1 < count) {
        ++page, first = 0;
      } else {
        break;
      }
    } else if (key == 'p' || key == 'P') {
      if (first > 0) {
        first = first > height ? first - height : 0;
      } else if (page > 0) {
        --page, first = 0;
      }
    }
  }
  return AskToPrint();
}

}  // namespace tavlo
