// `tavlo run` side by side on one PostgreSQL server: runs of different keys
// go at once, each with the novelties it gives alone, while a run of the same
// key waits for the one in flight and is then refused by the rerun guard;
// traced runs follow one another so that each one's lines stay together.
//
// A run in flight is held at its commit by a proxy (PgProxy::kHoldCommit):
// its transaction and locks stay open until the test lets the commit go, and
// the test waits on the server's lock table, never on time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <future>
#include <map>

#include "tests/pg_proxied.h"

namespace tavlo::testing {
namespace {

struct RunOf {
  const char* period;  // 24: QUIN, 12: MENS
  const char* clase;
  std::string Name() const { return std::string(period) + "/" + clase; }
};

const RunOf kRuns[] = {{"24", "01"}, {"24", "02"}, {"12", "01"}, {"12", "02"}};

class PgSideBySideTest : public ProxiedPgTest {
 protected:
  void SetUp() override { SetUpDemo(300, 4); }

  CommandResult Run(const std::string& db, const RunOf& run,
                    const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {
        "run",
        "--db",
        db,
        "--concept",
        "PRIM",
        "--period",
        run.period,
        "--class",
        run.clase,
        "--destination",
        "Archivo",
        "--output",
        db_->File("prima-" + std::string(run.period) + "-" + run.clase)};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunTavlo(args);
  }

  // Sessions of the test database that wait for a lock.
  int Waiting() {
    return std::stoi(QueryText(
        *admin_,
        "SELECT COUNT(DISTINCT l.pid) FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid"
        " WHERE NOT l.granted AND a.datname = current_database()"));
  }

  std::vector<std::string> Novelties(const RunOf& run) {
    return QueryRows(*admin_,
                     "SELECT n.SECUENCIA, n.EMPLEADO, n.VALOR, n.HORAS, n.COD_PRD FROM NVN n"
                     " JOIN CPR c ON c.CODIGO = '" +
                         std::string(run.period) +
                         "' AND n.TIPO_NOM = c.TIPO_NOM AND n.PRD = c.PRD"
                         " WHERE n.CLASE_NOM = '" +
                         run.clase + "' ORDER BY n.SECUENCIA");
  }

  // The NVN rows of each run made alone, one after another; NVN and RRU are
  // emptied again afterwards.
  std::map<std::string, std::vector<std::string>> Alone() {
    std::map<std::string, std::vector<std::string>> alone;
    for (const RunOf& run : kRuns) {
      CommandResult r = Run(db_->db(), run);
      EXPECT_EQ(r.exit_code, 0) << r.err;
      alone[run.Name()] = Novelties(run);
      EXPECT_FALSE(alone[run.Name()].empty()) << run.Name();
    }
    Exec(*admin_, "DELETE FROM NVN; DELETE FROM RRU;");
    return alone;
  }

  // Waits until `sessions` sessions wait for a lock on the test database.
  void AwaitWaiting(int sessions) {
    const std::string sql =
        "SELECT COUNT(DISTINCT l.pid) FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid"
        " WHERE NOT l.granted AND a.datname = current_database()";
    while (QueryText(*admin_, sql) != std::to_string(sessions)) usleep(10000);
  }

  void SetTrace(bool on) {
    Exec(*admin_, std::string("UPDATE CVR SET VALOR = '") + (on ? "1" : "0") +
                      "' WHERE CONCEPTO = 'PRIM' AND VARIABLE = 'DEBUG'");
  }

  std::vector<std::string> Trace() {
    return QueryRows(*admin_, "SELECT RTRIM(LINEA) FROM RRU ORDER BY ID");
  }
};

TEST_F(PgSideBySideTest, RunsOfOtherKeysGoWhileOneIsInFlight) {
  std::map<std::string, std::vector<std::string>> alone = Alone();

  // The first run holds its lock until its commit is let go; the other three
  // start at once meanwhile, and all end before it commits.
  PgProxy proxy(socket_, port_, PgProxy::Fault::kHoldCommit);
  auto held = std::async(std::launch::async, [&] { return Run(Through(proxy), kRuns[0]); });
  proxy.AwaitHeld();
  std::vector<std::future<CommandResult>> others;
  for (int i = 1; i < 4; ++i) {
    others.push_back(std::async(std::launch::async, [&, i] { return Run(db_->db(), kRuns[i]); }));
  }
  for (int i = 1; i < 4; ++i) {
    SCOPED_TRACE(kRuns[i].Name());
    CommandResult r = others[i - 1].get();
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(Novelties(kRuns[i]), alone[kRuns[i].Name()]);
  }
  EXPECT_TRUE(Novelties(kRuns[0]).empty());
  proxy.Release();
  CommandResult first = held.get();
  EXPECT_EQ(first.exit_code, 0) << first.err;
  EXPECT_EQ(Novelties(kRuns[0]), alone[kRuns[0].Name()]);
}

TEST_F(PgSideBySideTest, TheSameRunWaitsForTheOneInFlightThenIsRefused) {
  std::map<std::string, std::vector<std::string>> alone = Alone();
  const RunOf& run = kRuns[0];

  PgProxy proxy(socket_, port_, PgProxy::Fault::kHoldCommit);
  auto held = std::async(std::launch::async, [&] { return Run(Through(proxy), run); });
  proxy.AwaitHeld();
  auto second = std::async(std::launch::async, [&] { return Run(db_->db(), run); });
  AwaitWaiting(1);
  proxy.Release();

  CommandResult first = held.get();
  EXPECT_EQ(first.exit_code, 0) << first.err;
  CommandResult again = second.get();
  EXPECT_EQ(again.exit_code, 3);
  EXPECT_EQ(again.err,
            "tavlo: the run is recorded already: " + std::to_string(alone[run.Name()].size()) +
                " novelties in NVN; use --replace to replace them\n");
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(Novelties(run), alone[run.Name()]);
}

// RRU lines carry no run key: two traced runs at once would interleave their
// lines. The second waits for the first, and each run's lines stay together.
TEST_F(PgSideBySideTest, TracedRunsFollowOneAnother) {
  SetTrace(true);
  std::vector<std::string> lines[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(Run(db_->db(), kRuns[i]).exit_code, 0);
    lines[i] = Trace();
    ASSERT_FALSE(lines[i].empty());
    Exec(*admin_, "DELETE FROM NVN; DELETE FROM RRU;");
  }

  PgProxy proxy(socket_, port_, PgProxy::Fault::kHoldCommit);
  auto held = std::async(std::launch::async, [&] { return Run(Through(proxy), kRuns[0]); });
  proxy.AwaitHeld();
  auto second = std::async(std::launch::async, [&] { return Run(db_->db(), kRuns[1]); });
  AwaitWaiting(1);
  proxy.Release();
  EXPECT_EQ(held.get().exit_code, 0);
  EXPECT_EQ(second.get().exit_code, 0);

  std::vector<std::string> both = lines[0];
  both.insert(both.end(), lines[1].begin(), lines[1].end());
  EXPECT_EQ(Trace(), both);
}

}  // namespace
}  // namespace tavlo::testing

