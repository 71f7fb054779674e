// `tavlo import` and `tavlo export` through the real binary: the example
// company of the README loaded and run, a company moved through CSV files on
// one engine and from SQLite to PostgreSQL, the forms a file may take, and
// the faults that refuse a load and leave the database as it was.
#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <thread>

#include "tavlo/types.h"
#include "tests/e2e.h"

namespace tavlo::testing {
namespace {

const std::string kExample = std::string(TAVLO_SOURCE_DIR) + "/examples/company";

// Writes `text` into the file `path`.
void Write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The CSV files of a folder, sorted.
std::vector<std::string> CsvFiles(const std::string& dir) {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().extension() == ".csv") files.push_back(e.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

CommandResult Import(const std::string& db, const std::vector<std::string>& files) {
  std::vector<std::string> args = {"import", "--db", db};
  args.insert(args.end(), files.begin(), files.end());
  return RunTavlo(args);
}

// Every file of a folder, by name, with its content.
std::vector<std::pair<std::string, std::string>> Contents(const std::string& dir) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const std::string& f : CsvFiles(dir)) {
    out.emplace_back(std::filesystem::path(f).filename().string(), ReadFile(f));
  }
  return out;
}

// The novelties of a database, without the day they were written, numbers in
// their shortest exact form whatever the engine.
std::vector<std::string> Novelties(const TestDatabase& db) {
  std::unique_ptr<Engine> e = db.Open();
  if (e == nullptr) return {};
  std::unique_ptr<ResultSet> rows;
  Status st = e->Query(
      "SELECT TIPO_NOM, CLASE_NOM, ENVIO, ANO, MES, PRD, EMPLEADO, CONCEPTO, FECHA, COD_1,"
      " COD_2, COD_PRD, COD_3, SECUENCIA, HORAS, VALOR FROM NVN"
      " ORDER BY CONCEPTO, ENVIO, SECUENCIA",
      {}, &rows);
  EXPECT_TRUE(st.ok()) << st.message();
  std::vector<std::string> out;
  while (st.ok() && rows->Next()) {
    std::string line;
    for (int i = 0; i < 13; ++i) line += rows->Text(i) + "|";
    for (int i = 13; i < 16; ++i) {
      char buf[64];
      line += std::string(buf, std::to_chars(buf, buf + sizeof buf, rows->Real(i)).ptr) + "|";
    }
    out.push_back(line);
  }
  return out;
}

class ImportTest : public EngineTest {
 protected:
  CommandResult Run(const std::string& db, const std::string& period, const std::string& number) {
    return RunTavlo({"run", "--db", db, "--concept", "PRIM", "--period", period, "--class", "01",
                     "--run-number", number, "--destination", "Archivo", "--output",
                     db_.File("prima" + number)});
  }
};
TAVLO_ON_EVERY_ENGINE(ImportTest);

TEST_P(ImportTest, TheExampleCompanyGivesTheFiguresOfTheReadme) {
  CommandResult r = Import(db_.db(), CsvFiles(kExample));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("EMP: 5 rows from emp.csv\n"), std::string::npos) << r.out;
  CommandResult run = Run(db_.db(), "12", "1");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("novelties written: 4\ntotal value: 3323055.56\ntotal hours: 3752.00\n"),
            std::string::npos)
      << run.out;
  // Ana: a full semester on the fixed salary, half a month's salary. Carlos:
  // hired on 1 October, 90 days. Luz: the average of her pay with commissions,
  // less two days of absence. Paula: 21 days, paid with no minimum set (and
  // whatever the minimum, by her fixed-term contract). Jorge is retired.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM NVN WHERE EMPLEADO = 'E04'"), "0");
  std::vector<std::string> rows = [&] {
    std::unique_ptr<Engine> e = db_.Open();
    return QueryRows(*e,
                     "SELECT EMPLEADO, ROUND(CAST(VALOR AS NUMERIC), 2), HORAS FROM NVN"
                     " ORDER BY EMPLEADO");
  }();
  ASSERT_EQ(rows.size(), 4u);
  const char* expected[][3] = {{"E01", "1500000", "1440"},
                               {"E02", "450000", "720"},
                               {"E03", "1285555.56", "1424"},
                               {"E05", "87500", "168"}};
  for (size_t i = 0; i < rows.size(); ++i) {
    std::vector<std::string> cells;
    std::stringstream in(rows[i]);
    for (std::string cell; std::getline(in, cell, '|');) cells.push_back(cell);
    ASSERT_EQ(cells.size(), 3u) << rows[i];
    EXPECT_EQ(cells[0], expected[i][0]);
    EXPECT_DOUBLE_EQ(std::stod(cells[1]), std::stod(expected[i][1])) << rows[i];
    EXPECT_DOUBLE_EQ(std::stod(cells[2]), std::stod(expected[i][2])) << rows[i];
  }
}

