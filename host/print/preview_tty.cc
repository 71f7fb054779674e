/*
 * Switches a terminal to single-key input and, if asked, the alternate screen, and restores it on
 * Stop or on a signal. Start saves the settings and old signal actions in the global g, which the
 * handlers share because they receive only a signal number. Resizes and returns from a stop write
 * to a pipe, so a caller waiting on its read end learns of them outside the handler.
 */
#include "host/print/preview_tty.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

namespace tavlo {
namespace {

// The alternate screen, cursor hidden, no line wrap; and back.
constexpr char kEnter[] = "\x1b[?1049h\x1b[?25l\x1b[?7l";
constexpr char kLeave[] = "\x1b[?7h\x1b[?25h\x1b[?1049l";

// Indexes match g.old_ending, and the loops over both count to 4; a change in length must reach
// them all.
constexpr int kEnding[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// What the signal handlers need; set before they are installed.
struct Shared {
  int in = -1;
  int out = -1;
  bool tty = false;
  bool screen = true;  // the alternate screen too, not only the keys
  struct termios saved;
  struct termios raw;
  int redraw[2] = {-1, -1};
  struct sigaction old_ending[4];
  struct sigaction old_tstp;
  struct sigaction old_winch;
};
Shared g;

void Put(const char* s, size_t n) {
  while (n > 0) {
    ssize_t w = write(g.out, s, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    s += w;
    n -= static_cast<size_t>(w);
  }
}

void TakeTerminal() {
  if (!g.tty) return;
  tcsetattr(g.in, TCSANOW, &g.raw);
  if (g.screen) Put(kEnter, sizeof(kEnter) - 1);
}

void GiveTerminalBack() {
  if (!g.tty) return;
  if (g.screen) Put(kLeave, sizeof(kLeave) - 1);
  tcsetattr(g.in, TCSANOW, &g.saved);
}

// Called from handlers, so errno is kept for the code they interrupt. The pipe does not block:
// when it is full the byte is dropped, but the read end is already readable.
void PokeRedraw() {
  int saved_errno = errno;
  char c = 1;
  (void)!write(g.redraw[1], &c, 1);
  errno = saved_errno;
}

void OnWinch(int) { PokeRedraw(); }

void OnEnding(int sig) {
  GiveTerminalBack();
  for (size_t i = 0; i < 4; ++i) {
    if (kEnding[i] == sig) sigaction(sig, &g.old_ending[i], nullptr);
  }
  raise(sig);  // delivered once this handler returns, with the old action
}

void OnStop(int) {
  int saved_errno = errno;
  GiveTerminalBack();
  struct sigaction dfl;
  memset(&dfl, 0, sizeof(dfl));
  dfl.sa_handler = SIG_DFL;
  struct sigaction mine;
  sigaction(SIGTSTP, &dfl, &mine);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  // SIGTSTP is blocked while its own handler runs; without unblocking it, the raise below would
  // stay pending and the process would not stop here.
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);  // stops here until continued
  sigaction(SIGTSTP, &mine, nullptr);
  TakeTerminal();
  PokeRedraw();
  errno = saved_errno;
}

void Install(int sig, void (*handler)(int), struct sigaction* old) {
  struct sigaction sa;
  memset(&sa, 0, sizeof(sa));
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, nullptr, old);
  // A signal the process ignores stays ignored. No SA_RESTART: a read
  // returns for a redraw.
  if (old->sa_handler != SIG_IGN) sigaction(sig, &sa, nullptr);
}

}  // namespace

void PreviewScreen::Start(int in, int out, bool screen) {
  if (started_) return;
  started_ = true;
  g.in = in;
  g.out = out;
  g.screen = screen;
  // With a screen, `out` must be a terminal, otherwise `in`; either way the settings come from
  // `in`, and failing to read them leaves tty false.
  g.tty = (screen ? isatty(out) : isatty(in)) && tcgetattr(in, &g.saved) == 0;
  tty_ = g.tty;
  if (pipe2(g.redraw, O_CLOEXEC | O_NONBLOCK) != 0) g.redraw[0] = g.redraw[1] = -1;
  if (g.tty) {
    g.raw = g.saved;
    // ISIG is left as it was, so where it is set Ctrl-C and Ctrl-Z still raise signals and reach
    // the handlers.
    g.raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    g.raw.c_cc[VMIN] = 1;
    g.raw.c_cc[VTIME] = 0;
    // Handlers go in before the terminal is taken, so a signal arriving in between still restores
    // it.
    for (size_t i = 0; i < 4; ++i) Install(kEnding[i], OnEnding, &g.old_ending[i]);
    Install(SIGTSTP, OnStop, &g.old_tstp);
    TakeTerminal();
  }
  if (g.redraw[1] >= 0) Install(SIGWINCH, OnWinch, &g.old_winch);
}

void PreviewScreen::Stop() {
  if (!started_) return;
  started_ = false;
  // The resize handler goes before the pipe closes, so it cannot write to a closed or reused
  // descriptor.
  if (g.redraw[1] >= 0) sigaction(SIGWINCH, &g.old_winch, nullptr);
  if (g.tty) {
    GiveTerminalBack();
    sigaction(SIGTSTP, &g.old_tstp, nullptr);
    for (size_t i = 0; i < 4; ++i) sigaction(kEnding[i], &g.old_ending[i], nullptr);
  }
  for (int& fd : g.redraw) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  g.tty = tty_ = false;
}

int PreviewScreen::redraw_fd() const { return started_ ? g.redraw[0] : -1; }

void PreviewScreen::TakeRedraw() const {
  char buf[64];
  // Reads until the non-blocking pipe is empty, merging several pokes into one redraw.
  while (g.redraw[0] >= 0 && read(g.redraw[0], buf, sizeof(buf)) > 0) {
  }
}

}  // namespace tavlo
