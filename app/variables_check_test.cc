#include "app/variables_check.h"

#include <gtest/gtest.h>

namespace tavlo::app {
namespace {

// A variable's value is of its kind exactly when the procedure reads it as
// one: a date that the calendar has or its day number, a decimal number, one
// whose whole part is above 0.
TEST(VariablesCheckTest, AValueIsOfItsKindAsTheProcedureReadsIt) {
  struct Case {
    const char* value;
    VariableKind kind;
    bool fits;
  } cases[] = {
      {"2026-07-01", VariableKind::kDate, true},
      {"2026-07-01  ", VariableKind::kDate, true},
      {"2026-02-29", VariableKind::kDate, false},
      {"notadate", VariableKind::kDate, false},
      {"", VariableKind::kDate, false},
      {"739798", VariableKind::kDate, true},
      {"739798.5 ", VariableKind::kDate, true},
      {"1", VariableKind::kDate, true},
      {"0", VariableKind::kDate, false},
      {"-739798", VariableKind::kDate, false},
      {"3652060", VariableKind::kDate, false},  // after 9999-12-31
      {" 2026-07-01", VariableKind::kDate, false},
      {"01/07/2026", VariableKind::kDate, false},
      {"180", VariableKind::kWholeNumber, true},
      {" -15 ", VariableKind::kWholeNumber, true},
      {"15.5", VariableKind::kWholeNumber, true},
      {"abc", VariableKind::kWholeNumber, false},
      {"12abc", VariableKind::kWholeNumber, false},
      {"", VariableKind::kWholeNumber, false},
      {"1e3", VariableKind::kWholeNumber, false},
      {".", VariableKind::kWholeNumber, false},
      {"15", VariableKind::kPositiveNumber, true},
      {" 1.9 ", VariableKind::kPositiveNumber, true},
      {"0.9", VariableKind::kPositiveNumber, false},
      {"0", VariableKind::kPositiveNumber, false},
      {"-15", VariableKind::kPositiveNumber, false},
      {"", VariableKind::kPositiveNumber, false},
      {"15x", VariableKind::kPositiveNumber, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsOfKind(c.value, c.kind), c.fits) << c.value;
}

}  // namespace
}  // namespace tavlo::app