// A width counts characters: a name of 30 letters with accents (32 bytes) is
// taken by the import, and the run shows it whole in the text file and on the
// printed pages, its next value where an ASCII name of 30 letters has it; the
// report's name, surname and first name cut to 30, is cut by letters.
TEST_P(ImportTest, AThirtyCharacterNameWithAccentsIsImportedRunAndPrintedWhole) {
  const std::string accented = "Castañeda Peña Beatriz Daniela";
  const std::string ascii = "Castaneda Pena Beatriz Daniela";
  ASSERT_EQ(accented.size(), 32u);
  std::string emp = ReadFile(kExample + "/emp.csv");
  for (auto [from, to] : {std::pair<std::string, std::string>{"Pérez Gómez,Ana María",
                                                              "Castañeda Peña,Beatriz Daniela"},
                          {"Mora Castaño,Luz Elena", "Castaneda Pena,Beatriz Daniela"},
                          {"Ruiz Díaz,Carlos", "Ñáñez Ñáñez Ñáñez Ñáñez Ñáñez,Carlos"}}) {
    size_t at = emp.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    emp.replace(at, from.size(), to);
  }
  std::vector<std::string> files;
  for (const std::string& f : CsvFiles(kExample)) {
    if (!f.ends_with("/emp.csv")) files.push_back(f);
  }
  files.push_back(db_.File("emp.csv"));
  Write(files.back(), emp);
  CommandResult r = Import(db_.db(), files);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Count("SELECT NOMBRE FROM EMP WHERE EMPLEADO = 'E01'"), "Beatriz Daniela");

  CommandResult run = Run(db_.db(), "12", "1");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::map<std::string, std::vector<std::string>> syt;  // employee -> values
  std::map<std::string, size_t> after_name;  // employee -> character of the value after the name
  for (const std::string& line : SplitLines(ReadFile(db_.File("prima1.syt")))) {
    std::vector<std::string> v;
    std::stringstream in(line);
    for (std::string value; std::getline(in, value, ',');) v.push_back(value);
    ASSERT_GE(v.size(), 3u) << line;
    after_name[v[0]] = Utf8Length(v[0] + "," + v[1] + ",");
    syt[v[0]] = v;
  }
  EXPECT_EQ(syt["E01"][1], accented);
  EXPECT_EQ(syt["E03"][1], ascii);
  EXPECT_EQ(syt["E02"][1], "Ñáñez Ñáñez Ñáñez Ñáñez Ñáñez");
  EXPECT_EQ(after_name["E01"], after_name["E03"]);

  const std::string pdf = db_.File("prima.pdf");
  CommandResult disco = RunTavlo({"run", "--db", db_.db(), "--concept", "PRIM", "--period", "12",
                                  "--class", "01", "--run-number", "1", "--replace",
                                  "--destination", "Disco", "--output", pdf, "--print"});
  ASSERT_EQ(disco.exit_code, 0) << disco.err;
  const std::string layout = CaptureCommand("pdftotext -layout '" + pdf + "' -");
  std::map<std::string, std::string> printed;  // employee -> line
  for (const std::string& line : SplitLines(layout)) {
    std::string code = line.substr(0, line.find(' '));
    if (syt.count(code) > 0) printed[code] = line;
  }
  ASSERT_EQ(printed.size(), syt.size()) << layout;
  // The column after the name starts at the same character on both lines.
  auto hired_at = [&](const std::string& code, const std::string& name) {
    const std::string& line = printed[code];
    size_t end = line.find(name);
    if (end == std::string::npos) return std::string::npos;
    end = line.find_first_not_of(' ', end + name.size());
    return Utf8Length(std::string_view(line).substr(0, end));
  };
  EXPECT_NE(printed["E01"].find(accented + " "), std::string::npos) << printed["E01"];
  EXPECT_NE(printed["E02"].find("Ñáñez Ñáñez Ñáñez Ñáñez Ñáñez "), std::string::npos)
      << printed["E02"];
  EXPECT_EQ(hired_at("E01", accented), hired_at("E03", ascii)) << layout;
}

