// The fault loop: a run on a small company whose database fails the 1st,
// then the 2nd, the 3rd... operation, once and then from that operation on,
// until a run goes through untouched. Every run is done as the command does
// it: begin, run, then commit, or roll back when the run was stopped. After
// each faulty run the database must be exactly as it was, the text file of
// the run before untouched (with no temporary file left beside it), and the
// run must say what failed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frame/run_testing.h"
#include "tavlo/host.h"
#include "tavlo/routines.h"
#include "tests/testing/dump.h"
#include "tests/testing/faulty_engine.h"
#include "tests/testing/testing.h"

namespace tavlo {
namespace {

using testing::Dump;

class FaultLoopTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (IsSkipped()) return;  // no server for this engine
    db_ = database_.OpenWithSchema();
    ASSERT_NE(db_, nullptr);
    testing::Exec(*db_, kCompany);
  }
  void TearDown() override {
    ThisHost().Attach(nullptr);
    db_.reset();
    ResetRoutineCaches();
  }

  Outcome Run(int64_t fail_at, bool persistent) {
    std::ofstream(database_.File("prima.syt"), std::ios::trunc) << kEarlier;
    FaultyEngine faulty(db_.get(), fail_at, persistent);
    Outcome out = RunAsTheCommandDoes(faulty, database_.File("prima"));
    out.fired = faulty.fired();
    out.operations = faulty.operations();
    return out;
  }

  // The entries of the test's folder beside the database.
  std::vector<std::string> Entries() {
    std::vector<std::string> names;
    const std::string dir = database_.File("");
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  static constexpr char kEarlier[] = "the text file of the run before\n";
  testing::TestDatabase database_{GetParam()};
  std::unique_ptr<Engine> db_;
};

TEST_P(FaultLoopTest, EveryFaultLeavesTheDatabaseAsItWas) {
  Engine& db = *db_;
  const std::vector<std::string> before = Dump(db);

  // The run untouched, for the count of its operations and its result.
  Outcome clean = Run(0, false);
  ASSERT_TRUE(clean.committed) << clean.message;
  ASSERT_FALSE(clean.fired);
  const std::vector<std::string> novelties = Dump(db, {"NVN"});
  const std::vector<std::string> trace =
      testing::QueryRows(db, "SELECT LINEA FROM RRU ORDER BY ID");
  ASSERT_EQ(novelties.size(), 1 + 1 + 4u);
  ASSERT_GT(trace.size(), 40u);
  const std::string text_file = testing::ReadFile(database_.File("prima.syt"));
  ASSERT_FALSE(text_file.empty());
  ASSERT_NE(text_file, kEarlier);
  const std::vector<std::string> entries = Entries();
  testing::Exec(db,
                "DELETE FROM NVN WHERE ANO = '2024'; DELETE FROM RRU WHERE LINEA <> 'an earlier "
                "line'");
  const std::vector<std::string> nvn_before = Dump(db, {"NVN"});

  for (bool persistent : {false, true}) {
    for (int64_t n = 1;; ++n) {
      SCOPED_TRACE((persistent ? "from operation " : "operation ") + std::to_string(n));
      Outcome out = Run(n, persistent);
      if (!out.fired) {
        // Past the last operation: the run goes through as the clean one.
        ASSERT_TRUE(out.committed) << out.message;
        EXPECT_EQ(n, clean.operations + 1);
        EXPECT_EQ(Dump(db, {"NVN"}), novelties);
        EXPECT_EQ(testing::QueryRows(db, "SELECT LINEA FROM RRU ORDER BY ID"), trace);
        EXPECT_EQ(testing::ReadFile(database_.File("prima.syt")), text_file);
        testing::Exec(db,
                      "DELETE FROM NVN WHERE ANO = '2024'; DELETE FROM RRU WHERE LINEA <> 'an "
                      "earlier line'");
        break;
      }
      ASSERT_FALSE(out.committed) << "a run with a failed operation was committed";
      EXPECT_TRUE(out.message.find("injected fault") != std::string::npos ||
                  (!out.clipboard.empty() && out.message == out.clipboard))
          << out.message;
      ASSERT_EQ(Dump(db), before);
      ASSERT_EQ(testing::ReadFile(database_.File("prima.syt")), kEarlier);
      ASSERT_EQ(Entries(), entries);
      ASSERT_LE(n, clean.operations);
    }
  }
  EXPECT_EQ(Dump(db, {"NVN"}), nvn_before);
}

INSTANTIATE_TEST_SUITE_P(Engines, FaultLoopTest, ::testing::ValuesIn(testing::TestEngines()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace tavlo
