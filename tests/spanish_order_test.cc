// The run's employees in Spanish order on both engines: the text file's
// lines and the novelties' numbers follow the surnames with accents and case
// weighed after the letters and "ñ" after "n"; surnames in capitals without
// accents keep the order of their bytes; the database stays one that the
// engine's own command-line tool reads and writes, and a surname it writes
// takes its place at the next run.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <utility>

#include "tests/e2e.h"

namespace tavlo::testing {
namespace {

class SpanishOrderTest : public EngineTest {
 protected:
  void SetUp() override {
    MakeDemo(db_.db(), 300, 7);
    ASSERT_EQ(Run().exit_code, 0);
    codes_ = Rows("SELECT EMPLEADO FROM NVN ORDER BY SECUENCIA");
  }

  CommandResult Run() {
    return RunTavlo({"run", "--db", db_.db(), "--concept", "PRIM", "--period", "24", "--class",
                     "01", "--destination", "Archivo", "--output", db_.File("prima"), "--replace"});
  }

  std::vector<std::string> Rows(const std::string& sql) {
    std::unique_ptr<Engine> e = db_.Open();
    return e == nullptr ? std::vector<std::string>{} : QueryRows(*e, sql);
  }

  // Gives employees with a novelty `surnames`, in their order, and leaves
  // every other employee of the run out (state 'x'); returns their codes.
  std::vector<std::string> Employ(const std::vector<std::string>& surnames) {
    EXPECT_GE(codes_.size(), surnames.size());
    std::vector<std::string> codes(codes_.begin(),
                                   codes_.begin() + std::min(codes_.size(), surnames.size()));
    std::string sql = "UPDATE EMP SET ESTADO = ' ' WHERE ESTADO = 'x';";
    std::string listed;
    for (size_t i = 0; i < codes.size(); ++i) {
      std::string quoted;
      for (char ch : surnames[i]) quoted += ch == '\'' ? "''" : std::string(1, ch);
      sql += "UPDATE EMP SET APELLIDO = '" + quoted + "' WHERE EMPLEADO = '" + codes[i] + "';";
      listed += (i == 0 ? "'" : ", '") + codes[i] + "'";
    }
    Change(sql + "UPDATE EMP SET ESTADO = 'x' WHERE ESTADO = ' ' AND EMPLEADO NOT IN (" + listed +
           ");");
    return codes;
  }

  // The surnames of the run's employees in the order of the novelties'
  // numbers, and in the order of the text file's lines.
  std::pair<std::vector<std::string>, std::vector<std::string>> Order(
      const std::vector<std::string>& codes) {
    std::vector<std::string> numbered = Rows(
        "SELECT EMP.APELLIDO FROM NVN JOIN EMP ON EMP.EMPLEADO = NVN.EMPLEADO ORDER BY SECUENCIA");
    std::vector<std::string> lines;
    for (const std::string& line : SplitLines(ReadFile(db_.File("prima.syt")))) {
      for (const std::string& code : codes) {
        if (line.starts_with(code + ",")) {
          lines.push_back(Rows("SELECT APELLIDO FROM EMP WHERE EMPLEADO = '" + code + "'")[0]);
        }
      }
    }
    return {numbered, lines};
  }