// A company moved through CSV files: `from` exported, the files imported into
// `to`, which then holds the same tables and gives the same novelties.
void MoveCompany(const TestDatabase& from, const TestDatabase& to, bool same_engine) {
  TempDir dir;
  // A run with the trace on, so that NVN and RRU have rows to move too; texts
  // that a CSV file must quote, a missing date and money too large for six
  // digits.
  MakeDemo(from.db(), 40, 5);
  {
    std::unique_ptr<Engine> e = from.Open();
    Exec(*e,
         "UPDATE CVR SET VALOR = '1' WHERE VARIABLE = 'DEBUG';"
         "UPDATE EMP SET APELLIDO = 'O''Neil, \"Jr\"', NOMBRE = 'Ana;Luz', F_ULT_SALAR = NULL"
         " WHERE EMPLEADO = 'E000002';"
         "INSERT INTO FAC (CODIGO, FACTOR) VALUES ('BIG', 123456789012345.5);"
         "INSERT INTO CVR (CONCEPTO, VARIABLE, EMPLEADO, VALOR) VALUES ('PRIM', 'Nota', '',"
         " 'dos\nlíneas')");
  }
  CommandResult run =
      RunTavlo({"run", "--db", from.db(), "--concept", "PRIM", "--period", "24", "--class", "01",
                "--destination", "Archivo", "--output", dir.File("first")});
  ASSERT_EQ(run.exit_code, 0) << run.err;

  std::string out = dir.File("out");
  CommandResult ex = RunTavlo({"export", "--db", from.db(), out});
  ASSERT_EQ(ex.exit_code, 0) << ex.err;
  ASSERT_EQ(CsvFiles(out).size(), 14u);
  std::string emp = ReadFile(out + "/emp.csv");
  EXPECT_NE(emp.find("\nE000002,\"O'Neil, \"\"Jr\"\"\",\"Ana;Luz\",QUIN,01, ,2015-03-02,,"),
            std::string::npos)
      << emp.substr(0, 600);
  EXPECT_NE(ReadFile(out + "/fac.csv").find("\nBIG,123456789012345.5\n"), std::string::npos);

  CommandResult im = Import(to.db(), CsvFiles(out));
  ASSERT_EQ(im.exit_code, 0) << im.err;
  if (same_engine) {
    EXPECT_EQ(Dump(to), Dump(from));
  }
  // The same files come out again, byte for byte.
  std::string again = dir.File("again");
  ASSERT_EQ(RunTavlo({"export", "--db", to.db(), again}).exit_code, 0);
  EXPECT_EQ(Contents(again), Contents(out));

  // The moved company gives the same novelties, and its trace numbering goes on.
  for (const TestDatabase* db : {&from, &to}) {
    CommandResult second =
        RunTavlo({"run", "--db", db->db(), "--concept", "PRIM", "--period", "24", "--class", "01",
                  "--run-number", "2", "--destination", "Archivo", "--output", dir.File("second")});
    ASSERT_EQ(second.exit_code, 0) << second.err;
  }
  EXPECT_EQ(Novelties(to), Novelties(from));
  EXPECT_GT(Novelties(to).size(), 20u);
}

TEST_P(ImportTest, AnExportedCompanyImportsWhole) {
  TestDatabase to(GetParam());
  MoveCompany(db_, to, /*same_engine=*/true);
}

