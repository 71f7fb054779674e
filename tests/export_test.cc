// `tavlo export` and the faults it must not pass on: a value unfit for its
// column, a disk that fills up, a symbolic link at a file's name, and a
// database that another process holds (import too).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/e2e.h"

namespace tavlo::testing {
namespace {

const std::string kExample = std::string(TAVLO_SOURCE_DIR) + "/examples/company";

// The files of a folder, by name, with their content.
std::vector<std::pair<std::string, std::string>> Contents(const std::string& dir) {
  std::vector<std::pair<std::string, std::string>> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    out.emplace_back(e.path().filename().string(), ReadFile(e.path().string()));
  }
  std::sort(out.begin(), out.end());
  return out;
}

CommandResult ImportExample(const std::string& db) {
  std::vector<std::string> args = {"import", "--db", db};
  for (const auto& e : std::filesystem::directory_iterator(kExample)) {
    args.push_back(e.path().string());
  }
  return RunTavlo(args);
}

TEST(ExportValues, AValueUnfitForItsColumnIsRefusedAndNamedByItsRow) {
  struct Case {
    const char* change;
    const char* error;  // after "tavlo: "
  };
  // SQLite keeps a text in a number column; the run refuses these, and an
  // export would read them as numbers ('3.000.000' as 3) or write what
  // import refuses.
  const Case cases[] = {
      {"UPDATE HSL SET SALARIO = '3.000.000' WHERE EMPLEADO = 'E02'",
       "cannot export HSL row 3 (EMPLEADO 'E02', F_AUMENTO '2026-10-01'): SALARIO is "
       "'3.000.000', not a number"},
      {"UPDATE ACU SET HORAS = '' WHERE VALOR = 2400000 AND FECHA = '2026-07-31'",
       "cannot export ACU row 4: HORAS is '', not a number"},
      {"UPDATE TNM SET DIAS_P = 'x30'",
       "cannot export TNM row 1 (TIPO_NOM 'MENS'): DIAS_P is 'x30', not a number"},
      {"UPDATE EMP SET NOMBRE = 'Lu' || char(0) || 'z' WHERE EMPLEADO = 'E01'",
       "cannot export EMP row 1 (EMPLEADO 'E01'): NOMBRE is 'Lu\\0z', a text with a NUL byte"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    TestDatabase db("sqlite");
    ASSERT_EQ(ImportExample(db.db()).exit_code, 0);
    Exec(*db.Open(), c.change);
    std::string out = db.File("out");
    CommandResult r = RunTavlo({"export", "--db", db.db(), out});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, std::string("tavlo: ") + c.error + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(Contents(out).empty());
  }
}

// A folder where no more than a few KiB can be written: a small tmpfs when
// the tests may mount one, else a limit on the size of a file that the
// command started by Export() inherits.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& dir) : dir_(dir) {
    std::filesystem::create_directories(dir_);
    mounted_ = mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
  }

  CommandResult Export(const std::string& db, const std::string& out) {
    if (mounted_) return RunTavlo({"export", "--db", db, out});
    // An ignored SIGXFSZ stays ignored in the command, so that its write
    // fails instead of killing it.
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = {16384, old.rlim_max};
    sighandler_t handler = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    CommandResult r = RunTavlo({"export", "--db", db, out});
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, handler);
    return r;
  }

 private:
  std::string dir_;
  bool mounted_ = false;
};

TEST(ExportFiles, AFullDiskLeavesTheEarlierFilesWhole) {
  TestDatabase small("sqlite"), large("sqlite");
  ASSERT_EQ(ImportExample(small.db()).exit_code, 0);
  MakeDemo(large.db(), 300, 3);
  SmallDisk disk(small.File("disk"));
  std::string out = small.File("disk/out");
  CommandResult first = disk.Export(small.db(), out);
  ASSERT_EQ(first.exit_code, 0) << first.err;
  auto before = Contents(out);
  ASSERT_EQ(before.size(), 14u);

  CommandResult r = disk.Export(large.db(), out);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err.rfind("tavlo: cannot write " + out + "/", 0), 0u) << r.err;
  EXPECT_EQ(r.out, "");
  // No file cut short, none of the large company's, no temporary one.
  EXPECT_EQ(Contents(out), before);
}

TEST(ExportFiles, NoFileIsWrittenThroughASymbolicLink) {
  TestDatabase db("sqlite");
  ASSERT_EQ(ImportExample(db.db()).exit_code, 0);
  std::string out = db.File("out"), elsewhere = db.File("elsewhere");
  std::filesystem::create_directories(out);
  std::ofstream(elsewhere) << "not the export's\n";
  std::filesystem::create_symlink(elsewhere, out + "/emp.csv");
  CommandResult r = RunTavlo({"export", "--db", db.db(), out});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "tavlo: cannot write " + out + "/emp.csv: it is a symbolic link\n");
  EXPECT_EQ(ReadFile(elsewhere), "not the export's\n");
  EXPECT_EQ(Contents(out).size(), 1u);
  EXPECT_TRUE(std::filesystem::is_symlink(out + "/emp.csv"));
}

TEST(ExportBusy, ADatabaseThatAnotherProcessHoldsStopsImportAndExportWithStatus1) {
  TestDatabase db("sqlite");
  ASSERT_EQ(ImportExample(db.db()).exit_code, 0);
  std::unique_ptr<Engine> holder = db.Open();
  ASSERT_TRUE(holder->Exec("BEGIN EXCLUSIVE").ok());
  const std::string held = "tavlo: another process holds the database (cannot open database " +
                           db.db() +
                           ": database is locked); nothing was written, try again when it is "
                           "done\n";
  std::string vsy = db.File("vsy.csv");
  std::ofstream(vsy) << "EMPRESA\nOtra\n";
  CommandResult im = RunTavlo({"import", "--db", db.db(), "--replace", vsy});
  EXPECT_EQ(im.exit_code, 1);
  EXPECT_EQ(im.err, held);
  std::string out = db.File("out");
  CommandResult ex = RunTavlo({"export", "--db", db.db(), out});
  EXPECT_EQ(ex.exit_code, 1);
  EXPECT_EQ(ex.err, held);
  EXPECT_TRUE(Contents(out).empty());
  ASSERT_TRUE(holder->Rollback().ok());
  EXPECT_EQ(QueryText(*holder, "SELECT EMPRESA FROM VSY"), "Ferretería El Tornillo S.A.S.");
}

}  // namespace
}  // namespace tavlo::testing
