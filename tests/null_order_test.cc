// Both engines hand out the rows a run and an export read in the same order
// where an ordered column holds NULL (NULL sorts as the smallest value, as
// SQLite has it): the same payroll gives the same trace, line by line, and
// the same tables the same files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e.h"

namespace tavlo::testing {
namespace {

bool HasServer() {
  const char* url = std::getenv("TAVLO_PG_URL");
  return url != nullptr && *url != '\0';
}

std::vector<std::string> RowsOf(const TestDatabase& db, const std::string& sql) {
  std::unique_ptr<Engine> e = db.Open();
  return e == nullptr ? std::vector<std::string>{} : QueryRows(*e, sql);
}

// Union members of the demo company with earlier spells that have no
// retirement date beside spells that have one: E000012 and E000033 are short
// of days and walk their spells, E000034 had only an open spell.
const char kOpenSpells[] =
    "INSERT INTO EMR (EMPLEADO, F_ANTIGUEDAD, F_RETIRO) VALUES"
    " ('E000012', '2018-01-02', NULL), ('E000033', '2016-03-01', NULL),"
    " ('E000033', '2017-05-02', NULL), ('E000034', '2026-08-03', '2026-10-30');"
    "UPDATE CVR SET VALOR = '1' WHERE CONCEPTO = 'PRIM' AND VARIABLE = 'DEBUG' AND EMPLEADO = '';";

std::vector<std::string> TraceOfARun(const TestDatabase& db) {
  MakeDemo(db.db(), 40, 7);
  if (std::unique_ptr<Engine> e = db.Open()) Exec(*e, kOpenSpells);
  CommandResult r =
      RunTavlo({"run", "--db", db.db(), "--concept", "PRIM", "--period", "24", "--class", "01",
                "--destination", "Archivo", "--output", db.File("prima")});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return RowsOf(db, "SELECT LINEA FROM RRU ORDER BY ID");
}

TEST(NullOrderTest, APayrollWithOpenSpellsTracesTheSameLinesOnBothEngines) {
  if (!HasServer()) GTEST_SKIP() << "TAVLO_PG_URL is not set";
  TestDatabase lite("sqlite"), pg("postgresql");
  std::vector<std::string> on_lite = TraceOfARun(lite);
  std::vector<std::string> on_pg = TraceOfARun(pg);
  ASSERT_GT(on_lite.size(), 500u);
  ASSERT_EQ(on_pg.size(), on_lite.size());
  for (size_t i = 0; i < on_lite.size(); ++i) {
    ASSERT_EQ(on_pg[i], on_lite[i]) << "trace line " << i + 1;
  }
  // The walk of E000033 reads its two open spells first, then the dated ones.
  size_t at = 0;
  while (at < on_lite.size() && on_lite[at].rfind(" EMPLEADO E000033", 0) != 0) ++at;
  std::vector<std::string> read;  // the retirement dates of the walk, as read
  for (++at; at < on_lite.size() && on_lite[at].rfind(" EMPLEADO ", 0) != 0; ++at) {
    if (on_lite[at].rfind("EMR:F_RETIRO ", 0) == 0) {
      read.push_back(on_lite[at].substr(13, on_lite[at].find('w') - 13));
    }
  }
  ASSERT_EQ(read.size(), 4u);
  EXPECT_EQ(read[0], "0");
  EXPECT_EQ(read[1], "0");
  EXPECT_NE(read[2], "0");
}

// An export lists each table's rows in the order of its columns: an amount
// without a date before the dated ones of its employee and concept.
TEST(NullOrderTest, AnExportWritesTheSameFilesOnBothEngines) {
  if (!HasServer()) GTEST_SKIP() << "TAVLO_PG_URL is not set";
  TestDatabase lite("sqlite"), pg("postgresql");
  std::vector<std::pair<std::string, std::string>> files[2];
  int n = 0;
  for (const TestDatabase* db : {&lite, &pg}) {
    MakeDemo(db->db(), 40, 7);
    if (std::unique_ptr<Engine> e = db->Open()) {
      Exec(*e, kOpenSpells);
      Exec(*e,
           "INSERT INTO ACU (EMPLEADO, CONCEPTO, FECHA, VALOR, HORAS) VALUES"
           " ('E000012', 'ZZZZ', '2026-01-31', 1, 0), ('E000012', 'ZZZZ', NULL, 2, 0)");
    }
    std::string out = db->File("out");
    CommandResult r = RunTavlo({"export", "--db", db->db(), out});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    for (const auto& e : std::filesystem::directory_iterator(out)) {
      files[n].emplace_back(e.path().filename().string(), ReadFile(e.path().string()));
    }
    std::sort(files[n].begin(), files[n].end());
    ++n;
  }
  ASSERT_FALSE(files[0].empty());
  EXPECT_EQ(files[1], files[0]);
}

}  // namespace
}  // namespace tavlo::testing
