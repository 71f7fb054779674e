// What a run writes outside the database follows its commit: a run that is
// not committed (its commit refused, the run stopped, a signal) leaves the
// files of an earlier run as they were and prints nothing; a committed run
// replaces a link at an output's name instead of writing through it, and an
// output that cannot be put in place is named and not listed as written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <thread>

#include "tests/e2e.h"

namespace tavlo::testing {
namespace {

void Write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

bool IsLink(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A demo company, a folder of earlier outputs, and a stand-in `lp` first on
// PATH that notes each call in lp.log.
class CommitOutputsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeDemo(db_, 40, 9);
    std::filesystem::create_directory(dir_.File("bin"));
    Write(dir_.File("bin/lp"), "#!/bin/sh\necho \"$@\" >> " + dir_.File("lp.log") + "\n");
    chmod(dir_.File("bin/lp").c_str(), 0755);
    setenv("PATH", (dir_.File("bin") + ":" + std::getenv("PATH")).c_str(), 1);
    setenv("PRINTER", "office", 1);
  }

  std::vector<std::string> Args(std::vector<std::string> extra) {
    std::vector<std::string> args = {"run",      "--db", db_,       "--concept", "PRIM",
                                     "--period", "24",   "--class", "01",        "--replace"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }

  TempDir dir_;
  const std::string db_ = dir_.File("pay.db");
};

TEST_F(CommitOutputsTest, ARefusedCommitLeavesTheEarlierOutputsAndPrintsNothing) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> files;  // the outputs at stake
    bool prints;
  } cases[] = {
      {{"--destination", "Archivo", "--output", dir_.File("p")}, {"p.syt"}, false},
      {{"--destination", "MetaFile", "--output", dir_.File("p")}, {"p001.wmf", "p.wsy"}, false},
      {{"--destination", "Disco", "--print", "--output", dir_.File("p.pdf")}, {"p.pdf"}, false},
      {{"--destination", "Pantalla", "--print", "--output", dir_.File("p")}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    for (const std::string& f : c.files) Write(dir_.File(f), "earlier " + f + "\n");
    std::vector<std::string> before;
    {
      // A reader holds the file, so the run's commit waits and is refused.
      std::unique_ptr<Engine> reader = OpenFile(db_);
      ASSERT_NE(reader, nullptr);
      before = Dump(*reader);
      Exec(*reader, "BEGIN");
      ASSERT_NE(QueryText(*reader, "SELECT COUNT(*) FROM EMP"), "");
      CommandResult r = RunTavlo(Args(c.args));
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err,
                "tavlo: another process holds the database (database is locked); nothing was "
                "written, try again when it is done\n");
      Exec(*reader, "ROLLBACK");
    }
    for (const std::string& f : c.files) {
      EXPECT_EQ(ReadFile(dir_.File(f)), "earlier " + f + "\n") << f;
    }
    EXPECT_FALSE(FileExists(dir_.File("lp.log")));
    EXPECT_EQ(Named(dir_.path(), ".tavlo-"), std::vector<std::string>{});
    std::unique_ptr<Engine> db = OpenFile(db_);
    EXPECT_EQ(Dump(*db), before);

    // Let through, the same run puts its outputs in place and prints.
    CommandResult r = RunTavlo(Args(c.args));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    for (const std::string& f : c.files) {
      EXPECT_NE(ReadFile(dir_.File(f)), "earlier " + f + "\n") << f;
      EXPECT_NE(r.out.find("written: " + dir_.File(f) + "\n"), std::string::npos) << r.out;
    }
    EXPECT_EQ(SplitLines(ReadFile(dir_.File("lp.log"))).size(), c.prints ? 1u : 0u);
    std::filesystem::remove(dir_.File("lp.log"));
    EXPECT_EQ(Named(dir_.path(), ".tavlo-"), std::vector<std::string>{});
  }
}