TEST(ImportAcrossEngines, ACompanyMovesFromSqliteToPostgresql) {
  TestDatabase to("postgresql");
  if (::testing::Test::IsSkipped()) return;
  TestDatabase from("sqlite");
  MoveCompany(from, to, /*same_engine=*/false);
}

TEST_P(ImportTest, ABadValueIsNamedAndNothingIsLoaded) {
  ASSERT_EQ(RunTavlo({"init", "--db", db_.db()}).exit_code, 0);
  std::vector<std::string> before = Dump(db_);
  std::string hsl = db_.File("hsl.csv"), emp = db_.File("Emp.CSV");
  Write(hsl, "EMPLEADO,F_AUMENTO,SALARIO\nE1,2020-01-01,1000000\n");
  Write(emp,
        "EMPLEADO,F_ANTIGUEDAD\n"
        "E1,2020-01-01\n"
        "E2,15/01/2020\n"
        "E3,31/02/2020\n");
  CommandResult r = Import(db_.db(), {hsl, emp});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err,
            "tavlo: Emp.CSV line 4, column F_ANTIGUEDAD: \"31/02/2020\" is not a date"
            " (YYYY-MM-DD or DD/MM/YYYY)\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(Dump(db_), before);

  // A row the database refuses is named by its line too.
  Write(emp, "EMPLEADO\nE1\nE2\nE1\n");
  r = Import(db_.db(), {hsl, emp});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err.rfind("tavlo: Emp.CSV line 4: ", 0), 0u) << r.err;
  EXPECT_EQ(Dump(db_), before);
}

// A file of many batches (on PostgreSQL each one COPY): a bad value, or a
// row the database refuses, late in the file is named by its line and loads
// nothing of the batches sent before it; texts that COPY escapes (a tab, a
// backslash, "\\N", line breaks) come back as they were.
TEST_P(ImportTest, AFileOfManyBatchesIsRefusedWholeAndLoadsItsTextsExactly) {
  ASSERT_EQ(RunTavlo({"init", "--db", db_.db()}).exit_code, 0);
  const std::vector<std::string> before = Dump(db_);
  const std::string emp = db_.File("emp.csv");
  auto rows = [](int n, const std::string& at_line, int line) {
    std::string text = "EMPLEADO,NOMBRE,F_ANTIGUEDAD\n";
    for (int i = 2; i <= n + 1; ++i) {
      text += i == line ? at_line : "E" + std::to_string(i) + ",Ana,2020-01-01";
      text += "\n";
    }
    return text;
  };
  Write(emp, rows(25000, "E24000,Ana,31/02/2020", 24000));
  CommandResult r = Import(db_.db(), {emp});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err,
            "tavlo: emp.csv line 24000, column F_ANTIGUEDAD: \"31/02/2020\" is not a date"
            " (YYYY-MM-DD or DD/MM/YYYY)\n");
  EXPECT_EQ(Dump(db_), before);

  Write(emp, rows(25000, "E5,Ana,2020-01-01", 23000));
  r = Import(db_.db(), {emp});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err.rfind("tavlo: emp.csv line 23000: ", 0), 0u) << r.err;
  EXPECT_EQ(Dump(db_), before);

  const std::string odd = "a\tb\\c \\N\r\nd";
  Write(emp, rows(25000, "E24000,\"" + odd + "\",2020-01-01", 24000));
  r = Import(db_.db(), {emp});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Count("SELECT COUNT(*) FROM EMP"), "25000");
  EXPECT_EQ(Count("SELECT NOMBRE FROM EMP WHERE EMPLEADO = 'E24000'"), odd);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM EMP WHERE NOMBRE = 'Ana'"), "24999");
}

