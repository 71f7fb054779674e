/*
 * Drives the output steps of a run from printer settings to publication, and checks what is left
 * on disk, in the printer state and in the run's lists of outputs and failures. A test fills the
 * host's request fields, calls Start(), usually prints lines and calls Finish(); some end the last
 * page themselves first, to look at the page images or change them before they are used.
 * ThisHost() gives the same host throughout, so its state has to be reset between tests and
 * between cases that depend on it. Some tests run wmf2svg, pdfinfo and pdftotext, which must be on
 * the path.
 */
#include "report/output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "report/detail_line.h"
#include "report/p1_report.h"
#include "tavlo/report_engine.h"
#include "tests/testing/testing.h"

namespace tavlo {
namespace {

// Written out again instead of shared with report/metafile.cc, so a change of the index heading
// there fails here until both agree.
constexpr const char* kHeading =
    "#REPORT,AT(344,1833,13521,8667),PAPER(256,14000,11000)#DETAIL,AT(,,13333,188)";
// A 47th line starts a second page, and the tests derive their page counts from this: 3 * 46 + 1 =
// 139 lines give four pages.
constexpr int kLinesPerPage = 46;  // 8667 / 188

// A run's output steps in their order, with the employees' lines between
// ShowReport and EndReport.
class OutputTest : public ::testing::Test {
 protected:
  // Also called by hand inside loops over cases, to drop the printer, outputs and failures of the
  // case before.
  void SetUp() override {
    Host& h = ThisHost();
    h.SYF = Syf();
    h.run = RunState();
    h.device = DeviceRequest();
    h.printer = PrinterState();
    h.printer.current = "oficina";
    h.SYF.TMPFILE.Set(Base());
    h.SYF.GENPRINT.Set("archivo-pdf");
    h.SYF.NCOPIAS = 2;
  }

  std::string Base() const { return dir_.File("prima"); }

  // DESTINO goes in first because the later steps read it: the printer settings for "Disco", the
  // text file for "Archivo", ShowReport() for the page images. Device flags and font fields must
  // likewise be set before this call.
  void Start(Frame& f, const char* destination) {
    f.h.SYF.DESTINO.Set(destination);
    PrepareReport(f);
    ApplyPrinterSettings(f);
    OpenTextFile(f);
    ShowReport(f);
  }

  // Codes run E1001, E1002 and so on, so a line can be found in the output. Each line is worth
  // 1000, so n lines give a general total of n * 1000.
  void PrintLines(Frame& f, int n) {
    for (int i = 1; i <= n; ++i) {
      f.h.EMP.EMPLEADO.Set(std::string("E") + std::to_string(1000 + i));
      f.RPT.NOMBRE.Set("EMPLEADO " + std::to_string(i));
      f.RPT.VLR_LEG.Show("n11", 1000);
      PrintDetailLine(f);
    }
  }

  // EndReport() stages the page copies; CloseReport() then publishes the outputs and empties the
  // page list. Whatever a test needs from that list it must read before this call.
  void Finish(Frame& f) {
    EndReport(f);
    CloseReport(f);
  }

