/*
 * Checks that LoadProcedure follows TAVLO_LIBRARY, first to a path that cannot be opened and then
 * to a real library.
 */
#include "app/library.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tavlo::app {
namespace {

TEST(LoadProcedureTest, FindsTheEntryOrSaysWhyNot) {
  ProcedureEntry entry = nullptr;
  ASSERT_EQ(setenv("TAVLO_LIBRARY", "/nonexistent/libtavlo.so", 1), 0);
  Status st = LoadProcedure(&entry);
  EXPECT_TRUE(st.IsCannotOpen());
  // Only the start of the message is compared, since a reason from the system may follow the path.
  EXPECT_EQ(st.message().rfind("cannot load the procedure library: /nonexistent/libtavlo.so", 0),
            0u)
      << st.message();
  EXPECT_EQ(entry, nullptr);

  ASSERT_EQ(setenv("TAVLO_LIBRARY", TAVLO_LIBRARY, 1), 0);
  st = LoadProcedure(&entry);
  EXPECT_TRUE(st.ok()) << st.message();
  EXPECT_NE(entry, nullptr);
  unsetenv("TAVLO_LIBRARY");
}

}  // namespace
}  // namespace tavlo::app
