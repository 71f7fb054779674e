// Bad input to `tavlo run`: values that do not fit their field, missing
// tables, outputs that cannot be written, and codes and names that hold
// quotes, semicolons, "--" and non-ASCII text, which must never change a
// statement.
#include <gtest/gtest.h>

#include <cstdio>

#include "tavlo/routines.h"
#include "tests/testing/dump.h"
#include "tests/testing/testing.h"

namespace tavlo::testing {
namespace {

const char kStopped[] = "tavlo: the run was stopped; nothing was written\n";

// A trace line without the run's total so far, which depends on the
// employees before it.
std::string WithoutRunTotal(std::string line) {
  const std::string label = "To_Prim$ ";
  size_t at = line.find(label);
  if (at == std::string::npos) return line;
  size_t end = line.find_first_not_of("-.0123456789", at + label.size());
  return line.erase(at + label.size(), end - at - label.size());
}

class BadInputTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { NewCompany(); }

  // The demo company in a new database.
  void NewCompany() {
    db_.reset();
    database_ = std::make_unique<TestDatabase>(GetParam());
    if (IsSkipped()) return;
    CommandResult init = RunTavlo({"init", "--db", database_->db(), "--demo", "60", "--seed", "9"});
    ASSERT_EQ(init.exit_code, 0) << init.err;
    db_ = database_->Open();
    ASSERT_NE(db_, nullptr);
    // The first employee of the run with an earlier spell: both the salary
    // history and the spells are read by statements that hold its code.
    first_ = QueryText(*db_,
                       "SELECT EMPLEADO FROM EMP WHERE TIPO_NOM = 'QUIN' AND CLASE_NOM = '01'"
                       " AND ESTADO = ' ' AND EMPLEADO IN (SELECT EMPLEADO FROM EMR)"
                       " AND EMPLEADO IN (SELECT EMPLEADO FROM HSL) ORDER BY EMPLEADO LIMIT 1");
    ASSERT_FALSE(first_.empty());
  }

  CommandResult Run(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {
        "run",     "--db", database_->db(), "--concept",         "PRIM", "--period", "24",
        "--class", "01",   "--output",      database_->File("p")};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunTavlo(args);
  }

  void Sql(const std::string& sql, const std::vector<Value>& params = {}) {
    Status st = db_->Exec(sql, params, nullptr);
    ASSERT_TRUE(st.ok()) << sql << ": " << st.message();
  }

  // Copies the employee `from` with its salaries, spells, pay and concept
  // variables under the code `to`, with the columns of EMP in `emp_set`.
  void CopyEmployee(const std::string& from, const std::string& to,
                    const std::string& emp_set = "") {
    for (const char* table : {"EMP", "HSL", "EMR", "ACU", "CVR"}) {
      std::string columns, values;
      for (const std::string& c : db_->Columns(table)) {
        columns += (columns.empty() ? "" : ", ") + c;
        values += (values.empty() ? "" : ", ") + (c == "EMPLEADO" ? std::string("?") : c);
      }
      Sql(std::string("INSERT INTO ") + table + " (" + columns + ") SELECT " + values + " FROM " +
              table + " WHERE EMPLEADO = ?",
          {Value::TextValue(to), Value::TextValue(from)});
    }
    if (!emp_set.empty()) {
      Sql("UPDATE EMP SET " + emp_set + " WHERE EMPLEADO = ?", {Value::TextValue(to)});
    }
  }

  // VALOR|HORAS of the employee's novelty of the run.
  std::string NoveltyOf(const std::string& code) {
    std::unique_ptr<ResultSet> rows;
    Status st = db_->Query("SELECT VALOR, HORAS FROM NVN WHERE EMPLEADO = ? AND ENVIO = '1'",
                           {Value::TextValue(code)}, &rows);
    if (!st.ok() || !rows->Next()) return "none";
    return rows->Text(0) + "|" + rows->Text(1);
  }