TEST_P(ImportTest, SemicolonsAndDecimalCommasLoadTheSameValues) {
  TestDatabase other(GetParam());
  std::string comma = db_.File("comma"), semi = db_.File("semi");
  std::filesystem::create_directories(comma);
  std::filesystem::create_directories(semi);
  Write(comma + "/hsl.csv",
        "EMPLEADO,F_AUMENTO,SALARIO\n"
        "E1,2026-01-01,1234567.89\n"
        "E2,2025-12-31,-1200000\n"
        "E3,2026-02-28,0.25\n");
  Write(comma + "/cpt.csv", "CODIGO,NOMBRE,VALOR\nINCA,\"Incapacidad, general\",0.6667\n");
  Write(semi + "/HSL.csv",
        "empleado;salario;f_aumento\r\n"
        "E1;1.234.567,89;01/01/2026\r\n"
        "E2;-1.200.000;31/12/2025\r\n"
        "E3;0,25;28/02/2026\r\n");
  Write(semi + "/cpt.csv",
        "\xEF\xBB\xBF"
        "CODIGO;NOMBRE;VALOR\nINCA;Incapacidad, general;0,6667\n");
  CommandResult a = Import(db_.db(), CsvFiles(comma));
  ASSERT_EQ(a.exit_code, 0) << a.err;
  CommandResult b = Import(other.db(), CsvFiles(semi));
  ASSERT_EQ(b.exit_code, 0) << b.err;
  EXPECT_EQ(Dump(other), Dump(db_));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM HSL WHERE SALARIO = 1234567.89"), "1");
}

TEST_P(ImportTest, AnUnquotedEmptyFieldIsTheDefaultAQuotedOneAnEmptyText) {
  std::string emp = db_.File("emp.csv"), fac = db_.File("fac.csv");
  Write(emp,
        "EMPLEADO,ESTADO,NOMBRE,F_ULT_SALAR\n"
        "E1,,,\n"
        "E2,\"\",\"\",2026-01-01\n");
  Write(fac, "CODIGO,FACTOR\nF1,\nF2,0.5\n");
  CommandResult r = Import(db_.db(), {emp, fac});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Count("SELECT ESTADO || '/' || NOMBRE || '/' || COALESCE(F_ULT_SALAR || '', 'null')"
                  " FROM EMP WHERE EMPLEADO = 'E1'"),
            " //null");
  EXPECT_EQ(Count("SELECT '[' || ESTADO || ']' FROM EMP WHERE EMPLEADO = 'E2'"), "[]");
  // Columns the header leaves out take their defaults too.
  EXPECT_EQ(Count("SELECT TIPO_NOM || '/' || COALESCE(F_ANTIGUEDAD || '', 'null')"
                  " FROM EMP WHERE EMPLEADO = 'E2'"),
            "/null");
  EXPECT_EQ(Count("SELECT CAST(FACTOR AS INTEGER) FROM FAC WHERE CODIGO = 'F1'"), "1");
}

TEST_P(ImportTest, EachTableTakesOneFileAndTheCompanyOneRow) {
  // The same file twice would double the pay history: nothing is loaded.
  std::vector<std::string> files = CsvFiles(kExample);
  files.push_back(kExample + "/acu.csv");
  CommandResult twice = Import(db_.db(), files);
  EXPECT_EQ(twice.exit_code, 2);
  EXPECT_EQ(twice.err, "tavlo: table ACU is given twice (" + kExample + "/acu.csv, then " +
                           kExample + "/acu.csv); each table takes one file\n");
  EXPECT_EQ(twice.out, "");
  if (!IsPostgres()) {
    EXPECT_FALSE(FileExists(db_.db()));
  }
  ASSERT_EQ(Import(db_.db(), CsvFiles(kExample)).exit_code, 0);
  std::vector<std::string> before = Dump(db_);

  // A second company row, from the same file again or from a file of two.
  std::string two = db_.File("vsy.csv");
  Write(two, "EMPRESA,COD_EXCL\nUna,EXC\nOtra,EXC\n");
  CommandResult again = Import(db_.db(), {kExample + "/vsy.csv"});
  EXPECT_EQ(again.exit_code, 2);
  EXPECT_EQ(again.err,
            "tavlo: vsy.csv line 2: table VSY holds one row, and the database has it already "
            "(--replace replaces it)\n");
  CommandResult r = RunTavlo({"import", "--db", db_.db(), "--replace", two});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, "tavlo: vsy.csv line 3: table VSY holds one row; the file gives a second one\n");
  EXPECT_EQ(Dump(db_), before);
}

