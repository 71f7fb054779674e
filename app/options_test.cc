/*
 * Checks how argument lists become option sets, by calling the Parse* functions directly and
 * comparing fields or the exact refusal text. The tests for run mostly start from a valid list
 * built by Minimal(), append the options under test, and pass the Status through Refusal(), so
 * that success and failure are both compared as plain text. The help tables are held to fixed
 * lists of names, which ties their order and the required options to what is written here. Several
 * tests parse more than once into the same struct, and so also rely on a parse not keeping values
 * from the one before.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tavlo::app {
namespace {

// Gives the four options run can't do without, with valid values, so a refusal in a test can only
// come from `extra`. The extras go last, which means an extra such as --class repeats an option
// already in the list; the tests that do so expect the later one to be checked and accepted like a
// first.
std::vector<std::string> Minimal(std::vector<std::string> extra = {}) {
  std::vector<std::string> args = {"--db",     "d.db", "--concept", "PRIM",
                                   "--period", "24",   "--class",   "01"};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// The empty text when `s` is ok, else its message; a refusal is always a
// misuse of the command line.
std::string Refusal(const Status& s) {
  // The empty text stands for success, so callers can compare one string for both outcomes. The
  // EXPECT below doesn't stop the function: a Status of the wrong kind is reported and its message
  // is still returned for the caller's comparison.
  if (s.ok()) return "";
  EXPECT_TRUE(s.IsInvalidUse()) << s.message();
  return s.message();
}

TEST(ParseRunTest, DefaultsAreThoseOfAPreviewRun) {
  RunOptions o;
  ASSERT_EQ(Refusal(ParseRun(Minimal(), &o)), "");
  EXPECT_EQ(o.db, "d.db");
  EXPECT_EQ(o.concept_code, "PRIM");
  EXPECT_EQ(o.period, "24");
  EXPECT_EQ(o.class_nom, "01");
  EXPECT_EQ(o.type, "");
  EXPECT_EQ(o.run_number, "1");
  EXPECT_FALSE(o.has_company);
  // The destination already holds Pantalla by default, so only this flag tells a chosen
  // destination from the default one.
  EXPECT_FALSE(o.has_destination);
  EXPECT_FALSE(o.replace);
  EXPECT_EQ(o.device.destination, "Pantalla");
  EXPECT_EQ(o.device.output, "prima");
  EXPECT_EQ(o.device.copies, 1);
  EXPECT_FALSE(o.device.print);
  EXPECT_FALSE(o.device.select_font);
  EXPECT_FALSE(o.device.landscape);
}

TEST(ParseRunTest, EveryOptionReachesItsField) {
  RunOptions o;
  // Mixes both ways of giving a value, `--type=MENS` in one argument and `--run-number 3` in two.
  ASSERT_EQ(Refusal(ParseRun(Minimal({"--type=MENS",
                                      "--run-number",
                                      "3",
                                      "--user",
                                      "ana",
                                      "--company",
                                      "",
                                      "--destination",
                                      "metafile",
                                      "--output",
                                      "out/p",
                                      "--print",
                                      "--printer",
                                      "oficina",
                                      "--copies",
                                      "2",
                                      "--font",
                                      "Liberation Sans,9,255,700",
                                      "--landscape",
                                      "--replace"}),
                             &o)),
            "");
  EXPECT_EQ(o.type, "MENS");
  EXPECT_EQ(o.run_number, "3");
  EXPECT_EQ(o.user, "ana");
  // An empty company is a value in its own right: has_company is set although the text is empty.
  // That is why the flag exists, and why --company differs from --output, which refuses an empty
  // value.
  EXPECT_TRUE(o.has_company);
  EXPECT_EQ(o.company, "");
  EXPECT_TRUE(o.has_destination);
  // Given as "metafile"; the field receives the canonical spelling, so later code can compare it
  // exactly.
  EXPECT_EQ(o.device.destination, "MetaFile");
  EXPECT_EQ(o.device.output, "out/p");
  EXPECT_TRUE(o.device.print);
  EXPECT_EQ(o.device.printer, "oficina");
  EXPECT_EQ(o.device.copies, 2);
  EXPECT_TRUE(o.device.select_font);
  // The font value is split at its commas only, so the space inside the face name is kept.
  EXPECT_EQ(o.device.typeface, "Liberation Sans");
  EXPECT_EQ(o.device.font_size, 9);
  EXPECT_EQ(o.device.font_color, 255);
  EXPECT_EQ(o.device.font_style, 700);
  EXPECT_TRUE(o.device.landscape);
  EXPECT_TRUE(o.replace);

  // `o` still holds color 255 and style 700 from the parse above. Zeros here show that parts left
  // out of --font are put back to 0 and not carried over.
  ASSERT_EQ(Refusal(ParseRun(Minimal({"--font", "Arial,12"}), &o)), "");
  EXPECT_EQ(o.device.font_color, 0);
  EXPECT_EQ(o.device.font_style, 0);
}

// A font size is from 1 to 200 points; one beyond, and the sizes that would
// overflow an int once turned into device units, are refused naming the range.
TEST(ParseRunTest, FontSizeIsFromOneTo200) {
  const std::string refused = "--font size must be a whole number from 1 to 200";
  // The cases sit on both sides of each bound: 0 and 1, 200 and 201. 2147483648 is one more than a
  // 32-bit int holds, and the twenty nines are more than 64 bits hold, so a number too long to
  // convert must give the same range message as one merely out of range.
  const struct {
    const char* size;
    int shown;  // 0: refused
  } cases[] = {{"0", 0},       {"1", 1},          {"8", 8},
               {"200", 200},   {"201", 0},        {"2147483", 0},
               {"2147484", 0}, {"2147483648", 0}, {"99999999999999999999", 0},
               {"-1", 0},      {"12.5", 0},       {"", 0}};
  for (const auto& c : cases) {
    RunOptions o;
    // The color after the size makes the size a middle part. The empty size becomes "Arial,,255",
    // which must be refused as a bad size, not as a font value of the wrong shape.
    const std::string font = std::string("Arial,") + c.size + ",255";
    const std::string refusal = Refusal(ParseRun(Minimal({"--font", font}), &o));
    if (c.shown == 0) {
      EXPECT_EQ(refusal, refused) << font;
    } else {
      EXPECT_EQ(refusal, "") << font;
      EXPECT_EQ(o.device.font_size, c.shown) << font;
      EXPECT_EQ(o.device.font_color, 255) << font;
    }
  }
}

TEST(ParseRunTest, BadValuesAreNamed) {
  // Each message is compared whole, since it is what the user reads. Numbers are tried just
  // outside their range (0 and 32768 copies) and with trailing letters (2x). For --font, a bad
  // size or face has its own message, while a missing size or a color that isn't a number gets the
  // general form. A near miss such as --clas brings a suggestion; --colour brings none.
  struct Case {
    std::vector<std::string> extra;
    const char* error;
  } cases[] = {
      {{"--destination", "Impresora"},
       "unknown destination Impresora: use Pantalla, Disco, Archivo or MetaFile"},
      {{"--destination", "Disc"},
       "unknown destination Disc: use Pantalla, Disco, Archivo or MetaFile"},
      {{"--copies", "0"}, "--copies must be a whole number from 1 to 32767"},
      {{"--copies", "32768"}, "--copies must be a whole number from 1 to 32767"},
      {{"--copies", "2x"}, "--copies must be a whole number from 1 to 32767"},
      {{"--output", std::string(61, 'a')}, "--output must be at most 60 characters"},
      {{"--output", ""}, "--output must not be empty"},
      {{"--class", "ABCDE"}, "--class must be at most 4 characters"},
      {{"--printer", std::string(31, 'p')}, "--printer must be at most 30 characters"},
      {{"--run-number", "100"}, "--run-number must be at most 2 characters"},
      {{"--company", std::string(41, 'c')}, "--company must be at most 40 characters"},
      {{"--user", std::string(21, 'u')}, "--user must be at most 20 characters"},
      {{"--font", "Arial"}, "--font must be FACE,SIZE[,COLOR[,STYLE]]"},
      {{"--font", "Arial,0"}, "--font size must be a whole number from 1 to 200"},
      {{"--font", "Arial,10,red"}, "--font must be FACE,SIZE[,COLOR[,STYLE]]"},
      {{"--font", std::string(21, 'f') + ",10"}, "--font face must be at most 20 characters"},
      {{"--print", "--no-print"}, "--print and --no-print exclude each other"},
      {{"--landscape=yes"}, "--landscape takes no value"},
      {{"--copies"}, "--copies needs a value"},
      {{"--colour", "1"}, "unknown option --colour"},
      {{"--clas", "01"}, "unknown option --clas; did you mean --class?"},
      {{"--perido", "24"}, "unknown option --perido; did you mean --period?"},
      {{"--landscap"}, "unknown option --landscap; did you mean --landscape?"},
      {{"--no-prin"}, "unknown option --no-prin; did you mean --no-print?"},
      {{"extra"}, "unexpected argument extra"},
  };
  for (const Case& c : cases) {
    RunOptions o;
    EXPECT_EQ(Refusal(ParseRun(Minimal(c.extra), &o)), c.error);
  }
  RunOptions o;
  // Written out in full because Minimal() would supply the very option that has to be missing.
  EXPECT_EQ(Refusal(ParseRun({"--db", "d.db", "--period", "24", "--class", "01"}, &o)),
            "run needs --concept");
  EXPECT_EQ(Refusal(ParseRun({"--concept", "PRIM", "--period", "24", "--class", "01"}, &o)),
            "run needs --db");
}

// A width counts characters: a text of accented letters as wide as the
// option's field is taken whole, one letter more is refused.
TEST(ParseRunTest, WidthsCountCharacters) {
  struct Case {
    const char* option;
    size_t width;
  } cases[] = {{"--class", 4},    {"--run-number", 2}, {"--user", 20},          {"--company", 40},
               {"--printer", 30}, {"--output", 60},    {"--trace-employee", 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    std::string wide;
    // Both letters take two bytes in UTF-8, so the text has twice as many bytes as characters: 8
    // bytes for the 4 of --class, 120 for the 60 of --output. A check that counted bytes would
    // refuse it.
    for (size_t i = 0; i < c.width; ++i) wide += i % 2 == 0 ? "\xc3\x91" : "\xc3\xa1";  // Ñá
    RunOptions o;
    EXPECT_EQ(Refusal(ParseRun(Minimal({c.option, wide}), &o)), "");
    EXPECT_EQ(
        Refusal(ParseRun(Minimal({c.option, wide + "z"}), &o)),
        std::string(c.option) + " must be at most " + std::to_string(c.width) + " characters");
  }
  RunOptions o;
  // 32 characters, within the 40 allowed; the accented text must come back unchanged.
  ASSERT_EQ(Refusal(ParseRun(Minimal({"--company", "Confecciones Ñáñez y Peña S.A.S."}), &o)), "");
  EXPECT_EQ(o.company, "Confecciones Ñáñez y Peña S.A.S.");
}

// A code too wide for its table is left to the lookup, which can say which
// codes there are.
TEST(ParseRunTest, CodesAreCheckedAgainstTheirTablesLater) {
  RunOptions o;
  ASSERT_EQ(Refusal(ParseRun(Minimal({"--period", "2026-12", "--type", "QUINC"}), &o)), "");
  EXPECT_EQ(o.period, "2026-12");
  EXPECT_EQ(o.type, "QUINC");
  // A required option given with an empty value counts as not given, and gets the same message as
  // one left out.
  EXPECT_EQ(
      Refusal(ParseRun({"--db", "d.db", "--concept", "", "--period", "24", "--class", "01"}, &o)),
      "run needs --concept");
}

// Every option the parser takes is in the help, once, with a meaning; the
// required ones are those the parser asks for.
TEST(OptionHelpTest, TheHelpIsTheParsersTable) {
  for (const auto& [help, required] :
       {std::pair{RunOptionHelp(),
                  std::vector<std::string>{"--db", "--concept", "--period", "--class"}},
        std::pair{InitOptionHelp(), std::vector<std::string>{"--db"}}}) {
    // `asked` collects the required options in table order and is compared as a list, so the order
    // of the expected names matters too.
    std::vector<std::string> names, asked;
    for (const OptionHelp& o : help) {
      EXPECT_FALSE(o.meaning.empty()) << o.name;
      // Counted before the name is added, so any earlier entry of the same name shows up as 1.
      EXPECT_EQ(std::count(names.begin(), names.end(), o.name), 0) << o.name;
      names.push_back(o.name);
      if (o.required) asked.push_back(o.name);
    }
    EXPECT_EQ(asked, required);
  }
  std::vector<std::string> run_names;
  for (const OptionHelp& o : RunOptionHelp()) run_names.push_back(o.name);
  // The full list in help order: adding, removing or moving an option of run means changing this
  // list as well.
  EXPECT_EQ(
      run_names,
      (std::vector<std::string>{
          "--db",         "--concept",  "--period",        "--class",       "--type",
          "--run-number", "--user",     "--company",       "--destination", "--output",
          "--print",      "--no-print", "--printer",       "--copies",      "--font",
          "--landscape",  "--paper",    "--viewer",        "--replace",     "--dry-run",
          "--json",       "--csv",      "--decimal-comma", "--trace",       "--trace-employee"}));
}

TEST(ParseTraceTest, TheTraceOptionsOfRunAndTrace) {
  const std::vector<std::string> run = {"--db",     "d",  "--concept", "PRIM",
                                        "--period", "24", "--class",   "01"};
  // Works on a copy of `run`, so no case sees the extras of another.
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = run;
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  };
  RunOptions o;
  ASSERT_TRUE(ParseRun(run, &o).ok());
  EXPECT_FALSE(o.trace.given);
  ASSERT_TRUE(ParseRun(with({"--trace"}), &o).ok());
  EXPECT_TRUE(o.trace.given && o.trace.all && o.trace.employee.empty());
  ASSERT_TRUE(ParseRun(with({"--trace-employee=e01"}), &o).ok());
  // The parse before this one set trace.all in the same struct; naming an employee must leave it
  // false.
  EXPECT_TRUE(o.trace.given && !o.trace.all);
  EXPECT_EQ(o.trace.employee, "e01");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--trace-employee", " "}, "--trace-employee must not be empty"},
      {{"--trace-employee", std::string(21, 'E')},
       "--trace-employee must be at most 20 characters"},
      {{"--trace=E1"}, "--trace takes no value"},
  };
  // A value of blanks alone is refused as empty, and the limit of 20 characters holds as it does
  // for --user.
  for (const Case& c : cases) EXPECT_EQ(ParseRun(with(c.args), &o).message(), c.message);

  TraceOptions t;
  ASSERT_TRUE(ParseTrace({"--db", "d", "--employee", "E1"}, &t).ok());
  EXPECT_EQ(t.db, "d");
  EXPECT_EQ(t.employee, "E1");
  EXPECT_EQ(ParseTrace({"--employee", "E1"}, &t).message(), "trace needs --db");
  // An empty employee field means every line, so an empty value is refused rather than silently
  // widening the trace.
  EXPECT_EQ(ParseTrace({"--db", "d", "--employee", ""}, &t).message(),
            "--employee must not be empty");
}

// The upper bound itself; BadValuesAreNamed covers 61.
TEST(ParseRunTest, OutputOfExactlySixtyBytesFits) {
  RunOptions o;
  EXPECT_EQ(Refusal(ParseRun(Minimal({"--output", std::string(60, 'a')}), &o)), "");
  EXPECT_EQ(o.device.output.size(), 60u);
}

TEST(ParseInitTest, DemoAndSeed) {
  InitOptions o;
  ASSERT_EQ(Refusal(ParseInit({"--db", "x.db"}, &o)), "");
  // 0 is how the field says that --demo was not given, which is why the accepted range starts at
  // 1.
  EXPECT_EQ(o.demo, 0);
  ASSERT_EQ(
      Refusal(ParseInit({"--db", "x.db", "--demo", "300", "--seed", "18446744073709551615"}, &o)),
      "");
  EXPECT_EQ(o.demo, 300);
  // The largest value of a uint64_t, which a parser going through a signed 64-bit number could not
  // take.
  EXPECT_EQ(o.seed, 18446744073709551615ULL);
  // One more than kMaxDemoEmployees.
  EXPECT_EQ(Refusal(ParseInit({"--db", "x.db", "--demo", "1000001"}, &o)),
            "--demo must be a whole number from 1 to 1000000");
  EXPECT_EQ(Refusal(ParseInit({"--demo", "3"}, &o)), "init needs --db");
}

TEST(ParseImportExportTest, FilesAndFolderBesideTheOptions) {
  ImportOptions i;
  // Files may stand before, between and after the options. A lone "-" is taken as a path, not as
  // an option, and the paths keep their order once the options are taken out.
  ASSERT_EQ(Refusal(ParseImport({"emp.csv", "--db=x.db", "-", "--replace", "cvr.csv"}, &i)), "");
  EXPECT_EQ(i.db, "x.db");
  EXPECT_TRUE(i.replace);
  EXPECT_EQ(i.paths, (std::vector<std::string>{"emp.csv", "-", "cvr.csv"}));
  ExportOptions e;
  ASSERT_EQ(Refusal(ParseExport({"out", "--db", "x.db"}, &e)), "");
  EXPECT_EQ(e.db, "x.db");
  EXPECT_EQ(e.dir, "out");
  // `import` picks the parser for the case. The two differ in what they accept: import takes one
  // or more paths and knows --replace, while export takes exactly one folder and refuses a second
  // argument, and --replace is unknown to it. As with run, an empty `--db=` counts as missing.
  struct Case {
    bool import;
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {true, {"--db", "x.db"}, "import needs at least one CSV file"},
      {true, {"emp.csv"}, "import needs --db"},
      {true, {"--db=", "emp.csv"}, "import needs --db"},
      {true, {"--db"}, "--db needs a value"},
      {true, {"--db", "x.db", "--replace=yes", "emp.csv"}, "--replace takes no value"},
      {true,
       {"--db", "x.db", "--replac", "emp.csv"},
       "unknown option --replac; did you mean --replace?"},
      // The message names the option, never its value (a URL may hold a password).
      {true,
       {"--dbb=postgresql://u:secret@h/d", "emp.csv"},
       "unknown option --dbb; did you mean --db?"},
      {false,
       {"--dbb=postgresql://u:secret@h/d", "out"},
       "unknown option --dbb; did you mean --db?"},
      {false, {"--db", "x.db"}, "export needs the folder to write the files to"},
      {false, {"out"}, "export needs --db"},
      {false, {"--db", "x.db", "out", "more"}, "unexpected argument more"},
      {false, {"--db", "x.db", "--replace", "out"}, "unknown option --replace"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Refusal(c.import ? ParseImport(c.args, &i) : ParseExport(c.args, &e)), c.message)
        << c.args[0];
  }
}

TEST(CanonicalDestinationTest, AnyLetterCaseOfTheFourNames) {
  EXPECT_EQ(CanonicalDestination("pantalla"), "Pantalla");
  EXPECT_EQ(CanonicalDestination("DISCO"), "Disco");
  EXPECT_EQ(CanonicalDestination("aRcHiVo"), "Archivo");
  EXPECT_EQ(CanonicalDestination("MetaFile"), "MetaFile");
  // Only letter case is forgiven: a space inside the name makes it unknown, and the empty result
  // is what tells the caller so.
  EXPECT_EQ(CanonicalDestination("Meta File"), "");
  EXPECT_EQ(CanonicalDestination(""), "");
}

}  // namespace
}  // namespace tavlo::app
