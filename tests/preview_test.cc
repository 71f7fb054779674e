// The preview at a real terminal (tmux), used as a person would: pages shown
// as text and turned with n and p, q to leave, then the question whether to
// print and what each answer does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "tests/run_outputs.h"

namespace tavlo::testing {
namespace {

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

  // Polls the screen until `ready` holds of it, for at most ten seconds;
  // returns the last screen seen.
  template <typename Ready>
  std::string WaitFor(Ready ready, bool* ok) const {
    std::string screen;
    for (int i = 0; i < 100; ++i) {
      screen = Screen();
      if (ready(screen)) {
        *ok = true;
        return screen;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    *ok = false;
    return screen;
  }
  std::string WaitForText(const std::string& text, bool* ok) const {
    return WaitFor([&](const std::string& s) { return s.find(text) != std::string::npos; }, ok);
  }

 private:
  std::string tmux_;
  ShellResult started_;
};

// The file's content once it exists and ends a line, waiting at most ten
// seconds ("" when it never does).
std::string WaitForFile(const std::string& path) {
  for (int i = 0; i < 100; ++i) {
    std::string text = ReadFile(path);
    if (!text.empty() && text.back() == '\n') return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return "";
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
    command += "; echo $? > " + Quote(dir + "/rc") + "; exec sleep 60";
    std::remove(db_.File("lp-args").c_str());

    Terminal t(dir, command);
    ASSERT_TRUE(t.started()) << t.start_error();
    bool ok = false;
    std::string screen = t.WaitForText("-- Pagina 1 de ", &ok);
    ASSERT_TRUE(ok) << screen;
    size_t at = screen.find("-- Pagina 1 de ");
    int pages = std::stoi(screen.substr(at + 15));
    ASSERT_GE(pages, 2) << screen;
    EXPECT_NE(screen.find("Liquidacion de Prima de Servicios"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Pagina    1"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Apellidos Nombre"), std::string::npos) << screen;
    EXPECT_NE(screen.find("n: siguiente  p: anterior  q: salir"), std::string::npos) << screen;

    // n goes down the page a screenful at a time, then on to page 2.
    for (int press = 0; press < 5 && screen.find("-- Pagina 2 de ") == std::string::npos; ++press) {
      std::string before = screen;
      t.Keys("n");
      screen = t.WaitFor([&](const std::string& s) { return s != before; }, &ok);
      ASSERT_TRUE(ok) << "n changed nothing: " << screen;
    }
    ASSERT_NE(screen.find("-- Pagina 2 de "), std::string::npos) << screen;
    EXPECT_NE(screen.find("Pagina    2"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Pagina    1"), std::string::npos) << screen;

    t.Keys("p");
    screen = t.WaitForText("-- Pagina 1 de ", &ok);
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