TEST_P(ImportTest, ReplaceLoadsCorrectedFilesInTheSameTransaction) {
  ASSERT_EQ(Import(db_.db(), CsvFiles(kExample)).exit_code, 0);
  std::vector<std::string> before = Dump(db_);
  // A corrected CVR: added again it is refused by its key.
  std::string cvr = db_.File("cvr.csv"), vsy = db_.File("vsy.csv"), emp = db_.File("emp.csv");
  std::string text = ReadFile(kExample + "/cvr.csv");
  text.replace(text.find("Dias_Pag,,15"), 12, "Dias_Pag,,16");
  Write(cvr, text);
  Write(vsy, "EMPRESA,COD_EXCL\nFerretería El Tornillo S.A.S.,XXX\n");
  CommandResult added = Import(db_.db(), {cvr});
  EXPECT_EQ(added.exit_code, 2);
  EXPECT_EQ(added.err.rfind("tavlo: cvr.csv line 2: ", 0), 0u) << added.err;

  // A fault in any file replaces nothing.
  Write(emp, "EMPLEADO,F_ANTIGUEDAD\nE01,31/02/2020\n");
  CommandResult faulty = RunTavlo({"import", "--db", db_.db(), "--replace", cvr, vsy, emp});
  EXPECT_EQ(faulty.exit_code, 2);
  EXPECT_EQ(Dump(db_), before);

  CommandResult r = RunTavlo({"import", "--db", db_.db(), "--replace", cvr, vsy});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "CVR: 18 rows from cvr.csv, replacing 18 rows\n"
            "VSY: 1 rows from vsy.csv, replacing 1 rows\n"
            "imported 19 rows from 2 files into " +
                ShownDatabase(db_.db()) + "\n");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM CVR"), "18");
  EXPECT_EQ(Count("SELECT VALOR FROM CVR WHERE VARIABLE = 'Dias_Pag'"), "16");
  EXPECT_EQ(Count("SELECT COD_EXCL FROM VSY"), "XXX");
  // The tables no file names keep their rows.
  EXPECT_EQ(Dump(db_, {"EMP", "HSL", "ACU"}), [&] {
    TestDatabase fresh(GetParam());
    EXPECT_EQ(Import(fresh.db(), CsvFiles(kExample)).exit_code, 0);
    return Dump(fresh, {"EMP", "HSL", "ACU"});
  }());
  CommandResult value = RunTavlo({"import", "--db", db_.db(), "--replace=yes", cvr});
  EXPECT_EQ(value.exit_code, 2);
  EXPECT_EQ(value.err, "tavlo: --replace takes no value\nTry 'tavlo help' for the usage.\n");
}

