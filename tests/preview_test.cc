// The preview at a real terminal (tmux), used as a person would: pages shown
// as text and turned with n and p, q to leave, then the question whether to
// print and what each answer does. Every key is sent only once the screen
// shows what the key before it had to bring, so that a busy machine changes
// nothing but the wait.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <thread>

#include "tests/run_outputs.h"

namespace tavlo::testing {
namespace {

// How long a screen or a file may take to come, however busy the machine.
constexpr auto kPatience = std::chrono::seconds(60);
constexpr auto kPollEvery = std::chrono::milliseconds(50);

// Polls `probe` until it returns true or kPatience has passed.
template <typename Probe>
bool PollUntil(Probe probe) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    if (probe()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(kPollEvery);
  }
}

// The preview's status line, "-- Pagina P de N, lineas F-L de T --", the last
// thing it draws of a screen.
struct StatusLine {
  size_t page = 0, pages = 0, first = 0, last = 0, lines = 0;
};

std::optional<StatusLine> StatusOf(const std::string& screen) {
  size_t at = screen.rfind("-- Pagina ");
  if (at == std::string::npos) return std::nullopt;
  StatusLine st;
  if (std::sscanf(screen.c_str() + at, "-- Pagina %zu de %zu, lineas %zu-%zu de %zu --", &st.page,
                  &st.pages, &st.first, &st.last, &st.lines) != 5) {
    return std::nullopt;
  }
  return st;
}

// Where a screen stands: its page and its first line of that page.
struct Place {
  size_t page = 0, first = 0;
};

// Where `n` must go from `now`: the next screenful of the page, or the top
// of the next page.
Place AfterNext(const StatusLine& now) {
  if (now.last < now.lines) return {now.page, now.last + 1};
  return {now.page + 1, 1};
}

// A tmux server of its own running one command in a 200 by 50 terminal.
class Terminal {
 public:
  Terminal(const std::string& dir, const std::string& command)
      : tmux_("tmux -f /dev/null -S " + Quote(dir + "/tmux.sock") + " ") {
    started_ = Shell(tmux_ + "new-session -d -x 200 -y 50 " + Quote(command) + " 2>&1");
  }
  ~Terminal() { Shell(tmux_ + "kill-server 2>/dev/null"); }

  bool started() const { return started_.exit_code == 0; }
  const std::string& start_error() const { return started_.out; }

  std::string Screen() const { return Shell(tmux_ + "capture-pane -p 2>/dev/null").out; }
  void Keys(const std::string& keys) const { Shell(tmux_ + "send-keys " + keys); }

  // Polls the screen until `ready` holds of it (at most kPatience); returns
  // the last screen seen.
  template <typename Ready>
  std::string WaitFor(Ready ready, bool* ok) const {
    std::string screen;
    *ok = PollUntil([&] {
      screen = Screen();
      return ready(screen);
    });
    return screen;
  }
  std::string WaitForText(const std::string& text, bool* ok) const {
    return WaitFor([&](const std::string& s) { return s.find(text) != std::string::npos; }, ok);
  }
  // Waits until the status line shows the screen at `want`: the whole
  // screen is drawn then.
  std::string WaitForPlace(const Place& want, bool* ok) const {
    return WaitFor(
        [&](const std::string& s) {
          std::optional<StatusLine> st = StatusOf(s);
          return st && st->page == want.page && st->first == want.first;
        },
        ok);
  }