  // The trace lines of one employee: DebugEmp names it.
  std::vector<std::string> TraceOf(const std::string& code) {
    Sql("DELETE FROM RRU");
    Sql("DELETE FROM CVR WHERE VARIABLE = 'DebugEmp'");
    Sql("INSERT INTO CVR VALUES ('PRIM', 'DebugEmp', '', ?)", {Value::TextValue(code)});
    CommandResult r = Run({"--run-number", "9", "--replace"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return QueryRows(*db_, "SELECT LINEA FROM RRU ORDER BY ID");
  }

  std::unique_ptr<TestDatabase> database_;
  std::unique_ptr<Engine> db_;
  std::string first_;
};

// A database made without the checks of the schema may hold a date that is
// no date or a text wider than its field: the run stops naming the row, and
// nothing is written.
TEST_P(BadInputTest, AValueThatDoesNotFitStopsTheRunNamingIt) {
  const bool sqlite = GetParam() == "sqlite";
  const std::string wide(25, 'W');
  struct Case {
    std::string change;  // on a table made without its checks
    std::string err;
    bool sqlite_only;  // PostgreSQL keeps dates in a date type
  } cases[] = {
      {"UPDATE EMP SET F_ANTIGUEDAD = 'garbage' WHERE EMPLEADO = '" + first_ + "'",
       "EMP.F_ANTIGUEDAD of EMPLEADO '" + first_ + "' is 'garbage', not a date\n", true},
      {"UPDATE EMP SET F_ANTIGUEDAD = '2026-02-30' WHERE EMPLEADO = '" + first_ + "'",
       "EMP.F_ANTIGUEDAD of EMPLEADO '" + first_ + "' is '2026-02-30', not a date\n", true},
      {"UPDATE HSL SET F_AUMENTO = '2025-13-01' WHERE EMPLEADO = '" + first_ + "'",
       "HSL.F_AUMENTO of EMPLEADO '" + first_ + "' is '2025-13-01', not a date\n", true},
      {"UPDATE ACU SET FECHA = '31/12/2026' WHERE EMPLEADO = '" + first_ + "'",
       "ACU.FECHA of EMPLEADO '" + first_ + "' is '31/12/2026', not a date\n", true},
      // Sorts before every date of the period, and is read all the same.
      {"UPDATE ACU SET FECHA = '01/07/2026' WHERE EMPLEADO = '" + first_ + "'",
       "ACU.FECHA of EMPLEADO '" + first_ + "' is '01/07/2026', not a date\n", true},
      {"UPDATE EMP SET APELLIDO = 'Sánchez de la Torre y Montenegro' WHERE EMPLEADO = '" + first_ +
           "'",
       "EMP.APELLIDO of EMPLEADO '" + first_ +
           "' is 'Sánchez de la Torre y Montenegro' (32 characters), too wide for its 30\n",
       false},
      {"UPDATE EMP SET EMPLEADO = '" + wide + "' WHERE EMPLEADO = '" + first_ + "'",
       "EMP.EMPLEADO is '" + wide + "' (25 characters), too wide for its 20\n", false},
  };
  for (const Case& c : cases) {
    if (c.sqlite_only && !sqlite) continue;
    SCOPED_TRACE(c.change);
    if (sqlite) {
      Sql("PRAGMA ignore_check_constraints = ON");
    } else {
      Sql("ALTER TABLE EMP DROP CONSTRAINT IF EXISTS emp_apellido_check");
      Sql("ALTER TABLE EMP DROP CONSTRAINT IF EXISTS emp_empleado_check");
    }
    Sql(c.change);
    if (sqlite) Sql("PRAGMA ignore_check_constraints = OFF");
    const std::vector<std::string> before = Dump(*db_);

    CommandResult r = Run({"--destination", "Archivo"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, c.err + kStopped);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Dump(*db_), before);
    NewCompany();
  }
}

TEST_P(BadInputTest, TheTablesOfThePayrollRoutinesAreCheckedBeforeTheRun) {
  Sql("DROP TABLE FAC");
  Sql("ALTER TABLE CVR RENAME COLUMN VARIABLE TO NOMBRE_VARIABLE");
  Sql("DROP INDEX IF EXISTS ACU_EMPLEADO_CONCEPTO_FECHA_VALOR_HORAS");  // it holds HORAS
  Sql("ALTER TABLE ACU DROP COLUMN HORAS");
  CommandResult r = Run();
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err,
            "tavlo: the database has no column CVR.VARIABLE\n"
            "tavlo: the database has no column ACU.HORAS\n"
            "tavlo: the database has no table FAC\n");
  EXPECT_EQ(QueryText(*db_, "SELECT COUNT(*) FROM NVN"), "0");
}

// Every output that cannot be written is named after the commit (exit 4).
TEST_P(BadInputTest, AnOutputInAPlaceThatCannotBeWrittenIsNamedAfterTheCommit) {
  std::string file = database_->File("a-file");
  std::FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  std::string base = file + "/p";
  struct Case {
    std::vector<std::string> extra;
    std::string err;
  } cases[] = {
      {{"--destination", "Archivo"},
       "tavlo: not written: " + base + ".syt: cannot create: Not a directory\n"},
      {{"--destination", "MetaFile"},
       "tavlo: not written: " + base +
           "001.wmf: cannot copy page 1: Not a directory\n"
           "tavlo: not written: " +
           base + ".wsy: cannot create: Not a directory\n"},
      {{"--destination", "Disco", "--print", "--output", base + ".pdf"},
       "tavlo: not written: " + base + ".pdf: cannot create: Not a directory\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> extra = {"--output", base, "--replace"};
    extra.insert(extra.end(), c.extra.begin(), c.extra.end());
    CommandResult r = Run(extra);
    EXPECT_EQ(r.exit_code, 4);
    EXPECT_EQ(r.err, c.err);
    EXPECT_NE(r.out.find("novelties written: "), std::string::npos);
    EXPECT_NE(QueryText(*db_, "SELECT COUNT(*) FROM NVN"), "0");
  }
}

TEST_P(BadInputTest, CopiesOfZeroOrLessAreRefused) {
  for (const char* copies : {"0", "-1", "-32768", "32768", "2x"}) {
    CommandResult r = Run({"--copies", copies});
    EXPECT_EQ(r.exit_code, 2) << copies;
    EXPECT_EQ(r.err,
              "tavlo: --copies must be a whole number from 1 to 32767\n"
              "Try 'tavlo help' for the usage.\n");
  }
  EXPECT_EQ(QueryText(*db_, "SELECT COUNT(*) FROM NVN"), "0");
}

// A font size that a report has no use for, up to one that would overflow
// once turned into device units, is refused before the run.
TEST_P(BadInputTest, AFontSizeOutsideItsRangeIsRefused) {
  for (const char* size : {"0", "201", "2147484", "99999999999999999999"}) {
    CommandResult r =
        Run({"--destination", "Disco", "--print", "--font", std::string("Arial,") + size});
    EXPECT_EQ(r.exit_code, 2) << size;
    EXPECT_EQ(r.err,
              "tavlo: --font size must be a whole number from 1 to 200\n"
              "Try 'tavlo help' for the usage.\n");
  }
  EXPECT_EQ(QueryText(*db_, "SELECT COUNT(*) FROM NVN"), "0");
}

// Codes that would end a literal, a condition or a statement if they were
// joined as they stand: each goes through FNSQLFMT, so the employee's
// statements read exactly its own rows. Its copy under a hostile code gets
// the same bonus and the same trace, line for line, as the original.
TEST_P(BadInputTest, CodesAndNamesNeverChangeAStatement) {
  const std::string codes[] = {"X' OR '1'='1", "X';DELETE FROM NVN--", "Ñandú 'ó'; --"};
  for (const std::string& code : codes) {
    ASSERT_LE(code.size(), 20u);
    CopyEmployee(first_, code, "APELLIDO = 'O''Brien; --', NOMBRE = 'Núñez ''Ñandú'''");
  }
  // A class of the run that holds a quote and "--".
  CopyEmployee(first_, "K1", "CLASE_NOM = ''';--'");
  Sql("INSERT INTO NVN (TIPO_NOM, CLASE_NOM, SECUENCIA, ENVIO, ANO, MES, PRD, EMPLEADO,"
      " CONCEPTO, HORAS, VALOR) VALUES ('QUIN', '01', 1, '1', '2025', '06', '2', 'Z', 'PRIM', 1, "
      "2)");

  CommandResult r = Run({"--destination", "Archivo"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string own = NoveltyOf(first_);
  ASSERT_NE(own, "none");
  std::string text_file = ReadFile(database_->File("p.syt"));
  for (const std::string& code : codes) {
    SCOPED_TRACE(code);
    EXPECT_EQ(NoveltyOf(code), own);
    EXPECT_NE(text_file.find("\n" + code + ",O'Brien; -- Núñez 'Ñandú',"), std::string::npos);
  }
  EXPECT_EQ(QueryText(*db_, "SELECT COUNT(*) FROM NVN WHERE ANO = '2025'"), "1");
  EXPECT_EQ(NoveltyOf("K1"), "none");

  CommandResult clase = Run({"--class", "';--", "--output", database_->File("k")});
  ASSERT_EQ(clase.exit_code, 0) << clase.err;
  EXPECT_NE(clase.out.find("novelties written: 1\n"), std::string::npos) << clase.out;
  EXPECT_EQ(NoveltyOf("K1"), own);

  // Line for line the same trace, with the hostile code where the original's
  // stands (but for the run's total so far).
  std::vector<std::string> original = TraceOf(first_);
  ASSERT_GT(original.size(), 5u);
  for (const std::string& code : codes) {
    SCOPED_TRACE(code);
    std::vector<std::string> hostile = TraceOf(code);
    ASSERT_EQ(hostile.size(), original.size());
    for (size_t i = 0; i < original.size(); ++i) {
      std::string expected = original[i];
      for (size_t at = 0; (at = expected.find(first_, at)) != std::string::npos;
           at += code.size()) {
        expected.replace(at, first_.size(), code);
      }
      EXPECT_EQ(WithoutRunTotal(hostile[i]), WithoutRunTotal(expected));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, BadInputTest, ::testing::ValuesIn(TestEngines()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace tavlo::testing