// Values that either engine would keep, and the run then refuse or misread.
TEST_P(ImportTest, ValuesTheRunCannotReadAreRefusedOnEveryEngine) {
  struct Case {
    const char* file;
    std::string text;
    const char* error;  // empty: loaded
  };
  const std::string cvr = "CONCEPTO,VARIABLE,EMPLEADO,VALOR\n";
  const Case cases[] = {
      {"emp.csv", std::string("EMPLEADO,NOMBRE\nE1,Ana\nE2,Lu\0z\n", 30),
       "emp.csv line 3, column NOMBRE: the text holds a NUL byte (byte 3); a text cannot hold one"},
      {"emp.csv", std::string("EMPLEADO;APELLIDO\nE1;\"a\0\"\n", 26),
       "emp.csv line 2, column APELLIDO: the text holds a NUL byte (byte 2); a text cannot hold "
       "one"},
      {"cvr.csv", cvr + "PRIM,F_IniSem,,01/07/2026\n",
       "cvr.csv line 2, column VALOR: \"01/07/2026\" of F_IniSem is no date the run reads; write "
       "it YYYY-MM-DD (2026-07-01)"},
      {"cvr.csv", cvr + "PRIM,F_FinalSem,,2026-12-31\nPRIM,f_iniacu ,E1,2026-7-1\n",
       "cvr.csv line 3, column VALOR: \"2026-7-1\" of F_IniAcu is no date the run reads; write it "
       "YYYY-MM-DD"},
      {"cvr.csv", cvr + "PRIM,F_InicialPr,,\n",
       "cvr.csv line 2, column VALOR: \"\" of F_InicialPr is no date the run reads; write it "
       "YYYY-MM-DD"},
      {"cvr.csv", cvr + "PRIM,F_IniSem,,\" 2026-07-01\"\n",
       "cvr.csv line 2, column VALOR: \" 2026-07-01\" of F_IniSem is no date the run reads; write "
       "it YYYY-MM-DD"},
      // What the run reads as a date: YYYY-MM-DD with blanks after it, a
      // day number, and no F_FinalPr (no projection).
      {"cvr.csv",
       cvr + "PRIM,F_IniSem,,2026-07-01  \nPRIM,F_FinalSem,,739800\nPRIM,F_FinalPr,,\n"
             "PRIM,Dias_Sem,,01/07/2026\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    TestDatabase db(GetParam());
    std::string file = db.File(c.file);
    Write(file, c.text);
    CommandResult r = Import(db.db(), {file});
    if (*c.error == 0) {
      EXPECT_EQ(r.exit_code, 0) << r.err;
      continue;
    }
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, std::string("tavlo: ") + c.error + "\n");
    EXPECT_EQ(r.out, "");
  }
}

