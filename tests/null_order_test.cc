// Both engines hand out rows in the same order where an ordered column holds
// NULL (NULL sorts as the smallest value, as SQLite has it): the same
// statements give the same rows, and the same payroll the same trace, line
// by line.
#include <gtest/gtest.h>

#include <cstdlib>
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

TEST(NullOrderTest, TheSameStatementGivesTheSameRowsOnBothEngines) {
  if (!HasServer()) GTEST_SKIP() << "TAVLO_PG_URL is not set";
  TestDatabase lite("sqlite"), pg("postgresql");
  const char kTable[] =
      "CREATE TABLE T (K INTEGER, D TEXT, V REAL);"
      "INSERT INTO T VALUES (1, '2026-07-01', 5), (2, NULL, 7), (3, '2026-09-30', NULL),"
      " (4, NULL, NULL), (5, '2026-07-01', 2);";
  for (const TestDatabase* db : {&lite, &pg}) {
    std::unique_ptr<Engine> e = db->Open();
    ASSERT_NE(e, nullptr);
    Exec(*e, kTable);
  }
  const char* statements[] = {
      "SELECT K FROM T ORDER BY D, K",
      "SELECT K FROM T ORDER BY D DESC, K",
      "SELECT K FROM T ORDER BY D ASC, V DESC, K",
      "SELECT K FROM T WHERE K > ? ORDER BY V, K",
      "SELECT K, row_number() OVER (ORDER BY V DESC, K) FROM T ORDER BY K",
      "SELECT K FROM T ORDER BY (SELECT U.D FROM T U WHERE U.K = T.K ORDER BY U.D LIMIT 1), K",
      "SELECT K FROM T ORDER BY D, K LIMIT 2",
  };
  std::vector<Value> one = {Value::Integer(0)};
  for (const char* sql : statements) {
    std::vector<std::string> rows[2];
    int n = 0;
    for (const TestDatabase* db : {&lite, &pg}) {
      std::unique_ptr<Engine> e = db->Open();
      ASSERT_NE(e, nullptr);
      std::unique_ptr<ResultSet> result;
      std::vector<Value> params;
      if (std::string(sql).find('?') != std::string::npos) params = one;
      Status st = e->Query(sql, params, &result);
      ASSERT_TRUE(st.ok()) << db->engine() << ": " << st.message() << "\n" << sql;
      while (result->Next()) {
        std::string row;
        for (int i = 0; i < result->ColumnCount(); ++i) row += result->Text(i) + "|";
        rows[n].push_back(row);
      }
      ++n;
    }
    EXPECT_EQ(rows[1], rows[0]) << sql;
  }
  // SQLite's order, written out: NULL first going up, last going down.
  EXPECT_EQ(RowsOf(pg, "SELECT K FROM T ORDER BY D, K"),
            (std::vector<std::string>{"2", "4", "1", "5", "3"}));
  EXPECT_EQ(RowsOf(pg, "SELECT K FROM T ORDER BY D DESC, K"),
            (std::vector<std::string>{"3", "1", "5", "2", "4"}));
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

}  // namespace
}  // namespace tavlo::testing
