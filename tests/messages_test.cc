// The command speaks the user's language: Spanish when the locale asks for
// it (even one that is not generated on the machine), English otherwise. The
// report and the procedure's own texts are the same in both.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e.h"
#include "tests/testing/testing.h"

namespace tavlo::testing {
namespace {

using Env = std::vector<std::string>;

// The ways a user asks for Spanish: a Colombian locale that this machine
// may not have generated, and LANGUAGE over a locale that is not C.
const Env kSpanish[] = {{"LANG=es_CO.UTF-8"},
                        {"LC_ALL=C.UTF-8", "LANGUAGE=es"},
                        {"LANG=en_US.UTF-8", "LC_MESSAGES=es_CO.UTF-8"}};
// And the ways of English: none, C, a language without a catalogue, and
// LANGUAGE under the C locale, which gettext ignores.
const Env kEnglish[] = {{}, {"LC_ALL=C"}, {"LANG=de_DE.UTF-8"}, {"LC_ALL=C", "LANGUAGE=es"}};

// Closes every usage error. The tests compare the whole of stderr, so the final newline counts as
// much as the words.
const char kHint[] = "Try 'tavlo help' for the usage.\n";
const char kPista[] = "Pruebe 'tavlo help' para ver el uso.\n";

// Crosses four mistakes with four English and three Spanish environments, 28 runs in all. The test
// never creates x.db, so each error has to come from the arguments alone.
TEST(MessagesTest, UsageErrorsWithTheNearestNameInBothLanguages) {
  struct Case {
    std::vector<std::string> args;
    std::string english;
    std::string spanish;
  } cases[] = {
      {{"run", "--db", "x.db", "--clas", "A"},
       "unknown option --clas; did you mean --class?",
       "opción desconocida --clas. ¿Quiso decir --class?"},
      {{"rnu"},
       "unknown command rnu; did you mean run?",
       "comando desconocido rnu. ¿Quiso decir run?"},
      {{"export", "--db", "x.db", "out", "more"},
       "unexpected argument more",
       "argumento inesperado more"},
      {{"run", "--db", "x.db", "--concept", "PRIM", "--class", "01"},
       "run needs --period",
       "run necesita --period"},
  };
  for (const Case& c : cases) {
    for (const Env& env : kEnglish) {
      CommandResult r = RunTavloWith(env, c.args);
      EXPECT_EQ(r.exit_code, 2);
      // The first English environment is an empty list, so reading env[0] for the failure label
      // without this check would go out of bounds.
      EXPECT_EQ(r.err, "tavlo: " + c.english + "\n" + kHint) << (env.empty() ? "" : env[0]);
    }
    for (const Env& env : kSpanish) {
      CommandResult r = RunTavloWith(env, c.args);
      EXPECT_EQ(r.exit_code, 2);
      // Every entry of kSpanish holds at least one setting, so env[0] needs no check here.
      EXPECT_EQ(r.err, "tavlo: " + c.spanish + "\n" + kPista) << env[0];
    }
  }
}

TEST(MessagesTest, RunHelpOpensInBothLanguages) {
  // The expected text is only an opening: one line in English, two in Spanish. What follows may
  // change without failing the prefix checks below.
  const std::string english =
      "usage: tavlo run --db DB --concept CPT --period CPR --class CLASS [--type TNM]\n";
  const std::string spanish =
      "uso: tavlo run --db DB --concept CPT --period CPR --class CLASS [--type TNM]\n"
      "               [--run-number ENVIO] [--user NAME] [--company NAME]\n";
  // Starts with a newline so that the paragraph has to begin on a line of its own. The line breaks
  // inside are compared too, so a different wrapping of the same words fails.
  const std::string description =
      "\n"
      "Calcula la prima de servicios del concepto CPT para el periodo CPR y la clase\n"
      "CLASS, registra cada valor positivo como una novedad en NVN, todo en una\n"
      "transacción, y escribe el informe. Una liquidación cuyas novedades ya están\n"
      "registradas se rechaza, salvo con --replace. Al final muestra el número de\n"
      "novedades escritas, su valor total y sus horas, y cada archivo escrito.\n"
      "\n"
      "opciones:\n"
      "  --db DB\n"
      "      La base de datos de nómina: un archivo SQLite o una URL postgresql://.\n"
      "      Obligatoria.\n";
  CommandResult en = RunTavloWith({}, {"run", "--help"});
  // rfind with position 0 can match only at the very start, so this is a prefix test; the same
  // words further down would not pass.
  EXPECT_EQ(en.out.rfind(english, 0), 0u) << en.out;
  for (const Env& env : kSpanish) {
    CommandResult es = RunTavloWith(env, {"run", "--help"});
    EXPECT_EQ(es.exit_code, 0);
    EXPECT_EQ(es.out.rfind(spanish, 0), 0u) << es.out;
    EXPECT_NE(es.out.find(description), std::string::npos) << es.out;
    // Wrapped by the letters of the text, not its bytes: counted in bytes,
    // "caracteres)." would not fit on the line (each accent takes two).
    EXPECT_NE(es.out.find("\n  --type TNM\n      El tipo de nómina, un código de la tabla TNM "
                          "(como máximo 4 caracteres).\n      Por defecto: el tipo del periodo.\n"),
              std::string::npos)
        << es.out;
    EXPECT_NE(
        es.out.find("\n  --landscape\n      Imprimir el informe con el lado largo de la página a "
                    "lo ancho. El informe\n      ya está diseñado así (14 por 11 pulgadas, y "
                    "--paper gira su hoja de la\n      misma forma): la opción no cambia "
                    "ninguna de sus salidas. Por defecto: el\n      diseño propio del "
                    "informe.\n"),
        std::string::npos)
        << es.out;
  }
}

// Runs the command on a demo payroll of the test's own. The fixture is built afresh for each test,
// so novelties recorded by one cannot get a run refused in another.
class MessagesRunTest : public ::testing::Test {
 protected:
  void SetUp() override { MakeDemo(db_, 30, 3); }
  // Returns the lines of stdout and keeps the whole result in last_. The next call overwrites
  // last_, so check the status and stderr before running again.
  std::vector<std::string> Run(const Env& env, std::vector<std::string> more) {
    // The period is left to the caller. All runs share the output base "prima", so a later run in
    // the same test writes to the same report path as an earlier one.
    std::vector<std::string> args = {
        "run",           "--db",    db_,        "--concept",       "PRIM", "--class", "01",
        "--destination", "Archivo", "--output", dir_.File("prima")};
    args.insert(args.end(), more.begin(), more.end());
    last_ = RunTavloWith(env, args);
    return SplitLines(last_.out);
  }
  TempDir dir_;
  // Must stay below dir_: members are initialized in the order they are declared, and this
  // initializer already calls dir_.File.
  std::string db_ = dir_.File("nomina.db");
  CommandResult last_;
};

TEST_F(MessagesRunTest, AnUnknownPeriodListsThePeriodsThereAre) {
  Run({}, {"--period", "99"});
  EXPECT_EQ(last_.exit_code, 2);
  EXPECT_EQ(last_.err, "tavlo: unknown period 99; CPR holds periods 12, 24\n");
  for (const Env& env : kSpanish) {
    Run(env, {"--period", "99"});
    EXPECT_EQ(last_.exit_code, 2);
    EXPECT_EQ(last_.err, "tavlo: periodo desconocido 99; CPR tiene los periodos 12, 24\n");
  }
  // Period 24 is one that CPR holds, as the message above shows, so it is the type that gets
  // refused here.
  Run(kSpanish[0], {"--period", "24", "--type", "SEMA"});
  EXPECT_EQ(last_.err,
            "tavlo: tipo de nómina desconocido SEMA; TNM tiene los tipos de nómina "
            "MENS, QUIN\n");
}

// The Spanish of a line of the English summary: the same figures under
// Spanish words; "" for a line that is no summary line.
std::string InSpanish(const std::string& line) {
  // Both the dry-run and the real wording of a count map to the Spanish of a real run: "novelties
  // that would be written: 27" becomes "novedades escritas: 27". Static, so the patterns are
  // compiled once.
  static const std::pair<std::regex, const char*> kLines[] = {
      {std::regex("novelties that would be written: (.*)"), "novedades escritas: $1"},
      {std::regex("novelties written: (.*)"), "novedades escritas: $1"},
      {std::regex("total value: (.*)"), "valor total: $1"},
      {std::regex("total hours: (.*)"), "horas totales: $1"},
      {std::regex("the report's total includes 1 line without a novelty, totalling (.*)"),
       "el total del informe incluye 1 línea sin novedad, que suma $1"},
      {std::regex("the report's total includes (.*) lines without a novelty, totalling (.*)"),
       "el total del informe incluye $1 líneas sin novedad, que suman $2"},
      {std::regex("by cost centre \\(COD_1\\):"), "por centro de costo (COD_1):"},
      {std::regex("  centre (.*): novelties (.*), value (.*), hours (.*)"),
       "  centro $1: novedades $2, valor $3, horas $4"},
      {std::regex("would be written: (.*)"), "escrito: $1"},
  };
  for (const auto& [english, spanish] : kLines) {
    // regex_match needs the whole line to match, so the last pattern, "would be written: ", does
    // not catch the count line that merely contains those words.
    if (std::regex_match(line, english)) return std::regex_replace(line, english, spanish);
  }
  // An English line that no pattern knows gives "", which then differs from any Spanish line with
  // text in it and fails the comparison.
  return "";
}

// The summary says the same figures in either language, and the report it
// wrote is the same text.
TEST_F(MessagesRunTest, TheSummaryAndTheRefusalInSpanish) {
  // The order of the runs matters: the dry run records nothing, so the next run is accepted; that
  // one records the novelties, so the third is refused and the fourth needs --replace.
  std::vector<std::string> english = Run({}, {"--period", "24", "--dry-run"});
  ASSERT_EQ(last_.exit_code, 0) << last_.err;
  EXPECT_EQ(last_.err, "tavlo: dry run: nothing was written\n");
  const std::string file = dir_.File("prima.syt");
  // Guards the uses of back() and of english[0] below.
  ASSERT_GE(english.size(), 4u) << last_.out;
  EXPECT_EQ(english.back(), "would be written: " + file);

  std::vector<std::string> spanish = Run(kSpanish[0], {"--period", "24"});
  ASSERT_EQ(last_.exit_code, 0) << last_.err;
  EXPECT_EQ(last_.err, "");
  ASSERT_EQ(spanish.size(), english.size()) << last_.out;
  // Compares a dry run with a real one, line by line, which works because InSpanish turns both
  // wordings into the same text.
  for (size_t i = 0; i < english.size(); ++i) EXPECT_EQ(spanish[i], InSpanish(english[i]));
  EXPECT_EQ(spanish.back(), "escrito: " + file);
  // Kept to compare with the file after the replacing run.
  const std::string report = ReadFile(file);

  // Cuts the label off and keeps the figure as text, to be set into the expected messages below.
  const std::string count =
      english[0].substr(std::string("novelties that would be written: ").size());
  Run(kSpanish[1], {"--period", "24"});
  EXPECT_EQ(last_.exit_code, 3);
  EXPECT_EQ(last_.err, "tavlo: la liquidación ya está registrada: " + count +
                           " novedades en NVN; use --replace para reemplazarlas\n");

  std::vector<std::string> replaced = Run(kSpanish[1], {"--period", "24", "--replace"});
  ASSERT_EQ(last_.exit_code, 0) << last_.err;
  // Six lines more than the plain summary: one about the replaced novelties at the top and five
  // about the changes at the end. With a summary of 8 lines that makes 14, with the changes at
  // indexes 9 to 13.
  ASSERT_EQ(replaced.size(), english.size() + 6) << last_.out;
  EXPECT_EQ(replaced[0], "se reemplazaron " + count + " novedades anteriores");
  const size_t report_at = english.size() + 1;
  EXPECT_EQ(replaced[report_at], "cambios frente a las novedades reemplazadas:");
  // The payroll has not changed between the runs, so every novelty comes out unchanged and the
  // count is the same on both sides of the arrow.
  EXPECT_EQ(replaced[report_at + 1], "  " + count + " sin cambios");
  EXPECT_EQ(replaced[report_at + 2], "  novedades " + count + " -> " + count);
  // Only the label is checked, since the test does not work out the amounts.
  EXPECT_TRUE(replaced[report_at + 3].starts_with("  valor total ")) << replaced[report_at + 3];
  EXPECT_TRUE(replaced[report_at + 4].starts_with("  horas totales ")) << replaced[report_at + 4];
  // The replacing run must leave the same report, byte for byte, as the first one.
  EXPECT_EQ(ReadFile(file), report);
}

}  // namespace
}  // namespace tavlo::testing