  std::vector<std::string> codes_;  // the demo's employees with a novelty
};
TAVLO_ON_EVERY_ENGINE(SpanishOrderTest);

TEST_P(SpanishOrderTest, TheRunsEmployeesComeInSpanishOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> surnames;  // as the byte order has them
    std::vector<std::string> wanted;
  };
  // Two ACOSTA: their codes decide, as before.
  std::vector<std::string> capitals = {"ZAPATA", "PEREZ-LOPEZ", "PEREZ LOPEZ", "PEREZ",
                                       "OBANDO", "O'NEIL",      "MCKAY",       "MC KAY",
                                       "ACOSTA", "DELGADO",     "DE LA CRUZ",  "ACOSTA"};
  std::vector<std::string> capitals_in_order = capitals;
  std::sort(capitals_in_order.begin(), capitals_in_order.end());
  const Case cases[] = {
      {"accents, case and the letter ñ",
       {"AVILA", "Cuéllar", "Cárdenas", "González", "Gómez", "NUÑEZ", "Nunez", "Nuñez", "Zuluaga",
        "alvarez", "Álvarez", "Ángel", "Ávila", "Ñáñez", "ávila"},
       {"alvarez", "Álvarez", "Ángel", "AVILA", "ávila", "Ávila", "Cárdenas", "Cuéllar", "Gómez",
        "González", "Nunez", "Nuñez", "NUÑEZ", "Ñáñez", "Zuluaga"}},
      {"capitals without accents, in the order of their bytes", capitals, capitals_in_order},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> codes = Employ(c.surnames);
    CommandResult r = Run();
    ASSERT_EQ(r.exit_code, 0) << r.err;
    auto [numbered, lines] = Order(codes);
    EXPECT_EQ(numbered, c.wanted);
    EXPECT_EQ(lines, c.wanted);
  }
}

// The demo's surnames have accents and "ñ": its report runs from Acosta to
// Zuluaga in Spanish order ("Cárdenas" before "Castro", "Gómez" before
// "González", "Ríos" before "Rodríguez").
TEST_P(SpanishOrderTest, TheDemosReportIsInSpanishOrder) {
  std::vector<std::string> first_surnames;
  for (const std::string& line : SplitLines(ReadFile(db_.File("prima.syt")))) {
    size_t comma = line.find(',');
    if (comma == std::string::npos) continue;
    std::string name = line.substr(comma + 1, line.find(',', comma + 1) - comma - 1);
    std::string surname = name.substr(0, name.find(' '));
    if (first_surnames.empty() || first_surnames.back() != surname) {
      first_surnames.push_back(surname);
    }
  }
  EXPECT_EQ(
      first_surnames,
      (std::vector<std::string>{
          "Acosta",   "Arango",   "Betancur",  "Cárdenas",   "Castañeda", "Castro",    "Cuéllar",
          "Díaz",     "Flórez",   "García",    "Gómez",      "González",  "Hernández", "Ibáñez",
          "Jiménez",  "Londoño",  "López",     "Martínez",   "Mejía",     "Moreno",    "Muñoz",
          "Navarro",  "Ortiz",    "Ospina",    "Peña",       "Pérez",     "Quintero",  "Ramírez",
          "Restrepo", "Ríos",     "Rodríguez", "Rojas",      "Salazar",   "Sánchez",   "Suárez",
          "Torres",   "Valencia", "Vargas",    "Villamizar", "Zuluaga"}));
}

// The engine's own command-line tool, which knows no collation of tavlo's,
// reads and writes the tables after a run (an index that named such a
// collation would fail it), and a surname it writes takes its place at the
// next run.
TEST_P(SpanishOrderTest, TheEnginesOwnToolReadsAndWritesTheDatabase) {
  std::vector<std::string> codes = Employ({"Zuluaga", "Ñáñez", "Cárdenas"});
  ASSERT_EQ(Run().exit_code, 0);
  const std::string tool = IsPostgres() ? "psql -X -q -A -t -v ON_ERROR_STOP=1 '" + db_.db() + "'"
                                        : "sqlite3 -bail '" + db_.db() + "'";
  const std::string sql =
      "SELECT COUNT(*) FROM EMP WHERE APELLIDO > 'A';"
      "SELECT COUNT(*) FROM NVN JOIN EMP ON EMP.EMPLEADO = NVN.EMPLEADO;"
      "UPDATE EMP SET APELLIDO = 'Álvarez' WHERE EMPLEADO = '" +
      codes[0] + "';";
  const std::string script = db_.File("tool.sql");
  std::ofstream(script) << sql << "\n";
  EXPECT_EQ(CaptureCommand(tool + " < '" + script + "' 2>&1 && echo ok"), "300\n3\nok\n");
  if (!IsPostgres()) {
    EXPECT_EQ(CaptureCommand(tool + " 'PRAGMA integrity_check' 2>&1"), "ok\n");
  }
  ASSERT_EQ(Run().exit_code, 0);
  EXPECT_EQ(Order(codes).first, (std::vector<std::string>{"Álvarez", "Cárdenas", "Ñáñez"}));
}

}  // namespace
}  // namespace tavlo::testing