TEST_F(CommitOutputsTest, AStoppedReplacingRunLeavesTheEarlierTextFile) {
  CommandResult first = RunTavlo(Args({"--destination", "Archivo", "--output", dir_.File("p")}));
  ASSERT_EQ(first.exit_code, 0) << first.err;
  const std::string earlier = ReadFile(dir_.File("p.syt"));
  ASSERT_FALSE(earlier.empty());
  int page = 0, root = 0;
  {
    std::unique_ptr<Engine> e = OpenFile(db_);
    page = std::stoi(QueryText(*e, "PRAGMA page_size"));
    // The run reads the history from its covering index.
    root = std::stoi(QueryText(
        *e, "SELECT rootpage FROM sqlite_master WHERE name = 'HSL_EMPLEADO_F_AUMENTO_SALARIO'"));
  }
  {
    // A damaged page of the salary history stops the run on its way.
    std::fstream f(db_, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(root - 1) * page);
    f.write(std::string(16, '\xff').data(), 16);
  }
  CommandResult r = RunTavlo(Args({"--destination", "Archivo", "--output", dir_.File("p")}));
  EXPECT_EQ(r.exit_code, 1);
  ASSERT_FALSE(SplitLines(r.err).empty());
  EXPECT_EQ(SplitLines(r.err).back(), "tavlo: the run was stopped; nothing was written");
  EXPECT_EQ(ReadFile(dir_.File("p.syt")), earlier);
  EXPECT_EQ(Named(dir_.path(), ".tavlo-"), std::vector<std::string>{});
}

TEST_F(CommitOutputsTest, ALinkAtAnOutputIsReplacedAndItsTargetKept) {
  Write(dir_.File("target"), "not to be overwritten\n");
  for (const char* link : {"p001.wmf", "p.pdf"}) {
    std::filesystem::create_symlink(dir_.File("target"), dir_.File(link));
  }
  CommandResult pages = RunTavlo(Args({"--destination", "MetaFile", "--output", dir_.File("p")}));
  EXPECT_EQ(pages.exit_code, 0) << pages.err;
  CommandResult print =
      RunTavlo(Args({"--destination", "Disco", "--print", "--output", dir_.File("p.pdf")}));
  EXPECT_EQ(print.exit_code, 0) << print.err;
  EXPECT_EQ(ReadFile(dir_.File("target")), "not to be overwritten\n");
  for (const char* link : {"p001.wmf", "p.pdf"}) {
    EXPECT_FALSE(IsLink(dir_.File(link))) << link;
    EXPECT_NE(ReadFile(dir_.File(link)), "not to be overwritten\n") << link;
  }
  EXPECT_EQ(ReadFile(dir_.File("p.pdf")).substr(0, 5), "%PDF-");
}

// Reads from `fd` until `want` has come (or, with an empty `want`, until the
// other side closes). A busy machine only makes it wait longer: it gives up
// after five minutes.
bool ReadUntil(int fd, const std::string& want, std::string* seen) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
  while (std::chrono::steady_clock::now() < deadline) {
    if (!want.empty() && seen->find(want) != std::string::npos) return true;
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, 100) == 0) continue;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return want.empty();
    seen->append(buf, static_cast<size_t>(n));
  }
  return false;
}

struct TerminalRun {
  int exit_code = -1;
  std::string seen;  // the terminal's output
};

// Runs `args` at a terminal with its own TMPDIR; once the preview shows its
// first page (the text file and the page images are written, the run not yet
// committed) calls `meanwhile`, then leaves the preview answering no.
// Starts `args` at a terminal (`*master` its other side) with its own TMPDIR
// and waits until the preview shows its first page.
pid_t StartAtTheTerminal(const std::vector<std::string>& args, const std::string& tmp, int* master,
                         std::string* seen) {
  pid_t pid = forkpty(master, nullptr, nullptr, nullptr);
  if (pid < 0) return pid;
  if (pid == 0) {
    setenv("TMPDIR", tmp.c_str(), 1);
    ExecTavlo(args);
  }
  EXPECT_TRUE(ReadUntil(*master, "-- Página ", seen)) << *seen;
  return pid;
}

