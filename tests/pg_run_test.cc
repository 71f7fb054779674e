// `tavlo init` and `tavlo run` on PostgreSQL: the same company and the same
// bonuses as on SQLite. Needs the server of scripts/test.sh (TAVLO_PG_URL).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <map>

#include "tests/e2e.h"

namespace tavlo::testing {
namespace {

// A database of its own on the test server, dropped at the end.
class PgRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* url = std::getenv("TAVLO_PG_URL");
    if (url == nullptr || *url == '\0') GTEST_SKIP() << "TAVLO_PG_URL is not set";
    std::string base = url;
    size_t start = base.find(":///") != std::string::npos ? base.find(":///") + 4
                                                          : base.find('/', base.find("//") + 2) + 1;
    size_t end = base.find('?', start);
    name_ = "tavlo_e2e_" + std::to_string(getpid());
    url_ = base.substr(0, start) + name_ + (end == std::string::npos ? "" : base.substr(end));
    Status st;
    admin_ = OpenPostgres(base, &st);
    ASSERT_NE(admin_, nullptr) << st.message;
    admin_->Exec("DROP DATABASE IF EXISTS " + name_);
    ASSERT_TRUE(admin_->Exec("CREATE DATABASE " + name_).ok);
  }
  void TearDown() override {
    if (admin_ != nullptr) admin_->Exec("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
  }

  std::vector<std::string> RunArgs(const std::string& db) {
    return {"run", "--db",    db,   "--concept", "PRIM",        "--period",
            "24",  "--class", "01", "--output",  dir_.File("p")};
  }

  // EMPLEADO -> value and hours of its novelty, rounded to the cent.
  std::map<std::string, std::string> Novelties(Engine& db) {
    std::map<std::string, std::string> out;
    for (const std::string& row : QueryRows(db, "SELECT EMPLEADO, VALOR, HORAS FROM NVN")) {
      size_t a = row.find('|'), b = row.find('|', a + 1);
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.2f|%.2f", std::stod(row.substr(a + 1, b - a - 1)),
                    std::stod(row.substr(b + 1)));
      out[row.substr(0, a)] = buf;
    }
    return out;
  }

  TempDir dir_;
  std::string name_, url_;
  std::unique_ptr<Engine> admin_;
};

TEST_F(PgRunTest, SameCompanyAndSameBonusesAsOnSqlite) {
  CommandResult init = RunTavlo({"init", "--db", url_, "--demo", "120", "--seed", "7"});
  ASSERT_EQ(init.exit_code, 0) << init.err;
  MakeDemo(dir_.File("d.db"), 120, 7);

  CommandResult pg = RunTavlo(RunArgs(url_));
  ASSERT_EQ(pg.exit_code, 0) << pg.err;
  ASSERT_EQ(RunTavlo(RunArgs(dir_.File("d.db"))).exit_code, 0);

  Status st;
  auto pg_db = OpenPostgres(url_, &st);
  ASSERT_NE(pg_db, nullptr) << st.message;
  std::map<std::string, std::string> on_pg = Novelties(*pg_db);
  EXPECT_GT(on_pg.size(), 40u);
  EXPECT_EQ(on_pg, Novelties(*OpenFile(dir_.File("d.db"))));

  CommandResult again = RunTavlo(RunArgs(url_));
  EXPECT_EQ(again.exit_code, 3);
  EXPECT_EQ(again.err, "tavlo: the run is recorded already: " + std::to_string(on_pg.size()) +
                           " novelties in NVN; use --replace to replace them\n");
  CommandResult reinit = RunTavlo({"init", "--db", url_});
  EXPECT_EQ(reinit.exit_code, 2);
  EXPECT_EQ(reinit.err,
            "tavlo: " + url_ + " has tables already; init needs a new or empty database\n");
}

}  // namespace
}  // namespace tavlo::testing
