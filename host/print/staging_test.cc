#include "tavlo/staging.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/testing/testing.h"

namespace tavlo {
namespace {

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A folder is made under a name of its own, locked and marked, and only then
// given its name, so a process killed while making it leaves a folder that
// the next one removes; what another build made without a mark, and what a
// live process holds, stay.
TEST(PrivateFolderTest, LeftoversAreRemovedAlsoWhenTheirMakingWasCutShort) {
  testing::TempDir dir;
  const std::string parent = dir.path();
  auto folder = [&](const std::string& name, bool marked) {
    std::filesystem::create_directory(dir.File(name));
    if (marked) std::ofstream(dir.File(name + "/.held")) << "";
    std::ofstream(dir.File(name + "/p.syt")) << "lines";
  };
  folder(".tavlo-new-aaaaaa", false);  // killed between its making and its name
  folder(".tavlo-bbbbbb", true);       // killed once it was named
  folder(".tavlo-cccccc", false);      // of a build that takes no lock
  folder(".tavlo-new-dddddd", false);  // being made by a live process
  int held = open(dir.File(".tavlo-new-dddddd").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);

  PrivateFolder made;
  ASSERT_EQ(made.Make(parent, ".tavlo-"), 0);
  const std::string own = made.path().substr(made.path().rfind('/') + 1);
  EXPECT_EQ(own.rfind(".tavlo-", 0), 0u);
  EXPECT_EQ(own.size(), std::string(".tavlo-xxxxxx").size()) << own;
  EXPECT_TRUE(std::filesystem::exists(made.path() + "/.held"));
  std::vector<std::string> want = {".tavlo-cccccc", ".tavlo-new-dddddd", own};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(Names(parent), want);

  made.Remove();
  close(held);
  RemoveLeftovers(parent, ".tavlo-");
  EXPECT_EQ(Names(parent), std::vector<std::string>{".tavlo-cccccc"});
}

// A run that clears leftovers while another makes its folder beside it never
// takes the folder being made from it: the maker makes another, and every
// folder is made.
TEST(PrivateFolderTest, AFolderBeingMadeBesideAnotherRunIsMadeWhateverItClears) {
  testing::TempDir dir;
  std::atomic<bool> done{false};
  std::vector<std::thread> clearing;
  for (int t = 0; t < 2; ++t) {
    clearing.emplace_back([&] {
      while (!done) RemoveLeftovers(dir.path(), ".tavlo-");
    });
  }
  int failed = 0;
  for (int i = 0; i < 3000; ++i) {
    PrivateFolder f;
    if (int e = f.Make(dir.path(), ".tavlo-"); e != 0) {
      ++failed;
      ADD_FAILURE() << std::strerror(e);
    }
  }
  done = true;
  for (std::thread& t : clearing) t.join();
  EXPECT_EQ(failed, 0);
  EXPECT_TRUE(Names(dir.path()).empty());
}

}  // namespace
}  // namespace tavlo
