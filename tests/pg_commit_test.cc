// `tavlo run` on PostgreSQL when the connection fails at the commit: the
// COMMIT never reaches the server, the server commits but its answer is
// lost, or the server falls silent. Each time the command cannot know
// whether the run is recorded: it says so, exits 5, and the same command run
// again tells (3 when the run was recorded).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/pg_proxied.h"

namespace tavlo::testing {
namespace {

using Fault = PgProxy::Fault;

class PgCommitTest : public ProxiedPgTest {
 protected:
  void SetUp() override { SetUpDemo(20, 3); }
  void TearDown() override { unsetenv("TAVLO_PG_TIMEOUT"); }

  CommandResult Run(const std::string& db) {
    return RunTavlo({"run", "--db", db, "--concept", "PRIM", "--period", "24", "--class", "01",
                     "--destination", "Archivo", "--output", db_->File("prima")});
  }

  // Waits until no other session is left on the test database: the one the
  // proxy broke off has rolled back what it had not committed.
  void AwaitOtherSessionsGone() {
    while (QueryText(*admin_,
                     "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database()"
                     " AND pid <> pg_backend_pid()") != "0") {
      usleep(10000);
    }
  }
};

TEST_F(PgCommitTest, ALostCommitSaysTheRunMayBeRecordedAndTheRerunTells) {
  const std::string lost =
      "server closed the connection unexpectedly This probably means the server terminated "
      "abnormally before or while processing the request.";
  const std::string silent = "the server did not answer within 2 seconds (TAVLO_PG_TIMEOUT)";
  struct Case {
    Fault fault;
    std::string reason;  // why the answer was lost
    bool committed;      // what the rerun finds
  } cases[] = {
      {Fault::kDropCommit, lost, false},
      {Fault::kDropCommitAnswer, lost, true},
      {Fault::kSilentAtCommit, silent, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason + (c.committed ? ", committed" : ", not committed"));
    ASSERT_TRUE(admin_->Exec("DELETE FROM NVN", {}, nullptr).ok());
    ASSERT_TRUE(admin_->Exec("DELETE FROM RRU", {}, nullptr).ok());
    {
      PgProxy proxy(socket_, port_, c.fault);
      setenv("TAVLO_PG_TIMEOUT", "2", 1);
      CommandResult r = Run(Through(proxy));
      unsetenv("TAVLO_PG_TIMEOUT");
      EXPECT_EQ(r.exit_code, 5);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err,
                "tavlo: the answer to the commit was lost: " + c.reason +
                    "; the server may have committed the run; to find out, run the same command "
                    "again: if the run was committed it says \"the run is recorded already\" "
                    "(exit 3), otherwise it runs\n");
      proxy.AwaitDone();
    }
    AwaitOtherSessionsGone();
    std::string recorded = QueryText(*admin_, "SELECT COUNT(*) FROM NVN");
    EXPECT_EQ(recorded != "0", c.committed) << recorded;
    CommandResult again = Run(db_->db());
    if (c.committed) {
      EXPECT_EQ(again.exit_code, 3);
      EXPECT_EQ(again.err, "tavlo: the run is recorded already: " + recorded +
                               " novelties in NVN; use --replace to replace them\n");
    } else {
      EXPECT_EQ(again.exit_code, 0) << again.err;
      EXPECT_NE(QueryText(*admin_, "SELECT COUNT(*) FROM NVN"), "0");
    }
  }
}

// With --replace the rerun replaces the run either way, and the message says
// so.
TEST_F(PgCommitTest, ALostCommitWithReplaceSaysTheRerunReplacesIt) {
  PgProxy proxy(socket_, port_, Fault::kDropCommitAnswer);
  CommandResult r =
      RunTavlo({"run", "--db", Through(proxy), "--concept", "PRIM", "--period", "24", "--class",
                "01", "--replace", "--destination", "Archivo", "--output", db_->File("prima")});
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_NE(r.err.find("; the server may have committed the run; to find out, run the same "
                       "command again: it replaces the run whether or not it was committed\n"),
            std::string::npos)
      << r.err;
}

TEST_F(PgCommitTest, ABadBoundIsRefused) {
  setenv("TAVLO_PG_TIMEOUT", "soon", 1);
  CommandResult r = Run(db_->db());
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err,
            "tavlo: TAVLO_PG_TIMEOUT must be a whole number of seconds from 1 to 86400, "
            "not \"soon\"\n");
}

}  // namespace
}  // namespace tavlo::testing
