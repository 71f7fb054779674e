// A run whose novelties and trace lines are refused in a batch (a bulk
// insert on SQLite, a COPY on PostgreSQL): the run stops naming the refused
// row, and writes nothing.
#include <gtest/gtest.h>

#include "tests/e2e.h"

namespace tavlo::testing {
namespace {

class RefusedBatchTest : public EngineTest {
 protected:
  // More than two batches of novelties (a thousand each).
  void SetUp() override { MakeDemo(db_.db(), 3000, 7); }

  CommandResult Run() {
    return RunTavlo({"run", "--db", db_.db(), "--concept", "PRIM", "--period", "24", "--class",
                     "01", "--output", db_.File("prima")});
  }

  // Refuses the rows of `table` whose `column` is `value`.
  void Refuse(const std::string& table, const std::string& column, const std::string& value) {
    if (IsPostgres()) {
      Change(
          "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
          "IF NEW." +
          column + " = '" + value +
          "' THEN RAISE EXCEPTION 'refused here'; "
          "END IF; RETURN NEW; END $$;"
          "CREATE TRIGGER refuse BEFORE INSERT ON " +
          table + " FOR EACH ROW EXECUTE FUNCTION refuse()");
    } else {
      Change("CREATE TRIGGER refuse BEFORE INSERT ON " + table + " WHEN NEW." + column + " = '" +
             value + "' BEGIN SELECT RAISE(ABORT, 'refused here'); END");
    }
  }
  void Allow(const std::string& table) {
    Change(IsPostgres() ? "DROP TRIGGER refuse ON " + table + "; DROP FUNCTION refuse()"
                        : "DROP TRIGGER refuse");
  }
};
TAVLO_ON_EVERY_ENGINE(RefusedBatchTest);

TEST_P(RefusedBatchTest, ARefusedNoveltyOfABatchStopsTheRunNamingIt) {
  ASSERT_EQ(Run().exit_code, 0);
  ASSERT_GT(std::stoi(Count("SELECT COUNT(*) FROM NVN")), 2000);
  // In the second thousand, whose answer the run takes at its next send.
  const std::string refused = Count("SELECT EMPLEADO FROM NVN WHERE SECUENCIA = 1500");
  Change("DELETE FROM NVN; DELETE FROM RRU");
  const std::vector<std::string> before = Dump(db_);
  Refuse("NVN", "EMPLEADO", refused);
  CommandResult r = Run();
  EXPECT_EQ(r.exit_code, 1);
  const std::string stop =
      "ERROR ADD NVN " + refused + " refused here " + (IsPostgres() ? "1" : "1811") + "\n";
  EXPECT_NE(r.err.find(stop), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("tavlo: the run was stopped; nothing was written\n"), std::string::npos);
  Allow("NVN");
  EXPECT_EQ(Dump(db_), before);
}

TEST_P(RefusedBatchTest, ARefusedTraceLineOfABatchStopsTheRunNamingIt) {
  Change("UPDATE CVR SET VALOR = '1' WHERE CONCEPTO = 'PRIM' AND VARIABLE = 'DEBUG'");
  ASSERT_EQ(Run().exit_code, 0);
  ASSERT_GT(std::stoi(Count("SELECT COUNT(*) FROM RRU")), 15000);
  // A line of the third batch of five thousand.
  const std::string refused = Count("SELECT LINEA FROM RRU ORDER BY ID LIMIT 1 OFFSET 12345");
  Change("DELETE FROM NVN; DELETE FROM RRU");
  const std::vector<std::string> before = Dump(db_);
  Refuse("RRU", "LINEA", refused);
  CommandResult r = Run();
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("tavlo: the database failed (refused here) on: INSERT INTO RRU (LINEA) "
                       "VALUES (?)\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("tavlo: the run was stopped; nothing was written\n"), std::string::npos);
  Allow("RRU");
  EXPECT_EQ(Dump(db_), before);
}

}  // namespace
}  // namespace tavlo::testing