template <typename Meanwhile>
TerminalRun AtTheTerminal(const std::vector<std::string>& args, const std::string& tmp,
                          Meanwhile meanwhile) {
  TerminalRun out;
  int master = -1;
  pid_t pid = StartAtTheTerminal(args, tmp, &master, &out.seen);
  if (pid < 0) return out;
  meanwhile(pid);
  EXPECT_EQ(write(master, "q", 1), 1);
  EXPECT_TRUE(ReadUntil(master, "¿Imprimir? (s/n) ", &out.seen)) << out.seen;
  EXPECT_EQ(write(master, "n", 1), 1);
  ReadUntil(master, "", &out.seen);
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  if (WIFEXITED(status)) out.exit_code = WEXITSTATUS(status);
  return out;
}

TEST_F(CommitOutputsTest, ASignalBeforeTheCommitRollsBackAndWritesNothing) {
  struct Case {
    int sig;
    const char* name;
    int exit_code;
  } cases[] = {{SIGTERM, "SIGTERM", 143}, {SIGINT, "SIGINT", 130}, {SIGHUP, "SIGHUP", 129}};
  Write(dir_.File("p.syt"), "earlier lines\n");
  std::filesystem::create_directory(dir_.File("tmp"));
  std::unique_ptr<Engine> db = OpenFile(db_);
  const std::vector<std::string> before = Dump(*db, {"NVN", "RRU"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalRun r = AtTheTerminal(Args({"--destination", "Archivo", "--output", dir_.File("p")}),
                                  dir_.File("tmp"), [&](pid_t pid) { kill(pid, c.sig); });
    EXPECT_EQ(r.exit_code, c.exit_code) << r.seen;
    EXPECT_NE(
        r.seen.find(std::string("tavlo: interrupted (") + c.name + "); nothing was written\r\n"),
        std::string::npos)
        << r.seen;
    EXPECT_EQ(ReadFile(dir_.File("p.syt")), "earlier lines\n");
    EXPECT_EQ(Named(dir_.path(), ".tavlo-"), std::vector<std::string>{});
    EXPECT_EQ(Named(dir_.File("tmp"), ""), std::vector<std::string>{});
    EXPECT_EQ(Dump(*db, {"NVN", "RRU"}), before);
  }
}

TEST_F(CommitOutputsTest, AnOutputFolderRemovedDuringTheRunIsNamedNotListed) {
  const std::string out = dir_.File("out");
  std::filesystem::create_directory(out);
  std::filesystem::create_directory(dir_.File("tmp"));
  TerminalRun r = AtTheTerminal(Args({"--destination", "Archivo", "--output", out + "/p"}),
                                dir_.File("tmp"), [&](pid_t) { std::filesystem::remove_all(out); });
  EXPECT_EQ(r.exit_code, 4) << r.seen;
  EXPECT_NE(r.seen.find("novelties written: "), std::string::npos) << r.seen;
  EXPECT_EQ(r.seen.find("\r\nwritten: " + out), std::string::npos) << r.seen;
  EXPECT_NE(r.seen.find("tavlo: not written: " + out +
                        "/p.syt: cannot write: No such file or directory\r\n"),
            std::string::npos)
      << r.seen;
  EXPECT_FALSE(FileExists(out));
}

// Starts the built `tavlo` with `args` and TMPDIR at `tmp`, its output thrown
// away.
pid_t StartTavlo(const std::vector<std::string>& args, const std::string& tmp) {
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    setenv("TMPDIR", tmp.c_str(), 1);
    ExecTavlo(args);
  }
  return pid;
}

// The exit status of `pid`, or -1 when it did not exit.
int WaitFor(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Every file of `dir` (not its folders' files) with its content, the time of
// day on the pages masked.
using Listing = std::map<std::string, std::string>;
Listing Files(const std::string& dir) {
  static const std::regex kTime("[0-9]{2}\\.[0-9]{2}\\.[0-9]{2}");
  Listing files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    files[e.path().filename().string()] =
        std::regex_replace(ReadFile(e.path().string()), kTime, "hh.mm.ss");
  }
  return files;
}

// The names and sizes of `files`, for a message.
std::string Names(const Listing& files) {
  std::string names;
  for (const auto& [name, content] : files) {
    names += name + " (" + std::to_string(content.size()) + " bytes)\n";
  }
  return names;
}

// A demo company whose class 01 prints five pages and class 02 one, and a
// folder for the page copies.
class PageSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeDemo(db_, 300, 7);
    std::filesystem::create_directory(out_);
    std::filesystem::create_directory(tmp_);
  }

  std::vector<std::string> Args(const std::string& db, const char* klass) {
    return {"run",     "--db", db,          "--concept",     "PRIM",     "--period", "24",
            "--class", klass,  "--replace", "--destination", "MetaFile", "--output", out_ + "/p"};
  }
  CommandResult Run(const char* klass, const std::string& tmp) {
    return RunTavloWith({"TMPDIR=" + tmp}, Args(db_, klass));
  }

  TempDir dir_;
  const std::string db_ = dir_.File("pay.db");
  const std::string out_ = dir_.File("out");
  const std::string tmp_ = dir_.File("tmp");
};

