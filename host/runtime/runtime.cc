#include "tavlo/runtime.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <vector>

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

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const size_t colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    if (dir.empty()) dir.assign(1, '.');
    const std::string file = dir + "/" + name;
    struct stat st;
    if (stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(file.c_str(), X_OK) == 0) {
      return file;
    }
    if (colon == std::string_view::npos) return "";
    rest.remove_prefix(colon + 1);
  }
}

bool Set(const char* var) {
  const char* v = std::getenv(var);
  return v != nullptr && *v != '\0';
}

// The clipboard tool of the desktop and its arguments; empty when there is
// no display or no tool.
std::vector<std::string> ClipboardCommand() {
  if (Set("WAYLAND_DISPLAY")) {
    if (std::string tool = FindOnPath("wl-copy"); !tool.empty()) return {tool};
  }
  if (Set("DISPLAY")) {
    if (std::string tool = FindOnPath("xclip"); !tool.empty()) {
      return {tool, "-selection", "clipboard"};
    }
    if (std::string tool = FindOnPath("xsel"); !tool.empty())
      return {tool, "--clipboard", "--input"};
  }
  return {};
}

// The clipboard tool takes the text and ends; one that does not within the
// bound, or at a signal, is ended.
void WaitOrKill(pid_t pid) {
  int status = 0;
  WaitForChild(pid, kToolSeconds, &status);
}

// Writes `text` into the tool's standard input; the tool runs without a shell
// and its own output goes nowhere.
void PipeTo(const std::vector<std::string>& command, std::string_view text) {
  std::vector<char*> argv;
  for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  const int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[0], STDIN_FILENO);
    if (devnull >= 0) {
      dup2(devnull, STDOUT_FILENO);
      dup2(devnull, STDERR_FILENO);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(fds[0]);
  if (devnull >= 0) close(devnull);
  if (pid < 0) {
    close(fds[1]);
    return;
  }
  // A tool that quits early must not end the run with SIGPIPE.
  sigset_t pipe_set, old_set;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_set, &old_set);
  while (!text.empty()) {
    const ssize_t n = write(fds[1], text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.remove_prefix(static_cast<size_t>(n));
  }
  close(fds[1]);
  const struct timespec zero = {0, 0};
  while (sigtimedwait(&pipe_set, nullptr, &zero) == SIGPIPE) {
  }
  pthread_sigmask(SIG_SETMASK, &old_set, nullptr);
  WaitOrKill(pid);
}

}  // namespace

void Message(std::string_view text) {
  ShowLine(text);
  ThisHost().run.messages.emplace_back(text);
}

void Stop(std::string_view text) {
  RunState& run = ThisHost().run;
  run.stopped = true;
  run.stop_message = std::string(text);
  ShowLine(text);
  throw RunStopped{std::string(text)};
}

void SetClipboard(std::string_view text) {
  ThisHost().run.clipboard = std::string(text);
  ShowLine("Put on the clipboard:");
  ShowLine(text);
  if (const std::vector<std::string> command = ClipboardCommand(); !command.empty()) {
    PipeTo(command, text);
  }
}

ProgressWindow::ProgressWindow() = default;

ProgressWindow::~ProgressWindow() { Close(); }

void ProgressWindow::Prepare(const Byte* thermometer) { thermometer_ = thermometer; }

void ProgressWindow::Open() {
  open_ = true;
  draw_ = isatty(STDERR_FILENO) == 1;
  if (!draw_) return;
  struct winsize ws;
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
  drawn_lines_ = 0;
  if (Drawn() == this) Drawn() = nullptr;
}

void ProgressWindow::Close() {
  if (drawn_lines_ > 0) WriteErr(Up(drawn_lines_) + "\x1b[J");
  drawn_lines_ = 0;
  open_ = false;
  if (Drawn() == this) Drawn() = nullptr;
}

}  // namespace tavlo