namespace tavlo::testing {
namespace {

// --trace and --trace-employee make a run traced whatever CVR says: such a
// run of another key waits for the traced run in flight, then clears its
// lines as it clears any earlier trace, so RRU holds the later run's lines
// alone, never the two mixed.
TEST_F(PgSideBySideTest, RunsTracedByTheirOptionsFollowOneAnother) {
  SetTrace(false);
  auto active = [&](const char* clase) {
    return QueryRows(*admin_, std::string("SELECT EMPLEADO FROM EMP WHERE CLASE_NOM = '") + clase +
                                  "' AND TIPO_NOM = 'QUIN' AND ESTADO = ' ' ORDER BY EMPLEADO")[0];
  };
  struct Case {
    const char* name;
    std::vector<std::string> first, later;  // the options of each run
  } cases[] = {
      {"--trace", {"--trace"}, {"--trace"}},
      {"--trace-employee", {"--trace-employee", active("01")}, {"--trace-employee", active("02")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exec(*admin_, "DELETE FROM NVN; DELETE FROM RRU;");
    ASSERT_EQ(Run(db_->db(), kRuns[1], c.later).exit_code, 0);
    const std::vector<std::string> alone = Trace();
    ASSERT_FALSE(alone.empty());
    Exec(*admin_, "DELETE FROM NVN; DELETE FROM RRU;");

    PgProxy proxy(socket_, port_, PgProxy::Fault::kHoldCommit);
    auto held =
        std::async(std::launch::async, [&] { return Run(Through(proxy), kRuns[0], c.first); });
    proxy.AwaitHeld();
    auto later = std::async(std::launch::async, [&] { return Run(db_->db(), kRuns[1], c.later); });
    // It waits for the trace lock; a run that took none ends meanwhile.
    while (later.wait_for(std::chrono::seconds(0)) != std::future_status::ready && Waiting() != 1) {
      usleep(10000);
    }
    proxy.Release();
    EXPECT_EQ(held.get().exit_code, 0);
    EXPECT_EQ(later.get().exit_code, 0);
    EXPECT_EQ(Trace(), alone);
  }
}

// A run reads the payroll as it stood when its transaction began: a salary
// committed by another session while the run waits for a row of NVN (held
// by that session) does not reach its novelties. A row of NVN that the
// other session changed meanwhile stops the run, which names the conflict
// and writes nothing; the same command run again replaces the run.
TEST_F(PgSideBySideTest, ARunReadsOneStateOfThePayroll) {
  const RunOf& run = kRuns[0];
  ASSERT_EQ(Run(db_->db(), run).exit_code, 0);
  const std::vector<std::string> recorded = Novelties(run);
  const std::string key =
      " FROM NVN WHERE CONCEPTO = 'PRIM' AND TIPO_NOM = 'QUIN' AND CLASE_NOM = '01'";
  struct Case {
    const char* name;
    std::string hold;  // the other session's hold on the run's novelties
    int exit_code;
    std::string err;
  } cases[] = {
      {"rows locked", "SELECT SECUENCIA" + key + " FOR UPDATE", 0, ""},
      {"rows changed", "UPDATE NVN SET HORAS = HORAS" + key.substr(key.find(" WHERE")), 1,
       "tavlo: another session changed the rows this run replaces while it ran (could not "
       "serialize access due to concurrent update); nothing was written, run the command "
       "again\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Engine> other = db_->Open();
    ASSERT_TRUE(other->Begin().ok());
    ASSERT_TRUE(other->Exec(c.hold).ok());
    auto replacing =
        std::async(std::launch::async, [&] { return Run(db_->db(), run, {"--replace"}); });
    AwaitWaiting(1);  // its DELETE waits for the rows
    Exec(*admin_, "UPDATE HSL SET SALARIO = SALARIO * 2");
    ASSERT_TRUE(other->Commit().ok());
    CommandResult r = replacing.get();
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    if (c.exit_code != 0) {
      EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(Novelties(run), recorded);
    Exec(*admin_, "UPDATE HSL SET SALARIO = SALARIO / 2");
  }
  ASSERT_EQ(Run(db_->db(), run, {"--replace"}).exit_code, 0);
  EXPECT_EQ(Novelties(run), recorded);
}

}  // namespace
}  // namespace tavlo::testing
