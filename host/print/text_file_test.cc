/*
 * Exercises TextFile and CopyFileTo() on real files in a temporary directory, and on /dev/full for
 * writes that must fail. Contents are read back after Close(), because short files stay in the
 * buffer until then. Error messages are compared whole, so their wording is part of what is
 * tested.
 */
#include "host/print/text_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "tests/testing/testing.h"

namespace tavlo {
namespace {

TEST(TextFile, AppendsLinesWithoutTrailingBlanks) {
  testing::TempDir dir;
  TextFile f;
  f.NAME.Set(dir.File("a.txt"));
  ASSERT_TRUE(f.Create().ok());
  ASSERT_TRUE(f.Open(FileAccess::kReadWriteDenyWrite).ok());
  f.STRING.Set("uno, dos   ");
  ASSERT_TRUE(f.Append().ok());
  f.STRING.Clear();
  ASSERT_TRUE(f.Append().ok());
  f.STRING.Set(std::string(300, 'x'));  // the record holds 255
  ASSERT_TRUE(f.Append().ok());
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
  Status missing = reader.Open(FileAccess::kReadOnlyDenyAll);
  EXPECT_FALSE(missing.ok());
  EXPECT_TRUE(missing.IsIOError());
  EXPECT_EQ(missing.message(), dir.File("b.txt") + ": cannot open: No such file or directory");
  ASSERT_TRUE(writer.Create().ok());
  ASSERT_TRUE(writer.Open(FileAccess::kReadWriteDenyWrite).ok());
  // flock() locks belong to each separate open(), so two objects in one process conflict just as
  // two processes would.
  Status in_use = reader.Open(FileAccess::kReadOnlyDenyAll);
  EXPECT_EQ(in_use.message(),
            dir.File("b.txt") + ": cannot open (in use): " + std::strerror(EWOULDBLOCK));
  writer.Close();
  ASSERT_TRUE(reader.Open(FileAccess::kReadOnlyDenyAll).ok());
  // Append() itself refuses here and stores no write error, so the reader stays usable.
  Status read_only = reader.Append();
  EXPECT_EQ(read_only.message(), dir.File("b.txt") + ": cannot write: " + std::strerror(EBADF));
  EXPECT_EQ(reader.Size(), 0);
  reader.Close();
  EXPECT_TRUE(reader.Remove().ok());
  EXPECT_EQ(reader.Remove().message(),
            dir.File("b.txt") + ": cannot remove: No such file or directory");

  // Create() makes the file but not the directories above it.
  writer.NAME.Set(dir.File("no/such/c.txt"));
  EXPECT_EQ(writer.Create().message(),
            dir.File("no/such/c.txt") + ": cannot create: No such file or directory");

  std::ofstream(dir.File("d")) << "bytes";
  EXPECT_TRUE(CopyFileTo(dir.File("d"), dir.File("e")).ok());
  EXPECT_EQ(testing::ReadFile(dir.File("e")), "bytes");
  Status copied = CopyFileTo(dir.File("d"), dir.File("no/e"));
  EXPECT_TRUE(copied.IsIOError());
  EXPECT_EQ(copied.message(), "No such file or directory");
}

// Lines are written a buffer at a time: a write that fails shows at the
// Append() that fills the buffer, or at Close() for the last lines, and at
// every Append() after it.
TEST(TextFile, WriteErrorsShowAtAppendOrClose) {
  const std::string full = "/dev/full: cannot write: " + std::string(std::strerror(ENOSPC));
  TextFile f;
  f.NAME.Set("/dev/full");
  ASSERT_TRUE(f.Open(FileAccess::kReadWriteDenyWrite).ok());
  f.STRING.Set("one line");
  ASSERT_TRUE(f.Append().ok());
  // The 9 bytes are far below a full buffer, so the first real write, and its error, comes at
  // Close().
  EXPECT_EQ(f.Close().message(), full);
  EXPECT_TRUE(f.Close().ok());  // nothing open any more

  ASSERT_TRUE(f.Open(FileAccess::kReadWriteDenyWrite).ok());
  f.STRING.Set(std::string(200, 'x'));
  Status appended;
  int lines = 0;
  // Each line takes 201 bytes: 326 lines make 65526, just under the 65536 of a full buffer, so the
  // 327th Append() writes and fails. The bound only ends the loop if no error ever comes.
  while (appended.ok() && lines < 100000) {
    appended = f.Append();
    ++lines;
  }
  EXPECT_LT(lines, 100000);
  EXPECT_EQ(appended.message(), full);
  EXPECT_EQ(f.Append().message(), full);
  // Close() reports the stored error although the buffer is already empty.
  EXPECT_EQ(f.Close().message(), full);
}

// Many buffers' worth of lines all reach the file, in order.
TEST(TextFile, LongFileIsComplete) {
  testing::TempDir dir;
  TextFile f;
  f.NAME.Set(dir.File("long.txt"));
  ASSERT_TRUE(f.Create().ok());
  ASSERT_TRUE(f.Open(FileAccess::kReadWriteDenyWrite).ok());
  std::string expected;
  // The lines come to 208890 bytes, enough for three writes from Append() and a remainder that
  // Close() writes.
  for (int i = 0; i < 20000; ++i) {
    std::string line = "line " + std::to_string(i);
    f.STRING.Set(line);
    ASSERT_TRUE(f.Append().ok());
    expected += line + "\n";
  }
  // Part of the text is on disk and part in the buffer here, so both terms of Size() count.
  EXPECT_EQ(f.Size(), static_cast<long>(expected.size()));
  ASSERT_TRUE(f.Close().ok());
  EXPECT_EQ(testing::ReadFile(dir.File("long.txt")), expected);
}

}  // namespace
}  // namespace tavlo