 private:
  std::string tmux_;
  ShellResult started_;
};

// The file's content once it exists and ends a line, waiting at most
// kPatience ("" when it never does).
std::string WaitForFile(const std::string& path) {
  std::string text;
  bool ended = PollUntil([&] {
    text = ReadFile(path);
    return !text.empty() && text.back() == '\n';
  });
  return ended ? text : "";
}

int PdfPages(const std::string& pdf) {
  ShellResult info = Shell("pdfinfo " + Quote(pdf) + " 2>/dev/null");
  size_t at = info.out.find("\nPages:");
  return info.exit_code == 0 && at != std::string::npos ? std::stoi(info.out.substr(at + 7)) : -1;
}

using PreviewTest = DemoRun;

TEST_P(PreviewTest, PagesAreTurnedThenTheAnswerDecidesThePrint) {
  if (Shell("command -v tmux >/dev/null").exit_code != 0) {
    GTEST_SKIP() << "tmux is not installed: the preview at a terminal is not tested";
  }
  // A print command that keeps what it is given, in place of the print
  // system's.
  std::string bin = db_.File("bin");
  ASSERT_EQ(Shell("mkdir " + Quote(bin)).exit_code, 0);
  {
    std::ofstream lp(bin + "/lp");
    lp << "#!/bin/sh\necho \"$@\" > " << Quote(db_.File("lp-args")) << "\n"
       << "for f; do :; done; cp \"$f\" " << Quote(db_.File("printed.pdf")) << "\n";
  }
  ASSERT_EQ(Shell("chmod +x " + Quote(bin + "/lp")).exit_code, 0);

  struct Case {
    std::string destination;
    std::vector<std::string> answers;  // each followed by Enter
    std::vector<std::string> extra;
    bool printed;  // through the print command
    bool to_file;  // into the print file at the output
  } cases[] = {
      {"Pantalla", {"x", "n"}, {}, false, false},
      {"Pantalla", {"s"}, {"--copies", "2"}, true, false},
      {"Disco", {"S"}, {}, false, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination + ", answer " + c.answers.back());
    std::string dir = db_.File("case" + std::to_string(++n));
    ASSERT_EQ(Shell("mkdir " + Quote(dir)).exit_code, 0);
    std::string base = dir + (c.to_file ? "/prima.pdf" : "/prima");
    std::string command = "PRINTER=tavlo-prueba PATH=" + Quote(bin) + ":\"$PATH\" " +
                          Quote(TAVLO_BINARY) + " run --db " + Quote(db_.db()) +
                          " --concept PRIM --period 24 --class 01 --destination " + c.destination +
                          " --output " + Quote(base) + " --replace";
    for (const std::string& e : c.extra) command += " " + Quote(e);
    // The pane stays after the run so that its last screen can be read; the
    // server is killed with the terminal.
    command += "; echo $? > " + Quote(dir + "/rc") + "; exec sleep 600";
    std::remove(db_.File("lp-args").c_str());

    Terminal t(dir, command);
    ASSERT_TRUE(t.started()) << t.start_error();
    bool ok = false;
    std::string screen = t.WaitForPlace({1, 1}, &ok);
    ASSERT_TRUE(ok) << screen;
    StatusLine shown = *StatusOf(screen);
    int pages = static_cast<int>(shown.pages);
    ASSERT_GE(pages, 2) << screen;
    EXPECT_NE(screen.find("Liquidacion de Prima de Servicios"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Pagina    1"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Apellidos Nombre"), std::string::npos) << screen;
    EXPECT_NE(screen.find("n: siguiente  p: anterior  q: salir"), std::string::npos) << screen;

    // n goes down the page a screenful at a time, then on to page 2.
    for (int press = 0; press < 5 && shown.page == 1; ++press) {
      Place want = AfterNext(shown);
      t.Keys("n");
      screen = t.WaitForPlace(want, &ok);
      ASSERT_TRUE(ok) << "n did not bring page " << want.page << " from line " << want.first << ": "
                      << screen;
      shown = *StatusOf(screen);
    }
    ASSERT_EQ(shown.page, 2u) << screen;
    ASSERT_EQ(shown.first, 1u) << screen;
    EXPECT_NE(screen.find("Pagina    2"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Pagina    1"), std::string::npos) << screen;

    // p at the top of page 2 goes back to the top of page 1.
    t.Keys("p");
    screen = t.WaitForPlace({1, 1}, &ok);
    ASSERT_TRUE(ok) << "p did not go back: " << screen;
    EXPECT_NE(screen.find("Pagina    1"), std::string::npos) << screen;

    t.Keys("q");
    screen = t.WaitForText("Imprimir? (s/n)", &ok);
    ASSERT_TRUE(ok) << "no question after q: " << screen;
    EXPECT_EQ(ReadFile(dir + "/rc"), "") << "the run ended before the answer";
    // An answer that is neither yes nor no asks again.
    size_t asked = 1;
    for (const std::string& answer : c.answers) {
      t.Keys(Quote(answer) + " Enter");
      if (&answer == &c.answers.back()) break;
      ++asked;
      screen = t.WaitFor(
          [&](const std::string& s) {
            size_t times = 0;
            for (size_t p = s.find("Imprimir? (s/n)"); p != std::string::npos;
                 p = s.find("Imprimir? (s/n)", p + 1)) {
              ++times;
            }
            return times >= asked;
          },
          &ok);
      ASSERT_TRUE(ok) << "not asked again after " << answer << ": " << screen;
    }

    std::string rc = WaitForFile(dir + "/rc");
    screen = t.Screen();
    EXPECT_EQ(rc, "0\n") << screen;
    EXPECT_NE(screen.find("novelties written: "), std::string::npos) << screen;

    std::string lp_args = ReadFile(db_.File("lp-args"));
    if (c.printed) {
      EXPECT_EQ(lp_args.rfind("-d tavlo-prueba -n 2 ", 0), 0u) << lp_args;
      EXPECT_EQ(PdfPages(db_.File("printed.pdf")), pages);
    } else {
      EXPECT_EQ(lp_args, "") << "printed though not asked to";
    }
    if (c.to_file) {
      EXPECT_EQ(PdfPages(base), pages);
      EXPECT_NE(screen.find("written: " + base), std::string::npos) << screen;
    } else {
      EXPECT_FALSE(FileExists(base)) << base;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, PreviewTest, ::testing::ValuesIn(TestEngines()));

}  // namespace
}  // namespace tavlo::testing
