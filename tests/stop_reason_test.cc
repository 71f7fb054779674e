// A run stopped by a failing database names the engine's reason as well as
// the statement: here a damaged page of the salary history.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/e2e.h"

namespace tavlo::testing {
namespace {

TEST(StopReasonTest, ADamagedPageStopsTheRunNamingTheReasonAndTheStatement) {
  TempDir dir;
  const std::string db = dir.File("pay.db");
  MakeDemo(db, 20, 3);
  int page = 0, root = 0;
  {
    std::unique_ptr<Engine> e = OpenFile(db);
    ASSERT_NE(e, nullptr);
    page = std::stoi(QueryText(*e, "PRAGMA page_size"));
    // The run reads the history from its covering index.
    root = std::stoi(QueryText(
        *e, "SELECT rootpage FROM sqlite_master WHERE name = 'HSL_EMPLEADO_F_AUMENTO_SALARIO'"));
  }
  {
    std::fstream f(db, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(root - 1) * page);
    f.write(std::string(16, '\xff').data(), 16);
  }
  CommandResult r = RunTavlo({"run", "--db", db, "--concept", "PRIM", "--period", "24", "--class",
                              "01", "--destination", "Archivo", "--output", dir.File("p")});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  std::vector<std::string> lines = SplitLines(r.err);
  ASSERT_GE(lines.size(), 2u) << r.err;
  EXPECT_EQ(lines.back(), "tavlo: the run was stopped; nothing was written");
  const std::string reason = "tavlo: the database failed (database disk image is malformed) on: ";
  const std::string& named = lines[lines.size() - 2];
  EXPECT_EQ(named.substr(0, reason.size()), reason) << r.err;
  EXPECT_NE(named.find(" FROM HSL "), std::string::npos) << named;
}

}  // namespace
}  // namespace tavlo::testing
