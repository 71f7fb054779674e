// The host's runtime services: message box, stop service, clipboard and the
// progress window.
//
// Thread safety: each works on the calling thread's Host (RunState, and the
// window drawn on the terminal, which the Host keeps for the runtime).
// Failure contract: Stop() never returns: it records the message in
// RunState, shows it, and throws RunStopped, which only the entry procedure
// catches; nothing else throws.
#ifndef TAVLO_HOST_RUNTIME_RUNTIME_H_
#define TAVLO_HOST_RUNTIME_RUNTIME_H_

#include <string>
#include <string_view>

#include "tavlo/types.h"

namespace tavlo {

// Thrown by Stop(); caught inside the entry procedure, never beyond it.
struct RunStopped {
  std::string message;
};

// A message box: the text on standard error, remembered in RunState.
void Message(std::string_view text);
// The stop service: shows `text`, ends the run (the command rolls it back).
[[noreturn]] void Stop(std::string_view text);
// Puts `text` on the clipboard: a desktop clipboard tool when one is installed
// and a display is there; the text is also printed on standard error.
void SetClipboard(std::string_view text);

// The progress window, drawn on standard error when it is a terminal and not
// drawn at all otherwise: the title, a bar filled from the thermometer byte
// (0 to 100), the progress text beside it and the employee line, redrawn in
// place. Display() is cheap: it redraws only when something shown changed,
// and a new employee line alone at most every few hundredths of a second.
// Message(), Stop() and SetClipboard() start their text below a drawn window;
// the window is drawn anew below it on its next Display().
class ProgressWindow {
 public:
  ProgressWindow();
  ~ProgressWindow();
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

  // Prepares the window with its thermometer bound to `*thermometer`.
  void Prepare(const Byte* thermometer);
  void Open();
  void SetTitle(std::string_view title);
  // The user-string control: the employee line.
  void SetUserString(std::string_view text);
  // The percentage text.
  void SetProgressText(std::string_view text);
  void Display();
  // Clears the drawn window from the terminal.
  void Close();
  // Ends the line the window is drawn on, so that other text on standard
  // error starts on a line of its own; the next Display() draws it again.
  void Release();

  bool is_open() const { return open_; }
  const std::string& title() const { return title_; }
  const std::string& user_string() const { return user_string_; }
  const std::string& progress_text() const { return progress_text_; }
  // How often Display() drew the window (counted even when not drawn).
  int displays() const { return displays_; }

 private:
  const Byte* thermometer_ = nullptr;
  bool open_ = false;
  bool draw_ = false;
  std::string title_;
  std::string user_string_;
  std::string progress_text_;
  int displays_ = 0;

  void Draw(bool force);

  int columns_ = 80;
  int drawn_lines_ = 0;  // lines of the window on the terminal now
  int drawn_percent_ = -1;
  std::string drawn_title_;
  std::string drawn_user_;
  std::string drawn_progress_;
  long long drawn_at_ns_ = 0;
};

}  // namespace tavlo

#endif  // TAVLO_HOST_RUNTIME_RUNTIME_H_
