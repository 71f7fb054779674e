// `tavlo run --csv FILE`: the report's lines as a spreadsheet file, written
// with the run's other outputs after the commit, in the English or the
// Spanish convention, and the same lines in --json.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tavlo/types.h"
#include "tests/e2e.h"

namespace tavlo::testing {
namespace {

// TAVLO_SOURCE_DIR is a string literal set by the build, so the tests find the example from any
// working directory. The worked-example fixture imports every entry of this folder, so a file
// added there becomes part of its data.
const std::string kExample = std::string(TAVLO_SOURCE_DIR) + "/examples/company";

// The stream is a temporary: it is flushed and closed at the end of the statement, so a program
// started next reads the whole text. Binary mode keeps each "\n" as it is.
void Write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The fields of one CSV line whose quoted fields hold no line break.
std::vector<std::string> Fields(const std::string& line, char separator) {
  // It starts with one empty field, so a line with n separators outside quotes gives n + 1 fields,
  // and a separator at the end gives an empty last field.
  std::vector<std::string> out(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    // A doubled quote inside a quoted field stands for one quote. This has to be tested before the
    // toggle below: "Zea ""Toño"" Luis; Jr." then reads as Zea "Toño" Luis; Jr., still quoted at
    // the semicolon.
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      out.back() += '"';
      ++i;
    } else if (c == '"') {
      // The quotes themselves are dropped, so a quoted empty text and a missing figure both come
      // back as "". Only a comparison of the whole file tells the two apart.
      quoted = !quoted;
    } else if (!quoted && c == separator) {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

// What `program` (Python, reading the file named by sys.argv[1]) prints.
std::string Python(const TempDir& dir, const std::string& program, const std::string& input) {
  // The names are fixed, so each call overwrites the script and the input of the call before it.
  const std::string script = dir.File("read.py"), data = dir.File("input");
  Write(script, program);
  Write(data, input);
  // With stderr in the captured text, a Python traceback shows up in the failed comparison rather
  // than as an empty result.
  std::string out = CaptureCommand("python3 " + script + " " + data + " 2>&1");
  // Just one line break goes, the one that ends the last print; expected texts are therefore
  // written without a final "\n".
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The worked example, with two more employees: E06, hired after the
// semester, gets a negative value, and her name and cost centre read as
// formulas; E07 has no salary, and a quote and a semicolon in his name.
class WorkedExampleCsvTest : public EngineTest {
 protected:
  void SetUp() override {
    std::vector<std::string> args = {"import", "--db", db_.db()};
    for (const auto& e : std::filesystem::directory_iterator(kExample)) {
      // The directory iterator promises no order, so the import has to accept the files in
      // whatever order they come.
      args.push_back(e.path().string());
    }
    CommandResult r = RunTavlo(args);
    // A fatal failure here makes gtest skip the test body, so no test runs on a half-made company.
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // E06 gets a row in HSL and E07 gets none, which is what leaves his figures blank. E06's
    // numbers in the expected files agree with her salary: 1500000 × -9 days / 360 = -37500.
    Change(
        "INSERT INTO EMP (EMPLEADO, APELLIDO, NOMBRE, TIPO_NOM, CLASE_NOM, ESTADO, F_ANTIGUEDAD, "
        "F_ULT_SALAR, REL_SINDICAL, CCOSTO, TP_CONTR, COD_2, FACTOR) VALUES "
        "('E06', '=1+2', '@Ana', 'MENS', '01', ' ', '2027-01-10', '2026-01-01', '2', '-ADM', "
        "'FIJ', 'BOG', 'F100'), "
        "('E07', 'Zea \"Toño\"', 'Luis; Jr.', 'MENS', '01', ' ', '2026-08-01', '2026-08-01', '2', "
        "'ADM', 'IND', 'BOG', 'F100');"
        "INSERT INTO HSL (EMPLEADO, F_AUMENTO, SALARIO) VALUES ('E06', '2026-01-01', 1500000);");
  }

  // Runs period 12 with the given environment, the extra flags coming last. The tests repeat this
  // run on one database, and --replace is what lets a recorded run be made again; without it the
  // program exits with 3. The Archivo destination turns the output base "p" into p.syt.
  CommandResult Run(const std::vector<std::string>& env, const std::vector<std::string>& extra) {
    std::vector<std::string> args = {
        "run",     "--db", db_.db(),   "--concept",   "PRIM",          "--period", "12",
        "--class", "01",   "--output", db_.File("p"), "--destination", "Archivo",  "--replace"};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunTavloWith(env, args);
  }

  // Holds the script and input of Python(), apart from the folder of db_ where the runs write.
  TempDir scratch_;
};

// Compares whole files byte for byte, so the quoting, the order of the lines, the decimals and the
// line ends are all fixed here. A change to any of them in the CSV has to be made in the rows
// below too.
TEST_P(WorkedExampleCsvTest, EnglishAndSpanishFormsWordForWord) {
  const std::string english =
      "\"Employee\",\"Name\",\"Hire date\",\"Days paid\",\"Hours\",\"Exact value\",\"Value in "
      "pesos\",\"Cost centre\",\"Observation\",\"Bonus element: days\",\"Bonus element: "
      "payment\",\"Bonus element: non-salary payment\"\n";
  // The words and the separator change together here, but they are separate choices:
  // --decimal-comma alone changes the separator and leaves the words, as the next header shows.
  const std::string spanish =
      "\"Empleado\";\"Nombre\";\"Fecha de ingreso\";\"Días pagados\";\"Horas\";\"Valor "
      "exacto\";\"Valor en pesos\";\"Centro de costo\";\"Observación\";\"Primas: "
      "Cantidad\";\"Primas: Pago\";\"Primas: PagoNS\"\n";
  const std::string english_header_spanish_rows =
      "\"Employee\";\"Name\";\"Hire date\";\"Days paid\";\"Hours\";\"Exact value\";\"Value in "
      "pesos\";\"Cost centre\";\"Observation\";\"Bonus element: days\";\"Bonus element: "
      "payment\";\"Bonus element: non-salary payment\"\n";
  // One value in its three forms, on E03: 1285555.5555555555 exact, 1285556 in whole pesos,
  // 1285555.56 in the bonus element. An apostrophe goes before texts that start with "=" or "-",
  // not before negative numbers such as -37500. An empty observation is a quoted "", while a
  // missing figure is nothing at all. The lines follow the name, not the employee code, so E06
  // comes first.
  const std::string point_rows =
      "\"E06\",\"'=1+2 @Ana\",2027-01-10,-9,,-37500,-37500,\"'-ADM\",\"Sin Novedad\",,,\n"
      "\"E03\",\"Mora Castaño Luz Elena\",2018-05-14,178,1424,1285555.5555555555,1285556,"
      "\"VEN\",\"\",178,1285555.56,0.00\n"
      "\"E01\",\"Pérez Gómez Ana María\",2019-02-01,180,1440,1500000,1500000,\"ADM\",\"\",180,"
      "1500000.00,0.00\n"
      "\"E02\",\"Ruiz Díaz Carlos\",2026-10-01,90,720,450000,450000,\"VEN\",\"\",90,450000.00,"
      "0.00\n"
      "\"E05\",\"Vargas Ríos Paula\",2026-12-10,21,168,87500,87500,\"BOD\",\"\",21,87500.00,0.00\n"
      "\"E07\",\"Zea \"\"Toño\"\" Luis; Jr.\",2026-08-01,,,,,\"ADM\",\"Sin Salario Definido\",,,\n";
  // The same lines with the comma as decimal mark, which is why the semicolon separates the
  // fields, and with dates as DD/MM/YYYY. The semicolon in E07's name stays inside its quotes. The
  // observations are the same Spanish words in both conventions.
  const std::string comma_rows =
      "\"E06\";\"'=1+2 @Ana\";10/01/2027;-9;;-37500;-37500;\"'-ADM\";\"Sin Novedad\";;;\n"
      "\"E03\";\"Mora Castaño Luz Elena\";14/05/2018;178;1424;1285555,5555555555;1285556;"
      "\"VEN\";\"\";178;1285555,56;0,00\n"
      "\"E01\";\"Pérez Gómez Ana María\";01/02/2019;180;1440;1500000;1500000;\"ADM\";\"\";180;"
      "1500000,00;0,00\n"
      "\"E02\";\"Ruiz Díaz Carlos\";01/10/2026;90;720;450000;450000;\"VEN\";\"\";90;450000,00;"
      "0,00\n"
      "\"E05\";\"Vargas Ríos Paula\";10/12/2026;21;168;87500;87500;\"BOD\";\"\";21;87500,00;0,00\n"
      "\"E07\";\"Zea \"\"Toño\"\" Luis; Jr.\";01/08/2026;;;;;\"ADM\";\"Sin Salario Definido\";;;\n";
  // The environments follow the usual precedence: LC_ALL beats LC_MESSAGES, which beats LANG. So
  // es_ES in LC_MESSAGES wins over an English LANG, and LC_ALL=C wins over a Spanish one. The flag
  // turns the rows to the comma form under any language and adds nothing when the language is
  // already Spanish.
  struct Case {
    std::vector<std::string> env;
    std::vector<std::string> flags;
    std::string file;
  } cases[] = {
      {{}, {}, english + point_rows},
      {{"LANG=en_US.UTF-8"}, {}, english + point_rows},
      {{"LANG=es_CO.UTF-8"}, {}, spanish + comma_rows},
      {{"LANG=en_US.UTF-8", "LC_MESSAGES=es_ES.UTF-8"}, {}, spanish + comma_rows},
      {{"LANG=es_CO.UTF-8", "LC_ALL=C"}, {}, english + point_rows},
      {{}, {"--decimal-comma"}, english_header_spanish_rows + comma_rows},
      {{"LANG=es_CO.UTF-8"}, {"--decimal-comma"}, spanish + comma_rows},
  };
  const std::string csv = db_.File("lines.csv");
  // Every case writes to the same path, so each comparison also shows that the earlier file was
  // replaced and not appended to.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.env) + ::testing::PrintToString(c.flags));
    std::vector<std::string> extra = {"--csv", csv};
    extra.insert(extra.end(), c.flags.begin(), c.flags.end());
    CommandResult r = Run(c.env, extra);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(ReadFile(csv), c.file);
    // Named after the report's own file, in the run's language.
    const std::vector<std::string> out = SplitLines(r.out);
    // The line is found by the path at its end, because the words before it depend on the language
    // of the run.
    auto syt = std::find_if(out.begin(), out.end(),
                            [&](const std::string& l) { return l.ends_with(db_.File("p.syt")); });
    // Both iterators are checked because the next statement reads the found line and the one after
    // it.
    ASSERT_TRUE(syt != out.end() && syt + 1 != out.end()) << r.out;
    // Takes the words before the path of p.syt and expects the same words before the path of the
    // CSV: "written: " in an English run gives "written: " followed by csv.
    EXPECT_EQ(syt[1], syt[0].substr(0, syt[0].size() - db_.File("p.syt").size()) + csv);
  }
  // The report's own text file is as it was without --csv.
  const std::string syt = ReadFile(db_.File("p.syt"));
  // The text kept above comes from the last case, a Spanish run with --csv and --decimal-comma.
  // This run has neither, so equal files show that p.syt depends on none of the three.
  ASSERT_EQ(Run({}, {}).exit_code, 0);
  EXPECT_EQ(ReadFile(db_.File("p.syt")), syt);

  // --json carries the same lines, the empty figures as null.
  CommandResult r = Run({}, {"--json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Python prints each object with its types showing: whole figures such as 1500000 stay integers,
  // payments are floats such as 1500000.0, and null is None. The texts carry no apostrophe here,
  // since that belongs to the spreadsheet form. The last print fixes "centres" and "lines" as the
  // final keys of the document.
  EXPECT_EQ(Python(scratch_,
                   "import json, sys\n"
                   "d = json.load(open(sys.argv[1]))\n"
                   "for l in d['lines']: print(l)\n"
                   "print(list(d)[-2:])\n",
                   r.out),
            "{'employee': 'E06', 'name': '=1+2 @Ana', 'hire_date': '2027-01-10', 'days_paid': -9, "
            "'hours': None, 'value': -37500, 'report_value': -37500, 'cost_centre': '-ADM', "
            "'observation': 'Sin Novedad', 'bonus_element': None}\n"
            "{'employee': 'E03', 'name': 'Mora Castaño Luz Elena', 'hire_date': '2018-05-14', "
            "'days_paid': 178, 'hours': 1424, 'value': 1285555.5555555555, 'report_value': "
            "1285556, 'cost_centre': 'VEN', 'observation': '', 'bonus_element': {'days': 178, "
            "'payment': 1285555.56, 'non_salary_payment': 0.0}}\n"
            "{'employee': 'E01', 'name': 'Pérez Gómez Ana María', 'hire_date': '2019-02-01', "
            "'days_paid': 180, 'hours': 1440, 'value': 1500000, 'report_value': 1500000, "
            "'cost_centre': 'ADM', 'observation': '', 'bonus_element': {'days': 180, 'payment': "
            "1500000.0, 'non_salary_payment': 0.0}}\n"
            "{'employee': 'E02', 'name': 'Ruiz Díaz Carlos', 'hire_date': '2026-10-01', "
            "'days_paid': 90, 'hours': 720, 'value': 450000, 'report_value': 450000, "
            "'cost_centre': 'VEN', 'observation': '', 'bonus_element': {'days': 90, 'payment': "
            "450000.0, 'non_salary_payment': 0.0}}\n"
            "{'employee': 'E05', 'name': 'Vargas Ríos Paula', 'hire_date': '2026-12-10', "
            "'days_paid': 21, 'hours': 168, 'value': 87500, 'report_value': 87500, 'cost_centre': "
            "'BOD', 'observation': '', 'bonus_element': {'days': 21, 'payment': 87500.0, "
            "'non_salary_payment': 0.0}}\n"
            "{'employee': 'E07', 'name': 'Zea \"Toño\" Luis; Jr.', 'hire_date': '2026-08-01', "
            "'days_paid': None, 'hours': None, 'value': None, 'report_value': None, "
            "'cost_centre': 'ADM', 'observation': 'Sin Salario Definido', 'bonus_element': None}\n"
            "['centres', 'lines']");
}

// The steps build on each other. The file starts as "earlier", which must survive the dry run and
// the refused commit; then one run succeeds and records the period, and the refusal with exit code
// 3 further down relies on that record.
TEST_P(WorkedExampleCsvTest, NotWrittenWhenTheRunFailsOrIsADryRun) {
  const std::string csv = db_.File("lines.csv");
  Write(csv, "earlier\n");
  // Lists what is left of the files staged beside the outputs, known by their ".tavlo-" prefix. It
  // looks at the folder anew on each call, so it can be asked after every kind of run.
  auto leftovers = [&] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(db_.File(""))) {
      if (e.path().filename().string().starts_with(".tavlo-")) names.push_back(e.path());
    }
    return names;
  };

  CommandResult dry = Run({}, {"--csv", csv, "--dry-run"});
  EXPECT_EQ(dry.exit_code, 0) << dry.err;
  EXPECT_NE(dry.out.find("would be written: " + csv + "\n"), std::string::npos) << dry.out;
  EXPECT_EQ(ReadFile(csv), "earlier\n");
  EXPECT_EQ(leftovers(), std::vector<std::string>{});

  // SQLite only: there an open read transaction keeps another connection from committing, while in
  // PostgreSQL readers do not block writers.
  if (!IsPostgres()) {
    // A reader holds the file: the run computes and stages the file, and its
    // commit is refused.
    std::unique_ptr<Engine> reader = OpenFile(db_.db());
    ASSERT_NE(reader, nullptr);
    Exec(*reader, "BEGIN");
    // BEGIN alone takes no lock in SQLite; the first read does. Without this query the run would
    // commit and the refusal would not be tested.
    ASSERT_NE(QueryText(*reader, "SELECT COUNT(*) FROM EMP"), "");
    CommandResult refused = Run({}, {"--csv", csv});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.err.find("nothing was written"), std::string::npos) << refused.err;
    // Gives the lock back, so that the next run can commit.
    Exec(*reader, "ROLLBACK");
    EXPECT_EQ(ReadFile(csv), "earlier\n");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
  }

  CommandResult done = Run({}, {"--csv", csv});
  EXPECT_EQ(done.exit_code, 0) << done.err;
  EXPECT_NE(done.out.find("\nwritten: " + csv + "\n"), std::string::npos) << done.out;
  // The header and six lines: E01, E02, E03, E05, E06 and E07.
  EXPECT_EQ(SplitLines(ReadFile(csv)).size(), 7u);

  // A recorded run without --replace is refused before it computes.
  Write(csv, "earlier\n");
  // Spelled out rather than made with Run(), which would add --replace.
  CommandResult recorded = RunTavlo({"run", "--db", db_.db(), "--concept", "PRIM", "--period", "12",
                                     "--class", "01", "--csv", csv});
  EXPECT_EQ(recorded.exit_code, 3);
  EXPECT_EQ(ReadFile(csv), "earlier\n");

  // A file that cannot be made is named; the run is recorded all the same.
  const std::string nowhere = db_.File("missing/lines.csv");
  // The folder "missing" does not exist, so the file cannot be created. This has its own exit
  // code, 4, because the novelties are already committed when it fails.
  CommandResult unwritable = Run({}, {"--csv", nowhere});
  EXPECT_EQ(unwritable.exit_code, 4);
  EXPECT_EQ(unwritable.err,
            "tavlo: not written: " + nowhere + ": cannot create: No such file or directory\n");
  // E01, E02, E03 and E05 have a novelty; E06 with her negative value and E07 without a salary
  // have none.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM NVN"), "4");
  CommandResult es =
      RunTavloWith({"LANG=es_CO.UTF-8"}, {"run", "--db", db_.db(), "--concept", "PRIM", "--period",
                                          "12", "--class", "01", "--replace", "--csv", nowhere});
  EXPECT_EQ(es.exit_code, 4);
  EXPECT_NE(es.err.find("tavlo: no escrito: " + nowhere + ": no se puede crear: "),
            std::string::npos)
      << es.err;

  // The period is recorded and --replace is absent, yet the code is 2 and not 3: the options are
  // checked before the recorded run is.
  CommandResult alone = RunTavlo({"run", "--db", db_.db(), "--concept", "PRIM", "--period", "12",
                                  "--class", "01", "--decimal-comma"});
  EXPECT_EQ(alone.exit_code, 2);
  EXPECT_NE(alone.err.find("tavlo: --decimal-comma needs --csv\n"), std::string::npos) << alone.err;
}

TAVLO_ON_EVERY_ENGINE(WorkedExampleCsvTest);

// The demo company: every kind of line (averages, absences, projections,
// lines without a novelty).
class DemoCsvTest : public EngineTest {
 protected:
  void SetUp() override { MakeDemo(db_.db(), 120, 5); }
  TempDir scratch_;
};

// Checks each CSV line against two other results of the same run: the text file, line by line in
// the same order, and the rows of NVN, by employee. The JSON is then checked against the CSV.
TEST_P(DemoCsvTest, TheRowsAreTheReportsLinesAndTheNovelties) {
  const std::string csv = db_.File("lines.csv");
  CommandResult r =
      RunTavlo({"run", "--db", db_.db(), "--concept", "PRIM", "--period", "24", "--class", "01",
                "--output", db_.File("p"), "--destination", "Archivo", "--csv", csv, "--json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<std::string> rows = SplitLines(ReadFile(csv));
  const std::vector<std::string> syt = SplitLines(ReadFile(db_.File("p.syt")));
  // The CSV has a header and the text file has none, so rows[i + 1] goes with syt[i] throughout.
  ASSERT_EQ(rows.size(), syt.size() + 1);

  struct Novelty {
    double value, hours;
    std::string cod_1;
  };
  std::map<std::string, Novelty> novelties;
  {
    // The block closes the connection once the novelties are read. The result set is declared
    // after the engine, so it is destroyed before it.
    std::unique_ptr<Engine> e = db_.Open();
    ASSERT_NE(e, nullptr);
    std::unique_ptr<ResultSet> q;
    ASSERT_TRUE(e->Query("SELECT EMPLEADO, VALOR, HORAS, COD_1 FROM NVN", {}, &q).ok());
    while (q->Next()) {
      // Trailing blanks are cut so that the key equals the employee field of the CSV, by which it
      // is looked up.
      novelties[std::string(TrimRight(q->Text(0)))] = {q->Real(1), q->Real(2),
                                                       std::string(TrimRight(q->Text(3)))};
    }
  }
  ASSERT_FALSE(novelties.empty());

  size_t with_novelty = 0, without = 0;
  for (size_t i = 0; i < syt.size(); ++i) {
    SCOPED_TRACE(rows[i + 1]);
    const std::vector<std::string> f = Fields(rows[i + 1], ',');
    const std::vector<std::string> s = Fields(syt[i], ',');
    ASSERT_EQ(f.size(), 12u);
    ASSERT_GE(s.size(), 13u);
    EXPECT_EQ(f[0], s[0]);  // the employee
    EXPECT_EQ(f[1], s[1]);  // the name
    // The hire date, DD.MM.YYYY in the text file.
    EXPECT_EQ(f[2], s[2].substr(6, 4) + "-" + s[2].substr(3, 2) + "-" + s[2].substr(0, 2));
    if (s[10] == "Sin Salario Definido") {
      // The joined text is empty only if days, exact value and pesos are each empty.
      EXPECT_EQ(f[3] + f[5] + f[6], "");
    } else {
      // The value in whole pesos and the days as the report shows them.
      EXPECT_EQ(std::stoll(f[6]), std::stoll(s[7]));
      // The CSV keeps the exact days and value while the text file shows them whole, so they agree
      // after rounding: 1285555.5555555555 gives 1285556.
      EXPECT_EQ(std::llround(std::strtod(f[3].c_str(), nullptr)), std::stoll(s[4]));
      EXPECT_EQ(std::llround(std::strtod(f[5].c_str(), nullptr)), std::stoll(s[7]));
    }
    EXPECT_EQ(f[8], s[10]);  // the observation
    auto n = novelties.find(f[0]);
    if (n == novelties.end()) {
      ++without;
      // Hours and the three bonus columns come from the novelty, so a line without one leaves them
      // blank even when it has days and a value.
      EXPECT_EQ(f[4] + f[9] + f[10] + f[11], "");
      continue;
    }
    ++with_novelty;
    // Compared for equality, not nearness: the CSV must print enough digits for the text to read
    // back as the very double stored in VALOR.
    EXPECT_EQ(std::strtod(f[5].c_str(), nullptr), n->second.value);
    EXPECT_EQ(std::strtod(f[4].c_str(), nullptr), n->second.hours);
    EXPECT_EQ(f[7], n->second.cod_1);
    EXPECT_EQ(f[9], f[3]);
    // The payment is the value rounded to two decimals, hence at most half a cent away.
    EXPECT_NEAR(std::strtod(f[10].c_str(), nullptr), n->second.value, 0.005);
    // The point and two digits: "87500.00" has 8 characters with the point at 5, and 8 - 5 = 3.
    EXPECT_EQ(f[10].size() - f[10].find('.'), 3u);
    EXPECT_EQ(f[11], "0.00");
  }
  // Each novelty has found its line; a novelty missing from the report would make the counts
  // differ.
  EXPECT_EQ(with_novelty, novelties.size());
  EXPECT_GT(without, 0u);

  // --json's lines hold the same figures, line by line.
  std::string csv_figures;
  // Builds the text the Python program below should print, one line per employee: code, days,
  // hours, exact value, pesos and payment, joined by "|".
  for (size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string> f = Fields(rows[i], ',');
    for (size_t k : {0, 3, 4, 5, 6, 10}) {
      // std::to_string prints a double with six decimals, as '%f' does in Python, so both sides
      // round alike: 1285555.5555555555 becomes 1285555.555556. An empty field stands for null,
      // printed as None.
      csv_figures += (f[k].empty() ? "None"
                      : k == 0     ? f[k]
                                   : std::to_string(std::strtod(f[k].c_str(), nullptr)));
      csv_figures += k == 10 ? "\n" : "|";
    }
  }
  // Python() drops the last line break of its output, so it goes here too.
  csv_figures.pop_back();
  // "e and e['payment']" yields None when the bonus element is null, in place of failing on the
  // lookup.
  EXPECT_EQ(Python(scratch_,
                   "import json, sys\n"
                   "d = json.load(open(sys.argv[1]))\n"
                   "n = lambda x: 'None' if x is None else '%f' % x\n"
                   "for l in d['lines']:\n"
                   "  e = l['bonus_element']\n"
                   "  print('|'.join([l['employee'], n(l['days_paid']), n(l['hours']), "
                   "n(l['value']), n(l['report_value']), n(e and e['payment'])]))\n",
                   r.out),
            csv_figures);
}

TAVLO_ON_EVERY_ENGINE(DemoCsvTest);

// LibreOffice Calc, headless, opens the file as numbers and dates under the
// locale of its convention: es-CO for the Spanish one, en-US for the other.
class CalcCsvTest : public ::testing::Test {
 protected:
  void SetUp() override { MakeDemo(db_.db(), 120, 5); }
  TestDatabase db_{"sqlite"};
};

TEST_F(CalcCsvTest, CalcReadsNumbersAndDates) {
  // The test needs LibreOffice on the path; where it is not installed the test is skipped, not
  // failed.
  if (CaptureCommand("command -v soffice").empty()) GTEST_SKIP() << "no soffice";
  struct Case {
    std::vector<std::string> env;
    std::string filter;  // separator, quote, UTF-8, from line 1, no column types, locale
  } cases[] = {
      {{"LANG=es_CO.UTF-8"}, "CSV:59,34,76,1,,9226"},
      {{}, "CSV:44,34,76,1,,1033"},
  };
  // The cells of each row of a flat spreadsheet: TYPE:VALUE, or TYPE:TEXT
  // for a string.
  const std::string cells =
      "import sys, xml.etree.ElementTree as ET\n"
      "T = '{urn:oasis:names:tc:opendocument:xmlns:table:1.0}'\n"
      "O = '{urn:oasis:names:tc:opendocument:xmlns:office:1.0}'\n"
      "for row in ET.parse(sys.argv[1]).iter(T + 'table-row'):\n"
      "  out = []\n"
      "  for c in row.iter(T + 'table-cell'):\n"
      "    kind = c.get(O + 'value-type') or 'empty'\n"
      "    v = c.get(O + 'value') or c.get(O + 'date-value') or ''.join(c.itertext()).strip()\n"
      "    out += [kind + ':' + v] * min(int(c.get(T + 'number-columns-repeated', '1')), 12)\n"
      "  print('|'.join(out[:12]))\n";
  // A surname that reads as a formula stays a text.
  Exec(*db_.Open(),
       "UPDATE EMP SET APELLIDO = '=1+2' WHERE EMPLEADO = (SELECT MIN(EMPLEADO) FROM EMP WHERE "
       "CLASE_NOM = '01' AND ESTADO = ' ')");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    // Counts the names written with the apostrophe before "=", to show at the end that the changed
    // surname really was among the lines.
    int formulas = 0;
    // A new folder for each case, so no profile or converted file is carried over from the one
    // before.
    TempDir dir;
    const std::string csv = dir.File("lines.csv");
    CommandResult r = RunTavloWith(c.env, {"run", "--db", db_.db(), "--concept", "PRIM", "--period",
                                           "24", "--class", "01", "--replace", "--csv", csv});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // HOME and the profile point into the temporary folder, so Calc neither reads nor changes the
    // user's own settings. LANG is es_CO in both cases, so the reading under en-US has to come
    // from the filter. The output of soffice is thrown away and its exit status echoed, which
    // makes "0\n" the whole captured text on success.
    std::string command = "cd " + dir.path() + " && HOME=" + dir.path() +
                          " LANG=es_CO.UTF-8 soffice -env:UserInstallation=file://" +
                          dir.File("profile") + " --headless --infilter=\"" + c.filter +
                          "\" --convert-to fods --outdir " + dir.path() + " " + csv +
                          " >/dev/null 2>&1; echo $?";
    ASSERT_EQ(CaptureCommand(command), "0\n");
    ASSERT_TRUE(FileExists(dir.File("lines.fods")));
    // The flat format stores a run of equal cells once with a repeat count. The script writes them
    // out again, at most 12, so that the positions match the CSV columns.
    Write(dir.File("cells.py"), cells);
    std::string read =
        CaptureCommand("python3 " + dir.File("cells.py") + " " + dir.File("lines.fods") + " 2>&1");
    std::vector<std::string> sheet = SplitLines(read);
    std::vector<std::string> rows = SplitLines(ReadFile(csv));
    ASSERT_EQ(sheet.size(), rows.size()) << read;
    // Character 4 is the first digit of the separator's code after "CSV:": '5' from 59 is the
    // semicolon, '4' from 44 the comma.
    const char sep = c.filter[4] == '5' ? ';' : ',';
    for (size_t i = 1; i < rows.size(); ++i) {
      SCOPED_TRACE(rows[i]);
      const std::vector<std::string> f = Fields(rows[i], sep);
      std::vector<std::string> got = Fields(sheet[i], '|');
      ASSERT_EQ(got.size(), 12u) << sheet[i];
      // Employee, name and cost centre must arrive as texts. The apostrophe is expected as part of
      // the cell's text, so "=1+2" is not computed.
      for (size_t k : {0, 1, 7}) EXPECT_EQ(got[k], "string:" + f[k]);
      formulas += f[1].starts_with("'=");
      // Every figure is a number, the hire date a date.
      std::string date = f[2];
      // Calc stores dates as YYYY-MM-DD: 14/05/2018 becomes 2018-05-14. The English form is
      // already written that way.
      if (sep == ';') date = date.substr(6, 4) + "-" + date.substr(3, 2) + "-" + date.substr(0, 2);
      EXPECT_EQ(got[2], "date:" + date);
      for (size_t k : {3, 4, 5, 6, 9, 10, 11}) {
        // A missing figure has to be an empty cell, not a zero or an empty text.
        if (f[k].empty()) {
          EXPECT_EQ(got[k], "empty:");
          continue;
        }
        std::string number = f[k];
        // Turns the decimal comma into the point that strtod reads here; a field of the English
        // form holds no comma and stays as it is.
        std::replace(number.begin(), number.end(), ',', '.');
        ASSERT_TRUE(got[k].starts_with("float:")) << k << " " << got[k];
        // Skips the six characters of "float:" to reach the number.
        EXPECT_NEAR(std::strtod(got[k].c_str() + 6, nullptr), std::strtod(number.c_str(), nullptr),
                    1e-6)
            << k;
      }
    }
    // Exactly one employee was given the surname "=1+2"; with none in the report, the check of
    // texts above would have proved nothing about formulas.
    EXPECT_EQ(formulas, 1);
  }
}

}  // namespace
}  // namespace tavlo::testing
