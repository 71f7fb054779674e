// The report on an office's paper, by the real binary on the demo company:
// the print file, the PDF sent to the print command and the desktop viewer's
// PDF are of the paper's size with the report's text, and the print command
// is asked for the paper; an unknown paper is refused with the list.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/run_outputs.h"

namespace tavlo::testing {
namespace {

// How long a file may take to come, however busy the machine.
constexpr auto kPatience = std::chrono::seconds(60);

// The contents of `path` once it ends with a line end ("" if it never does).
std::string WaitForFile(const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    std::string text = ReadFile(path);
    if (!text.empty() && text.back() == '\n') return text;
    if (std::chrono::steady_clock::now() > deadline) return "";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// pdfinfo's "Page size:" of the first page, without its label.
std::string PageSize(const std::string& pdf) {
  std::string info = Shell("pdfinfo " + Quote(pdf) + " 2>&1").out;
  size_t at = info.find("Page size:");
  if (at == std::string::npos) return info;
  at = info.find_first_not_of(' ', at + 10);
  return info.substr(at, info.find('\n', at) - at);
}

// The text of every page in the order it was drawn, as pdftotext -raw reads
// it, the time of day in the page's heading (HH.MM.SS) masked: two runs a
// second apart print the same report.
std::string RawText(const std::string& pdf) {
  return Shell("pdftotext -raw " + Quote(pdf) +
               " - 2>&1 | sed -E 's/ [0-9]{2}\\.[0-9]{2}\\.[0-9]{2} Pagina/ HH.MM.SS Pagina/'")
      .out;
}

class PaperTest : public PrintCommandRun {
 protected:
  void SetUp() override {
    PrintCommandRun::SetUp();
    // The print command keeps its arguments and the file it got.
    PrintCommand("echo \"$@\" >> " + Quote(db_.File("lp.log")) +
                 "\nfor f; do last=$f; done\ncp \"$last\" " + Quote(db_.File("lp.pdf")) + "\n");
  }
};

// The print file on each paper (in any letter case), landscape, with the
// same text as on the report's own page; --landscape changes nothing.
TEST_P(PaperTest, ThePrintFileIsOfThePaperWithTheSameText) {
  std::string own = db_.File("own.pdf");
  ASSERT_EQ(Run("Disco", own, {"--print"}).exit_code, 0);
  const std::string text = RawText(own);
  ASSERT_NE(text.find("Pagina 2"), std::string::npos) << "the demo should fill two pages";
  struct Case {
    std::vector<std::string> args;
    std::string size;
  } cases[] = {
      {{}, "1008 x 792 pts"},
      {{"--landscape"}, "1008 x 792 pts"},
      {{"--paper", "letter"}, "792 x 612 pts (letter)"},
      {{"--paper=LETTER", "--landscape"}, "792 x 612 pts (letter)"},
      {{"--paper", "Legal"}, "1008 x 612 pts"},
      {{"--paper", "oficio"}, "936 x 612 pts"},
      {{"--paper", "a4"}, "841.89 x 595.276 pts (A4)"},
  };
  for (const Case& c : cases) {
    std::string name = c.args.empty() ? "none" : c.args[0];
    SCOPED_TRACE(name);
    std::string pdf = db_.File("p.pdf");
    std::vector<std::string> args = {"--print"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    CommandResult r = Run("Disco", pdf, args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(PageSize(pdf), c.size);
    EXPECT_EQ(RawText(pdf), text);
  }
}

// Refused before the database is opened, word for word in both languages.
TEST(PaperOptionTest, AnUnknownPaperIsRefusedWithTheList) {
  const std::vector<std::string> args = {"run", "--db",    "x.db", "--concept", "PRIM", "--period",
                                         "24",  "--class", "01",   "--paper",   "b5"};
  CommandResult en = RunTavlo(args);
  EXPECT_EQ(en.exit_code, 2);
  EXPECT_EQ(en.err,
            "tavlo: unknown paper b5: use letter, legal, oficio or a4\n"
            "Try 'tavlo help' for the usage.\n");
  CommandResult es = RunTavloWith({"LANG=es_CO.UTF-8"}, args);
  EXPECT_EQ(es.exit_code, 2);
  EXPECT_EQ(es.err,
            "tavlo: papel desconocido b5: use letter, legal, oficio o a4\n"
            "Pruebe 'tavlo help' para ver el uso.\n");
  EXPECT_FALSE(FileExists("x.db"));
}

// The printer gets the PDF on the paper and is asked for it by the print
// command's name of the paper; without --paper it is asked for none.
TEST_P(PaperTest, ThePrintCommandIsAskedForThePaper) {
  struct Case {
    std::vector<std::string> args;
    std::string asked;  // what the print command got before the file
    std::string size;
  } cases[] = {
      {{}, "-d hall -n 1 /", "1008 x 792 pts"},
      {{"--paper", "letter", "--copies", "2"},
       "-d hall -n 2 -o media=Letter /",
       "792 x 612 pts (letter)"},
      {{"--paper", "legal"}, "-d hall -n 1 -o media=Legal /", "1008 x 612 pts"},
      {{"--paper", "oficio"}, "-d hall -n 1 -o media=na_foolscap_8.5x13in /", "936 x 612 pts"},
      {{"--paper", "A4"}, "-d hall -n 1 -o media=A4 /", "841.89 x 595.276 pts (A4)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    std::filesystem::remove(db_.File("lp.log"));
    std::filesystem::remove(db_.File("lp.pdf"));
    std::vector<std::string> args = {"--print"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    CommandResult r = RunIn(db_.File(""), args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> calls = SplitLines(ReadFile(db_.File("lp.log")));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].rfind(c.asked, 0), 0u) << calls[0];
    EXPECT_EQ(PageSize(db_.File("lp.pdf")), c.size);
  }
}

// Pantalla in the desktop's viewer (xdg-open, here a stand-in that keeps the
// file) at a real terminal: its PDF is on the paper too.
TEST_P(PaperTest, TheDesktopViewerShowsThePaper) {
  if (Shell("command -v tmux >/dev/null").exit_code != 0) {
    GTEST_SKIP() << "tmux is not installed: the preview at a terminal is not tested";
  }
  std::string dir = db_.File("desk");
  std::filesystem::create_directories(dir + "/bin");
  std::ofstream(dir + "/bin/xdg-open") << "#!/bin/sh\ncp \"$1\" " << Quote(dir + "/shown.pdf")
                                       << "\necho shown > " << Quote(dir + "/shown") << "\n";
  std::filesystem::permissions(dir + "/bin/xdg-open", std::filesystem::perms::owner_all);
  std::string command = "env -u WAYLAND_DISPLAY DISPLAY=:7 PATH=" + Quote(dir + "/bin") +
                        ":\"$PATH\" " + Quote(TAVLO_BINARY) + " run --db " + Quote(db_.db()) +
                        " --concept PRIM --period 24 --class 01 --destination Pantalla"
                        " --viewer desktop --paper letter --output " +
                        Quote(dir + "/prima") + " --replace; echo $? > " + Quote(dir + "/rc") +
                        "; exec sleep 600";
  std::string tmux = "tmux -f /dev/null -S " + Quote(dir + "/tmux.sock") + " ";
  ASSERT_EQ(Shell(tmux + "new-session -d -x 120 -y 30 " + Quote(command)).exit_code, 0);
  EXPECT_EQ(WaitForFile(dir + "/shown"), "shown\n");
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (Shell(tmux + "capture-pane -p").out.find("(s/n)") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Answers the print question no, whether it takes one key or a line.
  Shell(tmux + "send-keys n Enter");
  EXPECT_EQ(WaitForFile(dir + "/rc"), "0\n");
  Shell(tmux + "kill-server 2>/dev/null");
  EXPECT_EQ(PageSize(dir + "/shown.pdf"), "792 x 612 pts (letter)");
  std::string own = db_.File("own.pdf");
  ASSERT_EQ(Run("Disco", own, {"--print"}).exit_code, 0);
  EXPECT_EQ(RawText(dir + "/shown.pdf"), RawText(own));
}

INSTANTIATE_TEST_SUITE_P(Engines, PaperTest, ::testing::ValuesIn(TestEngines()));

}  // namespace
}  // namespace tavlo::testing
