// The fault loop: a run on a small company whose database fails one
// operation: the 1st, then the 2nd, the 3rd... operation of each kind the run
// uses (statements, rows read, appends and their outcomes, begin, commit),
// and then every operation from the 1st, the 2nd... on, until a run goes
// through untouched. Every run is done as the command does it: begin, run,
// then commit, or roll back when the run was stopped. After each faulty run
// the database must be exactly as it was, the text file of the run before
// untouched (with no temporary file left beside it), and the run must say
// what failed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "procedure/run_testing.h"
#include "tavlo/host.h"
#include "tavlo/routines.h"
#include "tests/testing/dump.h"
#include "tests/testing/faulty_engine.h"
#include "tests/testing/testing.h"

namespace tavlo {
namespace {

using testing::Dump;
using Op = FaultyEngine::Op;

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

  // A run whose operation number `fail_at` fails (with `persistent`, and
  // every one after it), counting those of kind `only` when given.
  Outcome Run(int64_t fail_at, bool persistent, std::optional<Op> only = std::nullopt) {
    std::ofstream(database_.File("prima.syt"), std::ios::trunc) << kEarlier;
    FaultyEngine faulty(db_.get(), fail_at, persistent);
    if (only) faulty.FailOnly(*only);
    Outcome out = RunAsTheCommandDoes(faulty, database_.File("prima"), kRowsPerAppend);
    out.fired = faulty.fired();
    out.operations = faulty.operations();
    for (Op op : FaultyEngine::AllOps()) counts_[Index(op)] = faulty.operations(op);
    fired_op_ = faulty.fired_op();
    return out;
  }

  static size_t Index(Op op) { return static_cast<size_t>(op); }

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

  // The novelties and trace lines go four to an append: some ahead of their
  // outcome, the last few at once.
  static constexpr size_t kRowsPerAppend = 4;
  static constexpr char kEarlier[] = "the text file of the run before\n";
  testing::TestDatabase database_{GetParam()};
  std::unique_ptr<Engine> db_;
  // Of the last run: its operations of each kind, and the kind that failed.
  std::array<int64_t, FaultyEngine::kOps> counts_{};
  Op fired_op_ = Op::kQuery;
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

  const std::array<int64_t, FaultyEngine::kOps> clean_counts = counts_;
  // The kept appends go as in a real run.
  EXPECT_GT(clean_counts[Index(Op::kAppendRows)], 0);

  // A faulty run: nothing of it stays, and it says what failed.
  auto expect_as_before = [&](const Outcome& out, int64_t n) {
    ASSERT_FALSE(out.committed) << "a run with a failed operation was committed";
    EXPECT_TRUE(out.message.find("injected fault") != std::string::npos ||
                (!out.clipboard.empty() && out.message == out.clipboard))
        << out.message;
    ASSERT_EQ(Dump(db), before);
    ASSERT_EQ(testing::ReadFile(database_.File("prima.syt")), kEarlier);
    ASSERT_EQ(Entries(), entries);
    ASSERT_LE(n, clean.operations);
  };
  // Past the last operation: the run goes through as the clean one.
  auto expect_as_clean = [&](const Outcome& out) {
    ASSERT_TRUE(out.committed) << out.message;
    EXPECT_EQ(Dump(db, {"NVN"}), novelties);
    EXPECT_EQ(testing::QueryRows(db, "SELECT LINEA FROM RRU ORDER BY ID"), trace);
    EXPECT_EQ(testing::ReadFile(database_.File("prima.syt")), text_file);
    testing::Exec(db,
                  "DELETE FROM NVN WHERE ANO = '2024'; DELETE FROM RRU WHERE LINEA <> 'an "
                  "earlier line'");
  };

  // The 1st, 2nd, 3rd... operation of each kind fails alone.
  int64_t failed = 0;
  std::string tally;
  for (Op op : FaultyEngine::AllOps()) {
    const int64_t count = clean_counts[Index(op)];
    for (int64_t n = 1; n <= count; ++n) {
      SCOPED_TRACE(std::string(FaultyEngine::OpName(op)) + " " + std::to_string(n));
      Outcome out = Run(n, false, op);
      ASSERT_TRUE(out.fired);
      EXPECT_EQ(fired_op_, op);
      expect_as_before(out, n);
      if (HasFatalFailure()) return;
      ++failed;
    }
    if (count == 0) continue;
    SCOPED_TRACE(std::string(FaultyEngine::OpName(op)) + " past the last");
    Outcome out = Run(count + 1, false, op);
    ASSERT_FALSE(out.fired);
    expect_as_clean(out);
    if (HasFatalFailure()) return;
    tally += " " + std::string(FaultyEngine::OpName(op)) + " " + std::to_string(count);
  }
  EXPECT_EQ(failed, clean.operations);
  RecordProperty("operations_failed", std::to_string(failed) + ":" + tally);
  std::printf("operations failed: %lld:%s\n", static_cast<long long>(failed), tally.c_str());

  // From the 1st, 2nd, 3rd... operation on, every one fails.
  for (int64_t n = 1;; ++n) {
    SCOPED_TRACE("from operation " + std::to_string(n));
    Outcome out = Run(n, true);
    if (!out.fired) {
      EXPECT_EQ(n, clean.operations + 1);
      expect_as_clean(out);
      break;
    }
    expect_as_before(out, n);
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(Dump(db, {"NVN"}), nvn_before);
}

INSTANTIATE_TEST_SUITE_P(Engines, FaultLoopTest, ::testing::ValuesIn(testing::TestEngines()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace tavlo
