// A --db that is meant for PostgreSQL (a postgresql:// URL, a "key=value"
// string) but that libpq cannot read: every command refuses it, names it by
// its scheme alone and never shows a piece of it, in English or Spanish; and
// none of them takes it for an SQLite file's name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/run_outputs.h"
#include "tests/testing/testing.h"

namespace tavlo::testing {
namespace {

// The names in folder `dir`, sorted.
std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SecretsTest, AnUnreadableUrlIsRefusedWithoutAPieceOfIt) {
  TempDir dir;
  std::ofstream(dir.File("emp.csv")) << "EMPLEADO,APELLIDO\nE1,Gomez\n";
  const std::vector<std::string> before = Listing(dir.path());
  struct Url {
    std::string db;
    std::string english;  // the message after "tavlo: "
  } urls[] = {
      {"postgresql://payroll:S3cr3tPw@[::1:54391/nomina",
       "cannot connect to PostgreSQL: libpq cannot read the connection URL postgresql://…: end of "
       "string reached when looking for matching"},
      {"postgresql://payroll:S3cr3tPw@[::1]x/nomina",
       "cannot connect to PostgreSQL: libpq cannot read the connection URL postgresql://…: "
       "unexpected character"},
      {"postgres://payroll:S3cr3tPw@127.0.0.1:54391,[::1/nomina",
       "cannot connect to PostgreSQL: libpq cannot read the connection URL postgres://…: end of "
       "string reached when looking for matching"},
      {"usr=payroll password=S3cr3tPw",
       "cannot connect to PostgreSQL: libpq cannot read the connection string: invalid "
       "connection option"},
      {"host=x password='S3cr3tPw",
       "cannot connect to PostgreSQL: libpq cannot read the connection string: unterminated "
       "quoted string in connection info string"},
  };
  const std::vector<std::vector<std::string>> commands = {
      {"import", "emp.csv"},
      {"export", "out"},
      {"run", "--concept", "PRIM", "--period", "24", "--class", "01"},
      {"run", "--concept", "PRIM", "--period", "24", "--class", "01", "--json"},
      {"trace"},
  };
  for (const Url& u : urls) {
    for (const std::vector<std::string>& command : commands) {
      for (const char* language : {"LC_ALL=C", "LANG=es_CO.UTF-8"}) {
        SCOPED_TRACE(u.db + " " + command[0] + " " + language);
        // In the folder of the files, where a file named with the password
        // would be made.
        std::string line =
            "cd " + Quote(dir.path()) + " && env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG " +
            language + " " + Quote(TAVLO_BINARY) + " " + Quote(command[0]) + " --db " + Quote(u.db);
        for (size_t i = 1; i < command.size(); ++i) line += " " + Quote(command[i]);
        ShellResult r = Shell(line + " 2>&1; echo \"exit $?\"");
        EXPECT_EQ(r.out.find("S3cr3tPw"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("payroll"), std::string::npos) << r.out;
        EXPECT_TRUE(r.out.ends_with("\nexit 2\n")) << r.out;
        if (language[1] == 'C') {
          EXPECT_EQ(r.out, "tavlo: " + u.english + "\nexit 2\n");
        }
        EXPECT_EQ(Listing(dir.path()), before);
      }
    }
  }
}

}  // namespace
}  // namespace tavlo::testing
