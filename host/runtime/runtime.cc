#include "host/runtime/runtime.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "host/base/child.h"
#include "tavlo/host.h"
#include "tavlo/interrupt.h"
#include "tavlo/shown_text.h"

namespace tavlo {
namespace {

constexpr int kBarCells = 30;
constexpr long long kUserLineNs = 50'000'000;  // a new employee line alone: 20 a second
constexpr int kToolSeconds = 2;

// The progress window drawn on the host's terminal now, which other text
// must start below. Kept in the Host: one per thread, like the Host.
struct DrawnWindow {
  ProgressWindow* window = nullptr;
};

ProgressWindow*& Drawn() { return ThisHost().Slot<DrawnWindow>().window; }

// write() may take only part of the text, so the loop goes on with the rest; a failure other than
// an interruption drops what is left.
void WriteErr(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(STDERR_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

void ShowLine(std::string_view text) {
  if (ProgressWindow* drawn = Drawn(); drawn != nullptr) drawn->Release();
  // The text may hold values of the data: its line breaks stay, its other
  // controls show escaped.
  std::string lines;
  for (size_t at = 0; at <= text.size();) {
    size_t end = std::min(text.find('\n', at), text.size());
    lines += ShownText(text.substr(at, end - at), kShownWhole) + '\n';
    at = end + 1;
  }
  WriteErr(lines);
}

// Back to the start of the first of `lines` lines, the cursor being on the last.
std::string Up(int lines) { return lines > 1 ? "\r\x1b[" + std::to_string(lines - 1) + "A" : "\r"; }

long long NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The clipboard tool of the desktop and its arguments; empty when there is
// no display or no tool.
std::vector<std::string> ClipboardCommand() {
  if (EnvironmentSet("WAYLAND_DISPLAY")) {
    if (std::string tool = FindOnPath("wl-copy"); !tool.empty()) return {tool};
  }
  if (EnvironmentSet("DISPLAY")) {
    if (std::string tool = FindOnPath("xclip"); !tool.empty()) {
      return {tool, "-selection", "clipboard"};
    }
    if (std::string tool = FindOnPath("xsel"); !tool.empty())
      return {tool, "--clipboard", "--input"};
  }
  return {};
}

}  // namespace

void Message(std::string_view text) {
  ShowLine(text);
  ThisHost().run.messages.emplace_back(text);
}

void Stop(std::string_view text) {
  RunState& run = ThisHost().run;
  // Recorded before the throw, so that whoever catches RunStopped finds the state complete.
  run.stopped = true;
  run.stop_message = std::string(text);
  ShowLine(text);
  throw RunStopped{std::string(text)};
}

void SetClipboard(std::string_view text) {
  ThisHost().run.clipboard = std::string(text);
  ShowLine("Put on the clipboard:");
  ShowLine(text);
  // The tool takes the text and ends; one that does not within the bound,
  // or at a signal, is ended. It runs without a shell, its output goes nowhere.
  ChildCommand tool;
  tool.argv = ClipboardCommand();
  if (tool.argv.empty()) return;
  tool.feed_input = true;
  tool.input = text;
  tool.timeout_seconds = kToolSeconds;
  RunChild(tool);
}

ProgressWindow::ProgressWindow() = default;

ProgressWindow::~ProgressWindow() { Close(); }

void ProgressWindow::Prepare(const Byte* thermometer) { thermometer_ = thermometer; }

void ProgressWindow::Open() {
  open_ = true;
  // Without a terminal the window still opens and counts its displays, but writes nothing.
  draw_ = isatty(STDERR_FILENO) == 1;
  if (!draw_) return;
  struct winsize ws;
  // Draw subtracts 1 from columns_, so a reported width of 0 or 1 is ignored.
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 1) columns_ = ws.ws_col;
  Draw(true);
}

void ProgressWindow::SetTitle(std::string_view title) { title_ = std::string(title); }

void ProgressWindow::SetUserString(std::string_view text) { user_string_ = std::string(text); }

void ProgressWindow::SetProgressText(std::string_view text) { progress_text_ = std::string(text); }

void ProgressWindow::Display() {
  ++displays_;
  if (open_ && draw_) Draw(false);
}

void ProgressWindow::Draw(bool force) {
  int percent = thermometer_ != nullptr ? *thermometer_ : 0;
  if (percent > 100) percent = 100;
  const long long now = NowNs();
  if (!force && drawn_lines_ > 0 && percent == drawn_percent_ && title_ == drawn_title_ &&
      progress_text_ == drawn_progress_ &&
      (user_string_ == drawn_user_ || now - drawn_at_ns_ < kUserLineNs)) {
    return;
  }
  const size_t width = static_cast<size_t>(columns_ - 1);
  // The texts hold values of the data (the employee's name): their controls
  // show escaped, so that they cannot act on the terminal.
  const auto fit = [width](std::string_view text) {
    std::string s = ShownText(text, kShownWhole);
    return s.substr(0, Utf8CutLength(s, width));
  };
  const int filled = percent * kBarCells / 100;
  std::string bar(1, '[');
  bar.append(filled, '#').append(kBarCells - filled, '-').append("] ").append(progress_text_);
  std::string out;
  if (drawn_lines_ > 0) out += Up(drawn_lines_);
  out += "\x1b[K";
  out += fit(title_);
  out += "\n\x1b[K";
  out += fit(bar);
  out += "\n\x1b[K";
  out += fit(user_string_);
  WriteErr(out);
  drawn_lines_ = 3;
  drawn_percent_ = percent;
  drawn_title_ = title_;
  drawn_user_ = user_string_;
  drawn_progress_ = progress_text_;
  drawn_at_ns_ = now;
  Drawn() = this;
}

void ProgressWindow::Release() {
  if (drawn_lines_ > 0) WriteErr("\n");
  // With no lines counted as drawn, the next Draw does not move up over the text written since.
  drawn_lines_ = 0;
  if (Drawn() == this) Drawn() = nullptr;
}

void ProgressWindow::Close() {
  if (drawn_lines_ > 0) WriteErr(Up(drawn_lines_) + "\x1b[J");
  drawn_lines_ = 0;
  open_ = false;
  // A pointer left here would outlive the window, as the destructor relies on Close().
  if (Drawn() == this) Drawn() = nullptr;
}

}  // namespace tavlo