  testing::TempDir dir_;
};

TEST_F(OutputTest, MetaFileSkipsEmptyPagesAndNumbersWithoutGaps) {
  Frame f(ThisHost());
  Start(f, "MetaFile");
  PrintLines(f, 3 * kLinesPerPage + 1);
  // Ends the fourth page now, so that its image is on disk before two of the images are emptied
  // below.
  f.report->EndPage();
  ASSERT_EQ(f.pages->Records(), 4u);
  std::string page[4];
  for (int i = 0; i < 4; ++i) page[i] = f.pages->Get(i).FILENAME.Str();
  // Pages 2 and 4 become empty files. They still open, but with size 0, which WriteMetafiles()
  // skips without noting a failure.
  std::ofstream(page[1], std::ios::trunc).close();
  std::ofstream(page[3], std::ios::trunc).close();
  std::string first = testing::ReadFile(page[0]);
  std::string third = testing::ReadFile(page[2]);
  Finish(f);

  EXPECT_EQ(testing::ReadFile(Base() + "001.wmf"), first);
  EXPECT_EQ(testing::ReadFile(Base() + "002.wmf"), third);
  EXPECT_FALSE(testing::FileExists(Base() + "003.wmf"));
  EXPECT_EQ(testing::SplitLines(testing::ReadFile(Base() + ".wsy")),
            (std::vector<std::string>{kHeading, Base() + "001.wmf", Base() + "002.wmf"}));
  EXPECT_TRUE(f.h.run.failures.empty());
  EXPECT_EQ(f.h.run.outputs,
            (std::vector<std::string>{Base() + "001.wmf", Base() + "002.wmf", Base() + ".wsy"}));
  std::string svg = dir_.File("p.svg");
  // Each pass overwrites the same SVG, so after the loop it holds the second copy, which is page
  // 3.
  for (const char* copy : {"001.wmf", "002.wmf"}) {
    ASSERT_EQ(std::system(("wmf2svg -o '" + svg + "' '" + Base() + copy + "'").c_str()), 0);
  }
  // The picture "Pagina <<<#" gives the number four places: for page 3, three blanks and the
  // digit, after the blank that ends the word.
  EXPECT_NE(testing::ReadFile(svg).find(">Pagina    3<"), std::string::npos);
  // The page images are the report's own: they go with it.
  f.report.reset();
  EXPECT_FALSE(testing::FileExists(page[0]));
}

TEST_F(OutputTest, MetaFileWithNoPageKeptWritesNoIndex) {
  std::ofstream(Base() + ".wsy") << "old index\n";
  Frame f(ThisHost());
  Start(f, "metafile");  // any letter case
  PrintLines(f, 3);
  f.report->EndPage();
  // Three lines make a single page. With its image gone the probe cannot open it, so no copy is
  // kept.
  std::filesystem::remove(f.pages->Get(0).FILENAME.Str());
  Finish(f);
  EXPECT_FALSE(testing::FileExists(Base() + "001.wmf"));
  EXPECT_EQ(testing::ReadFile(Base() + ".wsy"), "old index\n");
  EXPECT_TRUE(f.h.run.outputs.empty());
}

TEST_F(OutputTest, MetaFileInOtherCasesAndTheIndexReplacesAnOldOne) {
  // The last spelling also ends in blanks, which must not matter for the choice of destination.
  // The base name is the same in each pass, so from the second pass on copy 001 is replaced too.
  for (const char* destination : {"METAFILE", "Metafile", "mEtAfIlE   "}) {
    std::ofstream(Base() + ".wsy") << "old index\nwith two lines\n";
    Frame f(ThisHost());
    Start(f, destination);
    PrintLines(f, 2);
    Finish(f);
    EXPECT_EQ(testing::SplitLines(testing::ReadFile(Base() + ".wsy")),
              (std::vector<std::string>{kHeading, Base() + "001.wmf"}))
        << destination;
  }
}

TEST_F(OutputTest, ArchivoEmptiesAnOldTextFile) {
  std::ofstream(Base() + ".syt") << "old line 1\nold line 2\nold line 3\n";
  Frame f(ThisHost());
  Start(f, "ARCHIVO");
  PrintLines(f, 2);
  Finish(f);
  std::vector<std::string> lines = testing::SplitLines(testing::ReadFile(Base() + ".syt"));
  // Three old lines against two new ones: a leftover would show in the count.
  ASSERT_EQ(lines.size(), 2u);
  // The first two values with their commas take 6 + 11 = 17 characters.
  EXPECT_EQ(lines[1].substr(0, 17), "E1002,EMPLEADO 2,");
  EXPECT_EQ(std::count(lines[1].begin(), lines[1].end(), ','), 13);
  EXPECT_EQ(f.h.run.outputs, (std::vector<std::string>{Base() + ".syt"}));
}

// Page images are rendered only for those who look at them (the "MetaFile"
// copies and the preview at a terminal), and the pages kept only when they
// may be printed: a batch run to "Archivo" without printing keeps neither.
TEST_F(OutputTest, PagesAndTheirImagesAreKeptOnlyWhereUsed) {
  struct Case {
    const char* destination;
    bool interactive, print;
    bool images, pages;
  };
  // Images are expected for "MetaFile" or a terminal, pages for a terminal or printing. So "Disco"
  // when printed keeps pages without images, and "Archivo" at a terminal keeps both.
  for (const Case& c :
       {Case{"Archivo", false, false, false, false}, Case{"Disco", false, false, false, false},
        Case{"Disco", false, true, false, true}, Case{"MetaFile", false, false, true, false},
        Case{"Archivo", true, false, true, true}}) {
    Host& h = ThisHost();
    h.device.interactive = c.interactive;
    h.device.print = c.print;
    Frame f(h);
    Start(f, c.destination);
    PrintLines(f, kLinesPerPage + 1);
    // The page is ended here so that the checks can run before Finish(), which empties the page
    // list.
    f.report->EndPage();
    std::string where = std::string(c.destination) + (c.interactive ? " at a terminal" : "") +
                        (c.print ? " printed" : "");
    // The list has a record for each page even when no image is rendered; only the file behind the
    // name is then missing.
    ASSERT_EQ(f.pages->Records(), 2u) << where;
    size_t images = 0;
    for (const auto& e : std::filesystem::directory_iterator(f.report->folder())) {
      // The comparison adds 1 or 0, so this counts the ".wmf" files alone.
      images += e.path().extension() == ".wmf";
    }
    EXPECT_EQ(images, c.images ? 2u : 0u) << where;
    EXPECT_EQ(testing::FileExists(f.pages->Get(1).FILENAME.Str()), c.images) << where;
    EXPECT_EQ(f.report->Pages().size(), c.pages ? 2u : 0u) << where;
    h.device.interactive = false;  // no preview to answer in the test
    Finish(f);
    EXPECT_TRUE(h.run.failures.empty()) << where;
  }
}

TEST_F(OutputTest, FontAndOrientationSettings) {
  Host& h = ThisHost();
  {
    Frame f(h);
    Start(f, "Pantalla");
    EXPECT_FALSE(f.report->landscape());
    for (int i = 0; i < f.report->ControlCount(); ++i) {
      EXPECT_EQ(f.report->Control(i).font.typeface, "Arial");
    }
  }
  h.SYF.SLCFONT = 1;
  h.SYF.TYPEFACE.Set("Courier New");
  h.SYF.FONTSIZE = 9;
  h.SYF.FONTCOLOR = 0x0000FF;
  h.SYF.FONTSTYLE = 700;
  h.SYF.LANDSCAPE = 1;
  Frame f(h);
  Start(f, "Pantalla");
  EXPECT_TRUE(f.report->landscape());
  // The 2 are the controls of the total band, its label and its sum.
  ASSERT_EQ(f.report->ControlCount(), kHeaderControls + kColumnHeadings + kDetailControls + 2);
  // The chosen font replaces that of every control, including the title, which the layout sets to
  // size 10 and style 700.
  for (int i = 0; i < f.report->ControlCount(); ++i) {
    const ReportFont& font = f.report->Control(i).font;
    EXPECT_EQ(font.typeface, "Courier New") << i;
    EXPECT_EQ(font.size, 9) << i;
    EXPECT_EQ(font.color, 0x0000FFu) << i;
    EXPECT_EQ(font.style, 700) << i;
  }
  // The layout's paper is already 14000 wide and 11000 high, and landscape must not swap the
  // sides.
  EXPECT_EQ(f.report->PageWidth(), 14000);
  EXPECT_EQ(f.report->PageHeight(), 11000);
}

// Every destination prints on SYF:GENPRINT and puts back the printer that
// was current before, whatever SYF:SAVPRINTER held; only "Disco" prints into
// the file.
TEST_F(OutputTest, PrinterIsPutBackForEveryDestination) {
  for (const char* destination : {"Pantalla", "Disco", "Archivo", "MetaFile", "disco", "DISCO"}) {
    SetUp();
    Host& h = ThisHost();
    // A stale name, which ApplyPrinterSettings() must overwrite with the current printer;
    // otherwise closing the report would bring this one back.
    h.SYF.SAVPRINTER.Set("dejada");
    Frame f(h);
    Start(f, destination);
    // The letter case counts here, unlike for "MetaFile": "disco" and "DISCO" leave printing to a
    // file off.
    bool disco = std::string_view(destination) == "Disco";
    EXPECT_EQ(h.printer.to_file, disco) << destination;
    EXPECT_EQ(h.printer.copies, 2) << destination;
    EXPECT_EQ(h.SYF.SAVPRINTER.Str(), "oficina") << destination;
    EXPECT_EQ(h.printer.current, "archivo-pdf") << destination;
    if (disco) {
      EXPECT_EQ(h.printer.file, Base());
    }
    PrintLines(f, 1);
    Finish(f);
    EXPECT_EQ(h.printer.current, "oficina") << destination;
    EXPECT_FALSE(h.printer.to_file) << destination;
    EXPECT_EQ(f.pages->Records(), 0u);
    EXPECT_FALSE(testing::FileExists(Base())) << destination;  // nothing printed
  }
}

TEST_F(OutputTest, ThePrinterDuringTheRunAndAfterIt) {
  const std::string long_name(40, 'p');  // longer than SYF:GENPRINT and SYF:SAVPRINTER hold
  // The last case requests the first 30 characters of the current 40-character name. The names are
  // compared at the field's length and found equal, so the printer keeps its whole name during the
  // run and after it.
  struct Case {
    std::string current, requested, during, after;
  } cases[] = {
      {"oficina", "sala", "sala", "oficina"},
      {"oficina", "oficina", "oficina", "oficina"},
      {"oficina", "", "oficina", "oficina"},  // no printer requested
      {"", "sala", "sala", ""},               // none was current
      {long_name, long_name.substr(0, 30), long_name, long_name},
  };
  for (const Case& c : cases) {
    SetUp();
    Host& h = ThisHost();
    h.printer.current = c.current;
    h.SYF.GENPRINT.Set(c.requested);
    Frame f(h);
    Start(f, "Pantalla");
    EXPECT_EQ(h.printer.current, c.during) << c.current << " / " << c.requested;
    PrintLines(f, 1);
    Finish(f);
    EXPECT_EQ(h.printer.current, c.after) << c.current << " / " << c.requested;
  }
}

// Two copies of a report of two pages: pages 1, 2, 1, 2 in the one file.
TEST_F(OutputTest, DiscoWithPrintWritesOnePdfOfAllPagesOfEveryCopy) {
  Host& h = ThisHost();
  h.device.print = true;
  Frame f(h);
  Start(f, "Disco");
  // 51 lines: 46 on the first page and 5 on the second.
  PrintLines(f, kLinesPerPage + 5);
  Finish(f);
  ASSERT_TRUE(testing::FileExists(Base()));
  EXPECT_NE(testing::CaptureCommand("pdfinfo '" + Base() + "'").find("Pages:           4\n"),
            std::string::npos);
  // The expected number, 2 - page % 2, is 1, 2, 1, 2 for pages 1 to 4, so whole copies must follow
  // each other rather than each page being repeated.
  for (int page = 1; page <= 4; ++page) {
    std::string n = std::to_string(page);
    std::string text =
        testing::CaptureCommand("pdftotext -layout -f " + n + " -l " + n + " '" + Base() + "' -");
    EXPECT_TRUE(std::regex_search(text, std::regex("Pagina +" + std::to_string(2 - page % 2))))
        << "page " << page << ": " << text;
  }
  std::string text = testing::CaptureCommand("pdftotext -layout '" + Base() + "' -");
  for (int i = 1; i <= kLinesPerPage + 5; ++i) {
    EXPECT_NE(text.find(std::string("E") + std::to_string(1000 + i)), std::string::npos) << i;
  }
  EXPECT_NE(text.find("Liquidacion de Prima de Servicios"), std::string::npos);
  EXPECT_TRUE(std::regex_search(text, std::regex("Pagina +2")));  // spacing is pdftotext's
  EXPECT_NE(text.find("Nómina :"), std::string::npos);
  EXPECT_NE(text.find("51000"), std::string::npos);  // the general total
  EXPECT_EQ(h.run.outputs, (std::vector<std::string>{Base()}));
  EXPECT_TRUE(h.run.failures.empty());
}

TEST_F(OutputTest, PrintingWithoutAPrinterIsNamed) {
  Host& h = ThisHost();
  h.device.print = true;
  h.printer.current = "";
  Frame f(h);
  Start(f, "Pantalla");
  PrintLines(f, 1);
  Finish(f);
  ASSERT_EQ(h.run.failures.size(), 1u);
  EXPECT_EQ(h.run.failures[0].find("no printer to print to: "), 0u);
}

TEST_F(OutputTest, PrintingGoesToThePrintCommand) {
  // A print command of our own on the path records what it was given.
  std::string bin = dir_.File("bin");
  std::filesystem::create_directory(bin);
  std::string log = dir_.File("lp.log");
  // The script logs its first four arguments, then adds the page count of the file it gets as the
  // fifth.
  std::ofstream(bin + "/lp") << "#!/bin/sh\necho \"$1 $2 $3 $4\" > '" << log
                             << "'\npdfinfo \"$5\" | grep Pages >> '" << log << "'\n";
  chmod((bin + "/lp").c_str(), 0755);
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // Put in front, so that this lp is found before one installed on the machine.
  setenv("PATH", (bin + ":" + path).c_str(), 1);

  // The requested printer, not the current one.
  Host& h = ThisHost();
  h.device.print = true;
  h.SYF.GENPRINT.Set("sala");
  Frame f(h);
  Start(f, "Pantalla");
  PrintLines(f, 3);
  Finish(f);
  setenv("PATH", path.c_str(), 1);
  EXPECT_TRUE(h.run.failures.empty());
  // The two copies are asked of the print command with "-n 2" and the file holds the page once,
  // whereas "Disco" writes every copy into its file.
  EXPECT_EQ(testing::ReadFile(log), "-d sala -n 2\nPages:           1\n");
  EXPECT_EQ(h.printer.current, "oficina");

  // A print command that fails is named with what it said.
  std::ofstream(bin + "/lp") << "#!/bin/sh\necho 'lp: The printer does not exist' >&2\nexit 1\n";
  setenv("PATH", (bin + ":" + path).c_str(), 1);
  // Drops what the first print noted, so that the count below is of this run alone. The request
  // for "sala" stays in SYF.
  h.run = RunState();
  Frame g(h);
  Start(g, "Pantalla");
  PrintLines(g, 1);
  Finish(g);
  // Restored before the ASSERT, which leaves the test at once when it fails and would pass the
  // changed path on to later tests.
  setenv("PATH", path.c_str(), 1);
  ASSERT_EQ(h.run.failures.size(), 1u);
  EXPECT_EQ(h.run.failures[0], "printing to sala failed: lp: The printer does not exist");
}

TEST_F(OutputTest, UnwritableBaseIsNamedAndTheRunGoesOn) {
  Host& h = ThisHost();
  // The directory "missing" is not created, so no output can be written under this base.
  std::string base = dir_.File("missing/prima");
  h.SYF.TMPFILE.Set(base);
  {
    Frame f(h);
    Start(f, "Archivo");
    PrintLines(f, 3);
    Finish(f);
  }
  // One failure for three lines: the text file did not open, so CloseReport() finds nothing to
  // close and adds no second note.
  ASSERT_EQ(h.run.failures.size(), 1u);
  EXPECT_EQ(h.run.failures[0], base + ".syt: cannot create: No such file or directory");
  h.run = RunState();
  {
    Frame f(h);
    Start(f, "MetaFile");
    PrintLines(f, kLinesPerPage + 1);
    Finish(f);
  }
  // 47 lines make two pages. Each failed copy keeps its number, and the index is still tried after
  // them, which gives the third failure.
  ASSERT_EQ(h.run.failures.size(), 3u);
  EXPECT_EQ(h.run.failures[0], base + "001.wmf: cannot copy page 1: No such file or directory");
  EXPECT_EQ(h.run.failures[1], base + "002.wmf: cannot copy page 2: No such file or directory");
  EXPECT_EQ(h.run.failures[2], base + ".wsy: cannot create: No such file or directory");
  EXPECT_TRUE(h.run.outputs.empty());
  h.run = RunState();
  // Without printing, "Disco" writes no file and there would be no failure to see.
  h.device.print = true;
  {
    Frame f(h);
    Start(f, "Disco");
    PrintLines(f, 1);
    Finish(f);
  }
  ASSERT_EQ(h.run.failures.size(), 1u);
  EXPECT_NE(h.run.failures[0].find(base), std::string::npos);
}

}  // namespace
}  // namespace tavlo
