// The command's measuring aids: the statements a run begins on SQLite, added
// as a line to the file TAVLO_STATEMENT_COUNT names, and its round trips to
// PostgreSQL, told on the standard error when TAVLO_PG_ROUND_TRIPS is set;
// nothing of either otherwise.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "tests/e2e.h"

namespace tavlo::testing {
namespace {

std::vector<std::string> DemoRun(const std::string& db, const std::string& output) {
  return {"run", "--db",          db,        "--concept", "PRIM", "--period", "24", "--class",
          "01",  "--destination", "Archivo", "--output",  output};
}

const std::regex kRoundTrips("PostgreSQL round trips: ([0-9]+)\n");

TEST(EngineCountersTest, TheCommandCountsOnlyWhenItsEnvironmentAsks) {
  for (const char* engine : {"sqlite", "postgresql"}) {
    SCOPED_TRACE(engine);
    const bool pg = std::string(engine) == "postgresql";
    const char* url = std::getenv("TAVLO_PG_URL");
    if (pg && (url == nullptr || *url == '\0')) continue;
    TestDatabase db(engine);
    MakeDemo(db.db(), 40, 3);
    TempDir out;
    const std::string count = out.File("count.txt");

    std::vector<std::string> dry = DemoRun(db.db(), out.File("a"));
    dry.push_back("--dry-run");
    CommandResult quiet = RunTavlo(dry);
    ASSERT_EQ(quiet.exit_code, 0) << quiet.err;
    EXPECT_FALSE(std::regex_search(quiet.err, kRoundTrips)) << quiet.err;

    CommandResult counted =
        RunTavloWith({"TAVLO_STATEMENT_COUNT=" + count, "TAVLO_PG_ROUND_TRIPS=1"},
                     DemoRun(db.db(), out.File("b")));
    ASSERT_EQ(counted.exit_code, 0) << counted.err;
    std::smatch trips;
    if (pg) {
      ASSERT_TRUE(std::regex_search(counted.err, trips, kRoundTrips)) << counted.err;
      EXPECT_GT(std::stoll(trips[1]), 5);
      EXPECT_FALSE(FileExists(count)) << "no statement was begun on SQLite";
    } else {
      EXPECT_FALSE(std::regex_search(counted.err, kRoundTrips)) << counted.err;
      // One line for the whole run, what it began in all.
      std::string lines = ReadFile(count);
      ASSERT_TRUE(std::regex_match(lines, std::regex("[1-9][0-9]*\n"))) << lines;
      EXPECT_GT(std::stoll(lines), 40);
    }
  }
}

}  // namespace
}  // namespace tavlo::testing
