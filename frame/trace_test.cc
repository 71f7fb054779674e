/*
 * Checks how trace pieces are joined into text, and, against a real table in a temporary database,
 * when a line is written, where it is cut and what a refused append does. The database tests share
 * one host, so each attaches its own engine and detaches it afterwards.
 */
#include "frame/trace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "tavlo/calendar.h"
#include "tavlo/host.h"
#include "tests/testing/testing.h"

namespace tavlo {
namespace {

class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = testing::NewDatabase(dir_.File("t.db"));
    ASSERT_TRUE(db_);
    ThisHost().Attach(db_.get());
    // A stop left by an earlier test would otherwise still show in run.stopped, which a later test
    // expects to be false.
    ThisHost().run = RunState();
    f_ = std::make_unique<Frame>(ThisHost());
  }
  void TearDown() override {
    // The frame was built on the host, so it goes before the engine is detached.
    f_.reset();
    ThisHost().Attach(nullptr);
  }
  std::vector<std::string> Lines() {
    return testing::QueryRows(*db_, "SELECT LINEA FROM RRU ORDER BY ID");
  }

  // Members are destroyed in reverse order, so the engine goes before the folder that holds its
  // file.
  testing::TempDir dir_;
  std::unique_ptr<Engine> db_;
  std::unique_ptr<Frame> f_;
};

TEST(TraceTextTest, JoinsPiecesInTheirTraceForms) {
  // The Fixed<4> field brings its padding into the line, "BA" and two blanks; the Text<21> field
  // brings just its two characters.
  Fixed<4> grouping("BA");
  Text<21> code("E1");
  Real day = DayNumber(2024, 2, 29);
  EXPECT_EQ(TraceText("G ", grouping, "|", code, "|"), "G BA  |E1|");
  EXPECT_EQ(TraceText(Real{180}, " ", Real{-0.25}, " ", Real{1.0 / 3}, " ", Real{2e6}),
            "180 -0.25 0.3333333333333333 2000000");
  EXPECT_EQ(TraceText(Long{738945}, " ", Long{-4}), "738945 -4");
  // A day held with a fraction is cut to its day; the zero date is blank.
  EXPECT_EQ(TraceText("D ", TraceDate{day + 0.75}, "|", TraceDate{0}, "|"),
            "D 29.02.2024|          |");
}

TEST_F(TraceTest, WritesOnlyWhileTheSwitchIsOn) {
  Trace(*f_, "off");
  f_->trace = 1;
  Trace(*f_, "on ", Long{1});
  TraceTested(*f_, "tested");
  f_->trace = 0;
  TraceTested(*f_, "off again");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"on 1", "tested"}));
}

TEST_F(TraceTest, LongLinesAreCutAt1500Characters) {
  f_->trace = 1;
  // The 17 characters of the prefix and 1,600 of filler make 1,617, so 117 are cut.
  std::string statement(1600, 'x');
  Trace(*f_, "FILTRADO DEL EMP ", statement);
  auto lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].size(), 1500u);
  EXPECT_EQ(lines[0], ("FILTRADO DEL EMP " + statement).substr(0, 1500));
}

TEST_F(TraceTest, OnlyTheTestedAppendStopsTheRun) {
  f_->trace = 1;
  testing::Exec(*db_, "DROP TABLE RRU;");
  Trace(*f_, "lost");  // an untested append that fails is lost silently
  EXPECT_FALSE(ThisHost().run.stopped);
  try {
    TraceTested(*f_, "FILTRADO DEL EMP x");
    FAIL() << "the run went on";
  } catch (const RunStopped& stop) {
    // Repeating the append yields the engine's own text and number, so the test need not spell
    // them out.
    Status again = ThisHost().rru.Append();  // the same refusal
    EXPECT_NE(again.message(), "");
    EXPECT_EQ(stop.message,
              "ERROR ADD RRU " + again.message() + " " + std::to_string(again.number()));
  }
}

}  // namespace
}  // namespace tavlo
