#include "app/variables_check.h"

#include <gtest/gtest.h>

namespace tavlo::app {
namespace {

// A variable's value is of its kind exactly when the procedure reads it as
// one: a date that the calendar has, a decimal number.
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
      {"46000", VariableKind::kDate, false},
      {"180", VariableKind::kWholeNumber, true},
      {" -15 ", VariableKind::kWholeNumber, true},
      {"15.5", VariableKind::kWholeNumber, true},
      {"abc", VariableKind::kWholeNumber, false},
      {"12abc", VariableKind::kWholeNumber, false},
      {"", VariableKind::kWholeNumber, false},
      {"1e3", VariableKind::kWholeNumber, false},
      {".", VariableKind::kWholeNumber, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsOfKind(c.value, c.kind), c.fits) << c.value;
}

}  // namespace
}  // namespace tavlo::app
