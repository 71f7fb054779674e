/*
 * Tests the runtime services by what they leave behind: the RunState of this thread's Host, the
 * files written by substitute clipboard tools, and the bytes sent to standard error. Scoped
 * objects change the environment and standard error and put them back on leaving, so their order
 * of declaration matters. The window is tested twice, against a plain file, where nothing may be
 * drawn, and against a pseudo-terminal, where the escape sequences are compared.
 */
#include "host/runtime/runtime.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "tavlo/host.h"
#include "tests/testing/testing.h"

namespace tavlo {
namespace {

using testing::ReadFile;
using testing::TempDir;

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  // A null `value` removes the variable. Only the pointer `name` is kept, so it must outlive the
  // object; the old value is copied, as setenv() may invalidate what getenv() returned.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Points standard error at `fd` for the life of the object.
class ScopedStderr {
 public:
  // The initializer runs before the body, so the old standard error is saved before dup2()
  // replaces it.
  explicit ScopedStderr(int fd) : saved_(dup(STDERR_FILENO)) { dup2(fd, STDERR_FILENO); }
  ~ScopedStderr() {
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

// The Host outlives a single test, so its RunState is cleared on both sides of each one.
class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override { ThisHost().run = RunState(); }
  void TearDown() override { ThisHost().run = RunState(); }
};

TEST_F(RuntimeTest, MessagesAreRecordedInOrder) {
  Message("first");
  Message("ERROR ADD RRU disk full 13");
  EXPECT_EQ(ThisHost().run.messages,
            (std::vector<std::string>{"first", "ERROR ADD RRU disk full 13"}));
  EXPECT_FALSE(ThisHost().run.stopped);
}

TEST_F(RuntimeTest, StopRecordsAndThrows) {
  try {
    Stop("SELECT * FROM EMP WHERE broken");
    // Reached only if Stop() comes back instead of throwing.
    FAIL() << "Stop returned";
  } catch (const RunStopped& e) {
    EXPECT_EQ(e.message, "SELECT * FROM EMP WHERE broken");
  }
  EXPECT_TRUE(ThisHost().run.stopped);
  EXPECT_EQ(ThisHost().run.stop_message, "SELECT * FROM EMP WHERE broken");
}

// A stand-in clipboard tool on PATH that keeps its arguments and its input.
class ClipboardTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    for (const char* tool : {"xclip", "xsel", "wl-copy"}) {
      const std::string file = dir_.File(tool);
      // The script notes its name and arguments in `args` and its input in `text`. It calls cat by
      // its full path because PATH holds nothing but the test's directory.
      std::ofstream(file) << "#!/bin/sh\n"
                          << "echo \"" << tool << " $*\" > \"$CLIP_DIR/args\"\n"
                          << "exec /bin/cat > \"$CLIP_DIR/text\"\n";
      chmod(file.c_str(), 0755);
    }
  }
  // Must stay above the two ScopedEnv members, whose initializers use its path.
  TempDir dir_;
  ScopedEnv path_{"PATH", dir_.path().c_str()};
  ScopedEnv clip_dir_{"CLIP_DIR", dir_.path().c_str()};
};

// Without a display no tool is started, yet the text is still recorded in RunState.
TEST_F(ClipboardTest, NoDisplayNoTool) {
  ScopedEnv display("DISPLAY", nullptr);
  ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
  SetClipboard("SELECT 1");
  EXPECT_EQ(ThisHost().run.clipboard, "SELECT 1");
  EXPECT_FALSE(testing::FileExists(dir_.File("text")));
}

TEST_F(ClipboardTest, TextGoesToTheToolUntouchedByAShell) {
  ScopedEnv display("DISPLAY", ":9");
  ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
  const std::string text =
      "SELECT * FROM EMP WHERE X = 'a'; $(touch pwned) `id` \"q\"\nsecond line";
  SetClipboard(text);
  EXPECT_EQ(ThisHost().run.clipboard, text);
  // Equal byte for byte: quotes, `$(...)`, backquotes and the line break all arrive unexpanded.
  EXPECT_EQ(ReadFile(dir_.File("text")), text);
  EXPECT_EQ(ReadFile(dir_.File("args")), "xclip -selection clipboard\n");
  EXPECT_FALSE(testing::FileExists(dir_.File("pwned")));
}

TEST_F(ClipboardTest, WaylandToolFirstThenXsel) {
  {
    ScopedEnv wayland("WAYLAND_DISPLAY", "wayland-0");
    SetClipboard("one");
    // The blank after the name comes from the script's `$*`, empty here as wl-copy gets no
    // arguments.
    EXPECT_EQ(ReadFile(dir_.File("args")), "wl-copy \n");
    EXPECT_EQ(ReadFile(dir_.File("text")), "one");
  }
  ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
  ScopedEnv display("DISPLAY", ":9");
  // With xclip gone from PATH, the search under DISPLAY falls through to xsel.
  unlink(dir_.File("xclip").c_str());
  SetClipboard("two");
  EXPECT_EQ(ReadFile(dir_.File("args")), "xsel --clipboard --input\n");
  EXPECT_EQ(ReadFile(dir_.File("text")), "two");
}

TEST(ProgressWindowTest, NotDrawnWhenStandardErrorIsNoTerminal) {
  TempDir dir;
  const std::string file = dir.File("err");
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  Byte thermometer = 0;
  {
    // This block must end before the file is read: the window closes first, then standard error is
    // restored.
    ScopedStderr redirect(fd);
    ProgressWindow w;
    w.Prepare(&thermometer);
    w.Open();
    w.SetTitle("Generando Primas");
    w.SetProgressText(" 25% Completed");
    w.SetUserString("PEREZ  ANA");
    thermometer = 25;
    w.Display();
    w.Display();
    EXPECT_TRUE(w.is_open());
    // Display() counts its calls even when nothing is drawn.
    EXPECT_EQ(w.displays(), 2);
    EXPECT_EQ(w.user_string(), "PEREZ  ANA");
    EXPECT_EQ(w.progress_text(), " 25% Completed");
    w.Close();
    EXPECT_FALSE(w.is_open());
  }
  close(fd);
  EXPECT_EQ(ReadFile(file), "");
}

// A pseudo-terminal in raw mode as standard error, read back from its master.
class Terminal {
 public:
  // On failure `slave_` stays -1 and ok() is false, which lets the test skip itself.
  Terminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0) return;
    grantpt(master_);
    unlockpt(master_);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    struct termios t;
    tcgetattr(slave_, &t);
    // Raw mode stops the terminal from turning "\n" into "\r\n", which would upset the exact
    // comparisons.
    cfmakeraw(&t);
    tcsetattr(slave_, TCSANOW, &t);
    struct winsize ws = {};
    // Open() asks for this width; 60 columns leave 59 for each line of the window.
    ws.ws_col = 60;
    ws.ws_row = 24;
    ioctl(slave_, TIOCSWINSZ, &ws);
  }
  ~Terminal() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  bool ok() const { return slave_ >= 0; }
  int slave() const { return slave_; }
  // What was written since the last call.
  std::string Take() {
    std::string out;
    char buf[4096];
    struct pollfd p = {master_, POLLIN, 0};
    // Reading ends after 100 ms without output, so expecting nothing costs that wait.
    while (poll(&p, 1, 100) > 0) {
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

TEST(ProgressWindowTest, DrawnInPlaceOnATerminal) {
  Terminal term;
  if (!term.ok()) GTEST_SKIP() << "no pseudo-terminal here";
  Byte thermometer = 0;
  // Declared before the window, so that the window's destructor still writes to this terminal.
  ScopedStderr redirect(term.slave());
  ProgressWindow w;
  w.Prepare(&thermometer);
  w.SetTitle("Generando Primas");
  // Open() draws at once, which is why the title is set before it.
  w.Open();
  std::string out = term.Take();
  EXPECT_NE(out.find("Generando Primas"), std::string::npos) << out;
  EXPECT_NE(out.find("[" + std::string(30, '-') + "]"), std::string::npos) << out;

  thermometer = 50;
  w.SetProgressText(" 50% Completed");
  w.SetUserString("PEREZ  ANA");
  w.Display();
  out = term.Take();
  // The window has three lines and the cursor rests on the last, hence two up.
  EXPECT_EQ(out.rfind("\r\x1b[2A", 0), 0u) << out;  // back up over the window
  // 50 * 30 / 100 fills 15 cells. Of the two blanks, one ends the bar and one begins the progress
  // text.
  EXPECT_NE(out.find("[" + std::string(15, '#') + std::string(15, '-') + "]  50% Completed"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("PEREZ  ANA"), std::string::npos) << out;

  // Nothing changed: nothing drawn, but counted.
  w.Display();
  EXPECT_EQ(term.Take(), "");
  // The drawing made by Open() is not counted.
  EXPECT_EQ(w.displays(), 2);

  // A line longer than the terminal is cut, never split inside a character.
  thermometer = 100;
  // The limit of 59 falls between the two bytes of the character after the 58 letters, so the
  // whole character goes. The changed percentage forces the redraw, which a new employee line
  // alone might have to wait for.
  w.SetUserString(std::string(58, 'A') + "\xC3\x91" + "XYZ");
  w.Display();
  out = term.Take();
  const std::string cut = "\x1b[K" + std::string(58, 'A');
  ASSERT_GE(out.size(), cut.size());
  EXPECT_EQ(out.substr(out.size() - cut.size()), cut) << out;
  EXPECT_NE(out.find("[" + std::string(30, '#') + "]"), std::string::npos) << out;

  // A message starts on its own line; the window comes back below it.
  Message("aviso");
  EXPECT_EQ(term.Take(), "\naviso\n");
  thermometer = 99;
  w.Display();
  out = term.Take();
  // Message() released the window, so there are no old lines to climb back over.
  EXPECT_EQ(out.find("\x1b[2A"), std::string::npos) << out;
  EXPECT_NE(out.find("Generando Primas"), std::string::npos);

  w.Close();
  // Close() returns to the window's first line and erases from there down.
  EXPECT_EQ(term.Take(), "\r\x1b[2A\x1b[J");
  // This test has no fixture to clear the message it recorded.
  ThisHost().run = RunState();
}

}  // namespace
}  // namespace tavlo