TEST(ImportAtOnce, TwoImportsIntoAnEmptyServerDatabaseBothLoad) {
  TestDatabase db("postgresql");
  if (::testing::Test::IsSkipped()) return;
  // A session that is making a table of the schema holds both imports where
  // each finds the database empty, until it gives up.
  std::unique_ptr<Engine> holder = db.Open(), watcher = db.Open();
  ASSERT_TRUE(holder->Begin().ok());
  Exec(*holder, "CREATE TABLE EMP (X INTEGER)");
  auto one =
      std::async(std::launch::async, [&] { return Import(db.db(), {kExample + "/emp.csv"}); });
  auto other =
      std::async(std::launch::async, [&] { return Import(db.db(), {kExample + "/hsl.csv"}); });
  // Both wait: one for the holder, the other for it (or for the holder).
  for (int i = 0; i < 6000; ++i) {
    if (QueryText(*watcher,
                  "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database()"
                  " AND wait_event_type = 'Lock'") == "2") {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(holder->Rollback().ok());
  CommandResult a = one.get(), b = other.get();
  EXPECT_EQ(a.exit_code, 0) << a.err;
  EXPECT_EQ(b.exit_code, 0) << b.err;
  EXPECT_EQ(QueryText(*watcher, "SELECT COUNT(*) FROM EMP"), "5");
  EXPECT_EQ(QueryText(*watcher, "SELECT COUNT(*) FROM HSL"), "7");
}

TEST(ImportFaults, EachFaultIsNamedWithWhatWasExpected) {
  struct Case {
    const char* file;
    const char* text;
    const char* error;  // after "tavlo: "
  };
  const Case cases[] = {
      {"salaries.csv", "A\n1\n",
       "salaries.csv: no table SALARIES (the tables are EMP, HSL, EMR, TNM, CPT, CPR, CTB, VSY, "
       "NVN, RRU, CVR, ACU, AGR, FAC)"},
      {"emp.txt", "EMPLEADO\nE1\n",
       "emp.txt: the file's name must be its table's with .csv (emp.csv)"},
      {"emp.csv", "EMPLEADO,SALARY\nE1,5\n", "emp.csv: no column SALARY in table EMP"},
      {"emp.csv", "EMPLEADO,empleado\nE1,E1\n", "emp.csv: column EMPLEADO is named twice"},
      {"hsl.csv", "EMPLEADO,SALARIO\nE1,5\n",
       "hsl.csv: column F_AUMENTO is missing; every row must give it (it has no default)"},
      {"hsl.csv", "EMPLEADO,F_AUMENTO\nE1,\n",
       "hsl.csv line 2, column F_AUMENTO: a value is needed (the column has no default)"},
      {"emp.csv", "EMPLEADO,TIPO_NOM\nE1,QUIN\nE2,QUINCENA\n",
       "emp.csv line 3, column TIPO_NOM: \"QUINCENA\" is wider than its field (at most 4 "
       "characters)"},
      {"emp.csv", "EMPLEADO,TIPO_NOM\nE1,ÑÑÑÑ\nE2,ÑÑÑÑÑ\n",
       "emp.csv line 3, column TIPO_NOM: \"ÑÑÑÑÑ\" is wider than its field (at most 4 "
       "characters)"},
      {"emp.csv",
       "EMPLEADO,APELLIDO\nE1,Castañeda Peña Beatriz Daniela\nE2,Ibáñez Peña María Beatriz Ángel\n",
       "emp.csv line 3, column APELLIDO: \"Ibáñez Peña María Beatriz Ángel\" is wider than its "
       "field (at most 30 characters)"},
      {"emp.csv", "EMPLEADO,NOMBRE\nE1,Mu\xF1oz\n",
       "emp.csv line 2, column NOMBRE: \"Mu\\xf1oz\" is not UTF-8 text"},
      {"hsl.csv", "EMPLEADO,F_AUMENTO,SALARIO\nE1,2026-01-01,1.234.567\n",
       "hsl.csv line 2, column SALARIO: \"1.234.567\" is not a number (1234567.89)"},
      {"hsl.csv", "EMPLEADO;F_AUMENTO;SALARIO\nE1;2026-01-01;1.5\n",
       "hsl.csv line 2, column SALARIO: \"1.5\" is not a number (1.234.567,89)"},
      {"hsl.csv", "EMPLEADO;F_AUMENTO;SALARIO\nE1;2026-01-01;2400000.500\n",
       "hsl.csv line 2, column SALARIO: \"2400000.500\" is not a number (1.234.567,89)"},
      {"hsl.csv", "EMPLEADO;F_AUMENTO;SALARIO\nE1;2026-01-01;1.234.567\nE2;2026-01-01;1234.567\n",
       "hsl.csv line 3, column SALARIO: \"1234.567\" is not a number (1.234.567,89)"},
      {"hsl.csv", "EMPLEADO,F_AUMENTO,SALARIO\nE1,\"\",5\n",
       "hsl.csv line 2, column F_AUMENTO: \"\" is not a date (YYYY-MM-DD or DD/MM/YYYY)"},
      {"rru.csv", "ID,LINEA\nx1,a\n", "rru.csv line 2, column ID: \"x1\" is not a whole number"},
      {"emp.csv", "EMPLEADO,NOMBRE\nE1,Ana\nE2\n", "emp.csv line 3: 1 field, the header has 2"},
      {"emp.csv", "EMPLEADO,NOMBRE\nE1,\"Ana\n", "emp.csv line 2: a quoted field is not closed"},
      {"emp.csv", "", "emp.csv: the file is empty; its first line must name the columns"},
      {"emp.csv", "EMPLEADO,,NOMBRE\n", "emp.csv: column 2 of the header has no name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    TempDir dir;
    Write(dir.File(c.file), c.text);
    std::string db = dir.File("new.db");
    CommandResult r = Import(db, {dir.File(c.file)});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, std::string("tavlo: ") + c.error + "\n");
    // A database the import made is gone again.
    EXPECT_FALSE(FileExists(db));
  }
  CommandResult none = RunTavlo({"import", "--db", "x.db"});
  EXPECT_EQ(none.exit_code, 2);
  EXPECT_EQ(none.err,
            "tavlo: import needs at least one CSV file\nTry 'tavlo help' for the usage.\n");
  CommandResult missing = RunTavlo({"import", "--db", "/nonexistent/x.db", "/nonexistent/emp.csv"});
  EXPECT_EQ(missing.exit_code, 2);
}

}  // namespace
}  // namespace tavlo::testing
