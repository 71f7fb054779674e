// Printing by the real binary on the demo company: the printer a print goes
// to (seen by a print command of our own on the path), the copies in the
// print file of "Disco", and a "Disco" run that prints nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/run_outputs.h"

namespace tavlo::testing {
namespace {

class PrintingTest : public PrintCommandRun {
 protected:
  void SetUp() override {
    PrintCommandRun::SetUp();
    PrintCommand("echo \"$@\" >> " + Quote(LpLog()) + "\n");
  }

  std::string LpLog() const { return db_.File("lp.log"); }

  int PdfPages(const std::string& pdf) {
    ShellResult info = Shell("pdfinfo " + Quote(pdf));
    size_t at = info.out.find("\nPages:");
    return at == std::string::npos ? -1 : std::stoi(info.out.substr(at + 7));
  }

  std::string PdfPage(const std::string& pdf, int page) {
    std::string n = std::to_string(page);
    return Shell("pdftotext -layout -f " + n + " -l " + n + " " + Quote(pdf) + " -").out;
  }
};

// --printer names the printer of the print, whatever $PRINTER says; without
// it the print goes to $PRINTER. The print command gets the copies.
TEST_P(PrintingTest, ThePrintGoesToTheRequestedPrinter) {
  struct Case {
    std::vector<std::string> args;
    std::string printed_on;  // the start of what the print command got
  } cases[] = {
      {{"--print", "--printer", "hr_private"}, "-d hr_private -n 1 "},
      {{"--print", "--printer", "hr_private", "--copies", "3"}, "-d hr_private -n 3 "},
      {{"--print"}, "-d hall -n 1 "},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(LpLog());
    CommandResult r = RunIn(db_.File(""), c.args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> calls = SplitLines(ReadFile(LpLog()));
    ASSERT_EQ(calls.size(), 1u) << c.printed_on;
    EXPECT_EQ(calls[0].rfind(c.printed_on, 0), 0u) << calls[0];
  }
}

// The PDF a print sends has no name in TMPDIR while the print command reads
// it: a run killed at any moment leaves no print file behind.
TEST_P(PrintingTest, ThePrintFileHasNoNameInTheTemporaryFolder) {
  std::string tmp = db_.File("tmp");
  std::filesystem::create_directory(tmp);
  PrintCommand("ls -A " + Quote(tmp) + " > " + Quote(db_.File("tmp.list")) +
               "\nfor f; do last=$f; done\ncp \"$last\" " + Quote(db_.File("got.pdf")) + "\n");
  CommandResult r = RunIn(db_.File(""), {"--print"}, "TMPDIR=" + Quote(tmp));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ReadFile(db_.File("tmp.list")), "") << "what TMPDIR held while lp read the print";
  EXPECT_GE(PdfPages(db_.File("got.pdf")), 2) << "the print command got the whole PDF";
  EXPECT_TRUE(std::filesystem::is_empty(tmp));
}

// N copies in the print file are N times the pages, collated: the pages of
// one copy, then the same pages again.
TEST_P(PrintingTest, DiscoWritesEveryCopyIntoThePrintFile) {
  std::string one = db_.File("one.pdf"), two = db_.File("two.pdf");
  ASSERT_EQ(RunIn(db_.File(""), {"--destination", "Disco", "--output", one, "--print"}).exit_code,
            0);
  CommandResult r =
      RunIn(db_.File(""), {"--destination", "Disco", "--output", two, "--print", "--copies", "2"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("written: " + two + "\n"), std::string::npos) << r.out;
  int pages = PdfPages(one);
  ASSERT_GE(pages, 2) << "the demo company should fill more than one page";
  ASSERT_EQ(PdfPages(two), 2 * pages);
  for (int page = 1; page <= pages; ++page) {
    std::string first = PdfPage(two, page);
    size_t at = first.find("Pagina ");
    ASSERT_NE(at, std::string::npos) << "page " << page << ": " << first;
    EXPECT_EQ(std::stoi(first.substr(at + 7)), page) << first;  // the spacing is pdftotext's
    EXPECT_EQ(PdfPage(two, pages + page), first) << "page " << page << " of the second copy";
  }
  EXPECT_FALSE(FileExists(LpLog())) << "the print file is no print";
}

// The print file without --output is prima.pdf; the other destinations keep
// prima as their base. A "Disco" run without --print says that it printed
// nothing and how to print, and writes nothing.
TEST_P(PrintingTest, DiscoNamesItsPrintFileAndSaysWhenNothingWasPrinted) {
  std::string dir = db_.File("out");
  std::filesystem::create_directory(dir);
  CommandResult quiet = RunIn(dir, {"--destination", "Disco"});
  EXPECT_EQ(quiet.exit_code, 0) << quiet.err;
  EXPECT_EQ(quiet.err,
            "tavlo: destination Disco: nothing was printed; add --print to write the print file "
            "prima.pdf\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir));

  CommandResult named = RunIn(dir, {"--destination", "Disco", "--output", "nomina"});
  EXPECT_EQ(named.err,
            "tavlo: destination Disco: nothing was printed; add --print to write the print file "
            "nomina\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir));

  CommandResult printed = RunIn(dir, {"--destination", "Disco", "--print"});
  EXPECT_EQ(printed.exit_code, 0) << printed.err;
  EXPECT_EQ(printed.err, "");
  EXPECT_NE(printed.out.find("written: prima.pdf\n"), std::string::npos) << printed.out;
  EXPECT_GE(PdfPages(dir + "/prima.pdf"), 2);
  EXPECT_FALSE(FileExists(dir + "/prima"));

  CommandResult archivo = RunIn(dir, {"--destination", "Archivo"});
  EXPECT_EQ(archivo.err, "");
  EXPECT_NE(archivo.out.find("written: prima.syt\n"), std::string::npos) << archivo.out;
}

INSTANTIATE_TEST_SUITE_P(Engines, PrintingTest, ::testing::ValuesIn(TestEngines()));

}  // namespace
}  // namespace tavlo::testing
