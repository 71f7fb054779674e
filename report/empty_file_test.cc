/*
 * Runs MakeEmptyFile on an old file, a new name, a missing folder and a folder in the file's
 * place, and compares the whole error text.
 */
#include "report/empty_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/testing/testing.h"

namespace tavlo {
namespace {

TEST(MakeEmptyFile, LeavesTheFileEmptyAndOpenOrNamesTheStepThatFailed) {
  testing::TempDir dir;
  std::ofstream(dir.File("old.syt")) << "old line 1\nold line 2\n";
  // A directory under the requested name makes the create step fail, so its reason is reported.
  std::filesystem::create_directory(dir.File("folder.syt"));
  struct Case {
    std::string name;
    std::string error;  // empty: made
  } cases[] = {
      {dir.File("old.syt"), ""},
      {dir.File("new.syt"), ""},
      {dir.File("missing/p.syt"),
       dir.File("missing/p.syt") + ": cannot create: No such file or directory"},
      {dir.File("folder.syt"), dir.File("folder.syt") + ": cannot create: Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextFile file;
    Status made = MakeEmptyFile(file, c.name);
    EXPECT_EQ(made.ok(), c.error.empty());
    EXPECT_EQ(made.message(), c.error);
    EXPECT_EQ(file.is_open(), made.ok());
    if (!made.ok()) continue;
    EXPECT_EQ(file.Size(), 0);
    // Appending shows that the file was left open for writing; the exact content read back shows
    // that no old line survived.
    file.STRING.Set("E001,");
    ASSERT_TRUE(file.Append().ok());
    file.Close();
    EXPECT_EQ(testing::ReadFile(c.name), "E001,\n");
  }
}

}  // namespace
}  // namespace tavlo