// The page images of a run with a full temporary folder are cut: the copies
// that would be made of them are named, and none of the copies nor the index
// is put in place; the earlier ones stay, and nothing temporary is left.
TEST_F(PageSetTest, AFullTemporaryFolderPutsNoPageNorIndexInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  if (mount("tmpfs", tmp_.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "no tmpfs: " << std::strerror(errno);
  }
  for (const char* f : {"p001.wmf", "p002.wmf", "p.wsy"}) Write(out_ + "/" + f, f);
  const Listing before = Files(out_);
  CommandResult r = Run("01", tmp_);
  const std::vector<std::string> left = Named(tmp_, "");
  umount2(tmp_.c_str(), MNT_DETACH);
  EXPECT_EQ(r.exit_code, 4) << r.err;
  EXPECT_NE(r.out.find("novelties written: "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("written: " + out_), std::string::npos) << r.out;
  std::string err;
  for (int page = 2; page <= 5; ++page) {
    err += "tavlo: not written: " + out_ + "/p00" + std::to_string(page) +
           ".wmf: cannot write: No space left on device\n";
  }
  EXPECT_EQ(r.err, err);
  EXPECT_TRUE(Files(out_) == before) << Names(Files(out_));
  EXPECT_EQ(left, std::vector<std::string>{});
}

// The copies at a base are those of the run that wrote its index: a run of
// one page after one of five leaves one copy, and of two runs at once, one
// run's set whole.
TEST_F(PageSetTest, TheCopiesAtABaseAreThoseOfOneRun) {
  ASSERT_EQ(Run("01", tmp_).exit_code, 0);
  const Listing five = Files(out_);
  ASSERT_EQ(five.size(), 6u) << Names(five);
  Write(out_ + "/p007.wmf", "not of the run before: after a gap\n");
  Write(out_ + "/q001.wmf", "of another base\n");
  CommandResult one = Run("02", tmp_);
  ASSERT_EQ(one.exit_code, 0) << one.err;
  Listing now = Files(out_);
  EXPECT_EQ(now.count("p007.wmf"), 1u);
  EXPECT_EQ(now.count("q001.wmf"), 1u);
  now.erase("p007.wmf");
  now.erase("q001.wmf");
  const Listing single = now;
  ASSERT_EQ(single.size(), 2u) << Names(single);
  EXPECT_EQ(SplitLines(single.at("p.wsy")).size(), 2u);
  EXPECT_EQ(SplitLines(single.at("p.wsy")).back(), out_ + "/p001.wmf");
  std::filesystem::remove(out_ + "/p007.wmf");
  std::filesystem::remove(out_ + "/q001.wmf");

  // Each on its own database, so that the runs overlap to their ends.
  const std::string other = dir_.File("other.db");
  std::filesystem::copy_file(db_, other);
  for (int trial = 0; trial < 10; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    pid_t a = StartTavlo(Args(db_, "01"), tmp_);
    pid_t b = StartTavlo(Args(other, "02"), tmp_);
    ASSERT_EQ(WaitFor(a), 0);
    ASSERT_EQ(WaitFor(b), 0);
    now = Files(out_);
    EXPECT_TRUE(now == five || now == single) << Names(now) << "index:\n" << now["p.wsy"];
    EXPECT_EQ(Named(tmp_, ""), std::vector<std::string>{});
  }
}

// A run killed (SIGKILL) leaves nothing in its TMPDIR but the page images of a
// preview, and the next run removes those and the folder where the killed
// run kept its outputs until its commit; the folders of a live run are left
// alone.
TEST_F(CommitOutputsTest, TheNextRunRemovesWhatAKilledRunLeft) {
  const std::string out = dir_.File("out"), tmp = dir_.File("tmp");
  std::filesystem::create_directory(out);
  std::filesystem::create_directory(tmp);
  // Long enough a run that its text file is seen growing; printed, so that
  // it keeps its pages.
  const std::string big = dir_.File("big.db");
  MakeDemo(big, 3000, 5);
  std::vector<std::string> batch =
      Args({"--destination", "Archivo", "--print", "--output", out + "/p"});
  batch[2] = big;
  ASSERT_EQ(RunTavloWith({"TMPDIR=" + tmp}, batch).exit_code, 0);
  const size_t whole = ReadFile(out + "/p.syt").size();
  Write(out + "/p.syt", "earlier lines\n");
  bool landed = false;
  for (int attempt = 0; attempt < 20 && !landed; ++attempt) {
    // Killed while its text file grows in its folder beside the output.
    pid_t pid = StartTavlo(batch, tmp);
    for (;;) {
      std::vector<std::string> staging = Named(out, ".tavlo-");
      struct stat st;
      if (staging.size() == 1 && stat((out + "/" + staging[0] + "/p.syt").c_str(), &st) == 0 &&
          st.st_size > 0 && static_cast<size_t>(st.st_size) < whole) {
        landed = kill(pid, SIGKILL) == 0;
        break;
      }
      if (waitpid(pid, nullptr, WNOHANG) != 0) break;  // ended first: again
      std::this_thread::yield();
    }
    WaitFor(pid);
  }
  ASSERT_TRUE(landed) << "no run was seen writing its text file";
  EXPECT_EQ(Named(tmp, ""), std::vector<std::string>{});
  EXPECT_EQ(Named(out, ".tavlo-").size(), 1u);
  EXPECT_EQ(ReadFile(out + "/p.syt"), "earlier lines\n");
  std::filesystem::remove(dir_.File("lp.log"));

  // Killed at the preview, which reads the page images in TMPDIR.
  const std::vector<std::string> pages =
      Args({"--destination", "MetaFile", "--output", out + "/p"});
  int master = -1;
  std::string seen;
  pid_t pid = StartAtTheTerminal(pages, tmp, &master, &seen);
  ASSERT_GT(pid, 0);
  kill(pid, SIGKILL);
  EXPECT_EQ(WaitFor(pid), -1);
  close(master);
  EXPECT_EQ(Named(tmp, "tavlo-pages-").size(), 1u);
  // Its own: it removed the one of the run killed before.
  EXPECT_EQ(Named(out, ".tavlo-").size(), 1u);

  // A live run's folders stay while another run (on a database of its own:
  // the live run holds its one) clears what the killed ones left.
  seen.clear();
  pid = StartAtTheTerminal(pages, tmp, &master, &seen);
  ASSERT_GT(pid, 0);
  const std::vector<std::string> live_tmp = Named(tmp, "tavlo-pages-");
  ASSERT_EQ(live_tmp.size(), 1u);
  CommandResult next = RunTavloWith({"TMPDIR=" + tmp}, batch);
  EXPECT_EQ(next.exit_code, 0) << next.err;
  EXPECT_EQ(ReadFile(out + "/p.syt").size(), whole);
  EXPECT_EQ(Named(tmp, "tavlo-pages-"), live_tmp);
  EXPECT_EQ(Named(out, ".tavlo-").size(), 1u);
  EXPECT_EQ(write(master, "q", 1), 1);
  EXPECT_TRUE(ReadUntil(master, "¿Imprimir? (s/n) ", &seen)) << seen;
  EXPECT_EQ(write(master, "n", 1), 1);
  ReadUntil(master, "", &seen);
  EXPECT_EQ(WaitFor(pid), 0) << seen;
  close(master);
  EXPECT_TRUE(FileExists(out + "/p.wsy"));
  EXPECT_EQ(Named(tmp, ""), std::vector<std::string>{});
  EXPECT_EQ(Named(out, ".tavlo-"), std::vector<std::string>{});
}

}  // namespace
}  // namespace tavlo::testing
