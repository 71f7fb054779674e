// The run's failure note: every failure below the procedure's stop, of a
// statement, of the rows it gives or of a value unfit for its field, lands in
// Host::run.fault, and the first one stays there with its kind and number.
#include "tavlo/host.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/testing/faulty_engine.h"
#include "tests/testing/testing.h"

namespace tavlo {
namespace {

// Its first row comes, its second fails.
constexpr char kSelect[] =
    "SELECT abs(x) FROM (SELECT 1 AS x UNION ALL SELECT -9223372036854775807 - 1)";

// A statement that the database refuses.
void FailStatement(Host& h) { EXPECT_FALSE(h.engine()->Exec("DELETE FROM NOPE").ok()); }
// A statement whose rows fail.
void FailRows(Host& h) {
  std::unique_ptr<ResultSet> rows;
  ASSERT_TRUE(h.engine()->Query(kSelect, {}, &rows).ok());
  ASSERT_TRUE(rows->Next());
  Found row = rows->Next();
  EXPECT_FALSE(row);
  EXPECT_FALSE(row.status.ok());
}
// A row with a salary that is no number.
void LoadUnfit(Host& h) {
  ASSERT_TRUE(
      h.hsl.Send("SELECT 'E1' AS EMPLEADO, '2026-01-01' AS F_AUMENTO, 'x12' AS SALARIO").ok());
  EXPECT_TRUE(h.hsl.Next());
}

TEST(RunFaultTest, TheFirstFailureOfAnyFormStaysWithItsKind) {
  auto db = testing::NewDatabase(":memory:");
  const std::string unfit =
      "HSL.SALARIO of EMPLEADO 'E1', F_AUMENTO '2026-01-01' is 'x12', not a number";
  struct Case {
    const char* name;
    std::function<void(Host&)> first;
    Status::Code kind;
    std::string statement;
    std::string text;
  } cases[] = {
      {"statement", FailStatement, Status::Code::kBusy, "DELETE FROM NOPE",
       "DELETE FROM NOPE injected fault"},
      {"rows", FailRows, Status::Code::kOther, kSelect, std::string(kSelect) + " integer overflow"},
      {"unfit value", LoadUnfit, Status::Code::kData, "", unfit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host h;
    // The first statement is busy; later ones fail on their own.
    FaultyEngine busy(db.get(), 1, false, Status::Code::kBusy);
    busy.FailOnly(FaultyEngine::Op::kExec);
    h.Attach(&busy);
    EXPECT_TRUE(h.run.fault.ok());
    c.first(h);
    // Whatever fails after it leaves it as it is.
    for (auto then : {FailStatement, FailRows, LoadUnfit}) then(h);
    const FirstFailure& f = h.run.fault;
    EXPECT_EQ(f.status.code(), c.kind);
    EXPECT_EQ(f.statement, c.statement);
    EXPECT_EQ(f.Text(), c.text);
    h.run.fault.Clear();
    LoadUnfit(h);
    EXPECT_EQ(h.run.fault.Text(), unfit);
    h.Attach(nullptr);
  }
}

}  // namespace
}  // namespace tavlo
