// PreviewScreen: the terminal taken over while the preview shows its pages,
// and given back as it was.
//
// Start() keeps the terminal's settings, turns off line editing and echo,
// switches to the alternate screen (smcup) with the cursor hidden and line
// wrap off, and watches for a change of size; for keys alone (a question
// answered with one key) it leaves the screen as it is. Stop() (also the destructor)
// puts back the settings and the main screen (rmcup), so the page does not
// stay after the preview. A signal that ends or stops the process (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, SIGTSTP) gives the terminal back first and then
// takes its usual course; after a stop the preview takes the terminal again
// and draws anew.
//
// Thread safety: one screen at a time in a process (the signal handlers are
// the process's); it belongs to the thread that started it.
// Failure contract: never fails; on a descriptor that is no terminal it does
// nothing but watch for resizes.
#ifndef TAVLO_HOST_PRINT_PREVIEW_TTY_H_
#define TAVLO_HOST_PRINT_PREVIEW_TTY_H_

namespace tavlo {

class PreviewScreen {
 public:
  PreviewScreen() = default;
  ~PreviewScreen() { Stop(); }
  PreviewScreen(const PreviewScreen&) = delete;
  PreviewScreen& operator=(const PreviewScreen&) = delete;

  // Takes terminal `in` (keys) and, with `screen`, `out` (the screen).
  void Start(int in, int out, bool screen = true);
  void Stop();

  // Whether `out` is a terminal (the screen is drawn in place).
  bool tty() const { return tty_; }
  // Readable when the screen must be drawn anew (a resize, a return from a
  // stop); -1 when not started.
  int redraw_fd() const;
  // Empties redraw_fd().
  void TakeRedraw() const;

 private:
  bool started_ = false;
  bool tty_ = false;
};

}  // namespace tavlo

#endif  // TAVLO_HOST_PRINT_PREVIEW_TTY_H_
