// An install into a scratch prefix: the command, both libraries with their
// SONAME links, the headers, the pkg-config file, the manual page, the
// user's guide and the Spanish messages; the installed command runs (and finds its messages) from a
// moved prefix, and the example program builds
// against the install through pkg-config and gives what `tavlo run` gives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/testing/testing.h"

namespace tavlo::testing {
namespace {

namespace fs = std::filesystem;

// Runs `command` with /bin/sh, its output into `log`; true when it exits 0.
bool Shell(const std::string& command, const std::string& log) {
  int rc = std::system((command + " >" + log + " 2>&1").c_str());
  return rc == 0;
}

std::vector<std::string> SummaryOf(const std::string& out) {
  std::vector<std::string> lines;
  for (const std::string& line : SplitLines(out)) {
    if (line.starts_with("novelties written:") || line.starts_with("total ")) {
      lines.push_back(line);
    }
  }
  return lines;
}

TEST(InstallTest, AScratchPrefixHoldsAWorkingInstall) {
  TempDir dir;
  const std::string log = dir.File("log");
  const std::string prefix = dir.File("installed");
  ASSERT_TRUE(Shell("cmake --install '" TAVLO_BUILD_DIR "' --prefix '" + prefix + "'", log))
      << ReadFile(log);

  const std::string version = TAVLO_VERSION;
  const std::string major = version.substr(0, version.find('.'));
  for (const char* lib : {"libtavlo", "libtavlohost"}) {
    std::string base = prefix + "/lib/" + lib + ".so";
    EXPECT_EQ(fs::read_symlink(base).string(), std::string(lib) + ".so." + major);
    EXPECT_EQ(fs::read_symlink(base + "." + major).string(), std::string(lib) + ".so." + version);
    EXPECT_TRUE(fs::is_regular_file(base + "." + version));
  }
  for (const char* file :
       {"bin/tavlo", "include/tavlo/host.h", "include/tavlo/status.h", "share/man/man1/tavlo.1",
        "lib/pkgconfig/tavlo.pc", "share/locale/es/LC_MESSAGES/tavlo.mo"}) {
    EXPECT_TRUE(fs::is_regular_file(prefix + "/" + file)) << file;
  }
  EXPECT_EQ(ReadFile(prefix + "/share/doc/tavlo/guia.md"),
            ReadFile(TAVLO_SOURCE_DIR "/doc/guia.md"));
  EXPECT_NE(ReadFile(prefix + "/share/doc/tavlo/guia.md"), "");

  const std::string pc = "PKG_CONFIG_PATH='" + prefix + "/lib/pkgconfig' ";
  EXPECT_EQ(CaptureCommand(pc + "pkg-config --cflags --libs tavlo"),
            "-I" + prefix + "/include -L" + prefix + "/lib -ltavlohost \n");
  const std::string procedure = CaptureCommand(pc + "pkg-config --variable=procedure tavlo");
  EXPECT_EQ(procedure, prefix + "/lib/libtavlo.so." + major + "\n");

  for (const char* db : {"a.db", "b.db"}) {
    ASSERT_TRUE(Shell(
        std::string("'" TAVLO_BINARY "' init --db '") + dir.File(db) + "' --demo 40 --seed 5", log))
        << ReadFile(log);
  }
#ifdef TAVLO_SANITIZED
  // The installed libraries carry the sanitizers' runtime: so must the program.
  const std::string flags = "CXXFLAGS='-O1 -g -fsanitize=address,undefined' ";
#else
  const std::string flags;
#endif
  ASSERT_TRUE(Shell("cd '" + dir.path() + "' && " + pc + flags +
                        "make -f '" TAVLO_SOURCE_DIR "/examples/procedure/Makefile'",
                    log))
      << ReadFile(log);
  std::string by_example = CaptureCommand("env -u TAVLO_LIBRARY '" + dir.File("run_bonus") + "' '" +
                                          SplitLines(procedure)[0] + "' '" + dir.File("b.db") +
                                          "' PRIM 24 01 '" + dir.File("b") + "'");

  // Moved as a whole, the install still finds its own libraries.
  const std::string moved = dir.File("moved");
  fs::rename(prefix, moved);
  const std::string tavlo = "env -u TAVLO_LIBRARY '" + moved + "/bin/tavlo'";
  // Beside the command in /usr/bin stands the C library's program "locale":
  // the messages are still found under share/locale.
  std::ofstream(moved + "/bin/locale") << "#!/bin/sh\n";
  fs::permissions(moved + "/bin/locale", fs::perms::owner_all);
  EXPECT_EQ(CaptureCommand(tavlo + " --version"), "tavlo " + version + "\n");
  EXPECT_EQ(CaptureCommand("env -u TAVLO_LOCALEDIR -u LC_ALL -u LANGUAGE LANG=es_CO.UTF-8 " +
                           tavlo + " rnu 2>&1"),
            "tavlo: comando desconocido rnu. ¿Quiso decir run?\n"
            "Pruebe 'tavlo help' para ver el uso.\n");
  std::string by_command =
      CaptureCommand(tavlo + " run --db '" + dir.File("a.db") +
                     "' --concept PRIM --period 24 --class 01 --destination Archivo --output '" +
                     dir.File("a") + "'");
  std::vector<std::string> summary = SummaryOf(by_command);
  ASSERT_EQ(summary.size(), 3u) << by_command;
  EXPECT_NE(summary[0], "novelties written: 0");
  EXPECT_EQ(SummaryOf(by_example), summary) << by_example;
  EXPECT_NE(ReadFile(dir.File("b.syt")), "");
}

}  // namespace
}  // namespace tavlo::testing
