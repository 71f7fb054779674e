#include "tavlo/text_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/testing/testing.h"

namespace tavlo {
namespace {

TEST(TextFile, AppendsLinesWithoutTrailingBlanks) {
  testing::TempDir dir;
  TextFile f;
  f.NAME.Set(dir.File("a.txt"));
  ASSERT_TRUE(f.Create());
  ASSERT_TRUE(f.Open(FileAccess::kReadWriteDenyWrite));
  f.STRING.Set("uno, dos   ");
  ASSERT_TRUE(f.Append());
  f.STRING.Clear();
  ASSERT_TRUE(f.Append());
  f.STRING.Set(std::string(300, 'x'));  // the record holds 255
  ASSERT_TRUE(f.Append());
  EXPECT_EQ(f.Size(), 9 + 1 + 256);
  f.Close();
  EXPECT_EQ(testing::ReadFile(dir.File("a.txt")), "uno, dos\n\n" + std::string(255, 'x') + "\n");
  EXPECT_EQ(f.Size(), -1);
}

TEST(TextFile, SharingAndErrors) {
  testing::TempDir dir;
  TextFile writer, reader;
  writer.NAME.Set(dir.File("b.txt"));
  reader.NAME.Set(dir.File("b.txt"));
  EXPECT_FALSE(reader.Open(FileAccess::kReadOnlyDenyAll));
  EXPECT_NE(reader.error().find(dir.File("b.txt") + ": cannot open"), std::string::npos);
  ASSERT_TRUE(writer.Create());
  ASSERT_TRUE(writer.Open(FileAccess::kReadWriteDenyWrite));
  EXPECT_FALSE(reader.Open(FileAccess::kReadOnlyDenyAll));  // in use
  writer.Close();
  ASSERT_TRUE(reader.Open(FileAccess::kReadOnlyDenyAll));
  EXPECT_FALSE(reader.Append());  // read only
  EXPECT_EQ(reader.Size(), 0);
  reader.Close();
  EXPECT_TRUE(reader.Remove());
  EXPECT_FALSE(reader.Remove());

  writer.NAME.Set(dir.File("no/such/c.txt"));
  EXPECT_FALSE(writer.Create());
  EXPECT_NE(writer.error().find("cannot create"), std::string::npos);

  std::ofstream(dir.File("d")) << "bytes";
  EXPECT_TRUE(CopyFileTo(dir.File("d"), dir.File("e")).ok());
  EXPECT_EQ(testing::ReadFile(dir.File("e")), "bytes");
  Status copied = CopyFileTo(dir.File("d"), dir.File("no/e"));
  EXPECT_TRUE(copied.IsIOError());
  EXPECT_EQ(copied.message(), "No such file or directory");
}

}  // namespace
}  // namespace tavlo
