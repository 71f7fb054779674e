// The command explains itself: the usage, each command's options, the
// version, the names it would have understood, and the manual page made from
// the same tables.
#include <gtest/gtest.h>

#include "tests/testing/testing.h"

namespace tavlo::testing {
namespace {

// The line that ends standard error when a command or option is refused. The refusal test below
// appends it to each expected message, so its table holds only the first line.
const char kHint[] = "Try 'tavlo help' for the usage.\n";

TEST(HelpTest, TheUsageOnStandardOutput) {
  // Only the head of the usage is fixed here: the heading and the first two commands, in that
  // order. A command placed before init or run breaks the test, one added after them does not.
  const char kStart[] =
      "usage:\n"
      "  tavlo init --db DB [--demo N] [--seed S]\n"
      "  tavlo run --db DB --concept CPT --period CPR --class CLASS [--type TNM]\n";
  // The word, the long option and the short one must each succeed and print the usage to standard
  // output, leaving standard error empty.
  for (const char* word : {"help", "--help", "-h"}) {
    CommandResult r = RunTavlo({word});
    EXPECT_EQ(r.exit_code, 0) << word;
    // rfind with position 0 can match only at the very start, so a result of 0 means the output
    // begins with kStart; otherwise it is npos.
    EXPECT_EQ(r.out.rfind(kStart, 0), 0u) << r.out;
    EXPECT_NE(r.out.find("  tavlo help [COMMAND]\n  tavlo --version\n"), std::string::npos);
    EXPECT_NE(r.out.find("  3  refused: the run's novelties exist already (see --replace)\n"),
              std::string::npos);
    EXPECT_EQ(r.err, "");
  }
  // With no arguments the same text goes to standard error with status 2, so a script that forgot
  // the command sees a failure and reads nothing from standard output.
  CommandResult bare = RunTavlo({});
  EXPECT_EQ(bare.exit_code, 2);
  EXPECT_EQ(bare.out, "");
  EXPECT_EQ(bare.err, RunTavlo({"help"}).out);
}

// `help COMMAND` and `COMMAND --help`, wherever --help stands, print the same
// text: every option, with its meaning and its default.
TEST(HelpTest, EveryOptionOfACommandWithItsMeaningAndDefault) {
  // The options are written as the help shows them, placeholder included, and in the order in
  // which it lists them.
  struct Case {
    const char* command;
    std::vector<std::string> options;
  } cases[] = {
      {"init", {"--db DB", "--demo N", "--seed S", "--help"}},
      {"run",
       {"--db DB",
        "--concept CPT",
        "--period CPR",
        "--class CLASS",
        "--type TNM",
        "--run-number ENVIO",
        "--user NAME",
        "--company NAME",
        "--destination DEST",
        "--output BASE",
        "--print",
        "--no-print",
        "--printer NAME",
        "--copies N",
        "--font FACE,SIZE[,COLOR[,STYLE]]",
        "--landscape",
        "--paper letter|legal|oficio|a4",
        "--viewer terminal|desktop",
        "--replace",
        "--dry-run",
        "--json",
        "--csv FILE",
        "--decimal-comma",
        "--trace",
        "--trace-employee EMPLEADO",
        "--help"}},
      {"trace", {"--db DB", "--employee EMPLEADO", "--help"}},
      {"explain",
       {"--db DB", "--concept CPT", "--period CPR", "--class CLASS", "--type TNM",
        "--employee EMPLEADO", "--json", "--help"}},
      {"totals",
       {"--db DB", "--concept CPT", "--period CPR", "--class CLASS", "--type TNM",
        "--run-number ENVIO", "--by COD_1|COD_2|COD_3", "--provision-grouping GROUPING", "--json",
        "--csv FILE", "--help"}},
      {"compare",
       {"--db DB", "--concept CPT", "--period CPR", "--class CLASS", "--type TNM",
        "--run-number ENVIO", "--with-concept CPT", "--with-period CPR", "--with-class CLASS",
        "--with-type TNM", "--with-run-number ENVIO", "--over AMOUNT|PERCENT%", "--json",
        "--csv FILE", "--help"}},
      {"help", {"--help"}},
  };
  for (const Case& c : cases) {
    CommandResult help = RunTavlo({"help", c.command});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_EQ(help.out.rfind(std::string("usage: tavlo ") + c.command, 0), 0u) << help.out;
    // An option's line is indented by two spaces and its description by six, so the prefix picks
    // out the option lines alone. Dropping the indent turns "  --db DB" into "--db DB".
    std::vector<std::string> listed;
    for (const std::string& line : SplitLines(help.out)) {
      if (line.starts_with("  --")) listed.push_back(line.substr(2));
    }
    // Comparing whole vectors catches a missing option, an extra one, a changed placeholder and a
    // changed order. An option added to one of these commands therefore needs its entry in the
    // table too.
    EXPECT_EQ(listed, c.options);
    CommandResult dashed = RunTavlo({c.command, "--help"});
    EXPECT_EQ(dashed.exit_code, 0);
    EXPECT_EQ(dashed.out, help.out);
  }
  // Here --help comes last, after a database that cannot be opened and without the required
  // options. Status 0 and an empty standard error show that help is answered before either is
  // checked.
  CommandResult run = RunTavlo({"run", "--db", "/nonexistent/x.db", "--help"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
  // The match spans the line breaks, so it also fixes where the description is wrapped and that it
  // ends with "Required."
  EXPECT_NE(run.out.find("  --period CPR\n"
                         "      The period of the run, a code of the table CPR (at most 2 "
                         "characters); it\n"
                         "      gives the year, month, period and payroll type of the run. "
                         "Required.\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("  --copies N\n      The number of copies printed, 1 to 32767; the "
                         "print file of Disco holds\n      them all, one after the other. "
                         "Default: 1.\n"),
            std::string::npos);
}

TEST(HelpTest, VersionIsTheProjects) {
  CommandResult r = RunTavlo({"--version"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, std::string("tavlo ") + TAVLO_VERSION + "\n");
  EXPECT_EQ(r.err, "");
}

// A near name brings a suggestion, as rnu does for run, while liquidar and --verbose are too far
// from a known one and get none. Options are compared within their command: --dmeo after init
// finds --demo.
TEST(HelpTest, AMisspeltNameGetsTheNearestOne) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"rnu"}, "tavlo: unknown command rnu; did you mean run?\n"},
      {{"ini"}, "tavlo: unknown command ini; did you mean init?\n"},
      {{"liquidar"}, "tavlo: unknown command liquidar\n"},
      {{"help", "rum"}, "tavlo: unknown command rum; did you mean run?\n"},
      {{"help", "run", "init"}, "tavlo: help takes one command at most\n"},
      {{"--versoin"}, "tavlo: unknown option --versoin; did you mean --version?\n"},
      {{"--verbose"}, "tavlo: unknown option --verbose\n"},
      {{"init", "--db", "x.db", "--dmeo", "3"},
       "tavlo: unknown option --dmeo; did you mean --demo?\n"},
      {{"run", "--db", "x.db", "--concept", "PRIM", "--period", "24", "--clas", "01"},
       "tavlo: unknown option --clas; did you mean --class?\n"},
  };
  for (const Case& c : cases) {
    CommandResult r = RunTavlo(c.args);
    EXPECT_EQ(r.exit_code, 2) << c.err;
    // Equality over the whole of standard error shows that the message and the hint are all that
    // is printed, without the full usage.
    EXPECT_EQ(r.err, c.err + kHint);
    EXPECT_EQ(r.out, "");
  }
}

// The manual page holds every option the help lists, and the exit
// statuses, environment and files.
TEST(ManualPageTest, EveryOptionAndSection) {
  // The page is read from the build folder, so the build must have made it before this test runs.
  std::string page = ReadFile(std::string(TAVLO_BUILD_DIR) + "/tavlo.1");
  // An empty page ends the test here instead of failing once for each option below.
  ASSERT_NE(page, "");
  EXPECT_EQ(page.rfind(std::string(".TH TAVLO 1 \"\" \"tavlo ") + TAVLO_VERSION, 0), 0u);
  for (const char* command : {"init", "run", "explain", "help"}) {
    EXPECT_NE(page.find(std::string(".SS tavlo ") + command + "\n"), std::string::npos);
    // The expected options come from the command's own help rather than a second list, so a new
    // option is looked for in the page without a change here.
    for (const std::string& line : SplitLines(RunTavlo({"help", command}).out)) {
      if (!line.starts_with("  --")) continue;
      // The name ends at the first space after the indent: "  --db DB" gives "--db". In "  --help"
      // there is no such space, and the huge length that results is cut by substr at the end of
      // the line.
      std::string name = line.substr(2, line.find(' ', 2) - 2), roff;
      // The page writes each hyphen of an option as a backslash and a hyphen, so --dry-run is
      // searched for as \-\-dry\-run, between the marks for bold type.
      for (char ch : name) roff += ch == '-' ? std::string("\\-") : std::string(1, ch);
      EXPECT_NE(page.find("\\fB" + roff + "\\fR"), std::string::npos) << name;
    }
  }
  for (const char* part : {".SH EXIT STATUS\n", ".TP\n\\fB0\\fR\n", ".TP\n\\fB4\\fR\n",
                           ".SH ENVIRONMENT\n", "\\fBTAVLO_LIBRARY\\fR", "\\fBPRINTER\\fR",
                           "\\fBPGHOST, PGPORT", ".SH FILES\n", "\\fIBASE.syt\\fR"}) {
    EXPECT_NE(page.find(part), std::string::npos) << part;
  }
}

}  // namespace
}  // namespace tavlo::testing
