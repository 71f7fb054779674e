// All or nothing: `tavlo run` killed (SIGKILL) at random moments of a run on
// a demo company of 3,000 employees leaves the novelties and the trace lines
// either exactly as they were or exactly as a complete run leaves them (a
// kill may land after the commit, before the process is gone), and the
// database whole. Half the runs are new runs, half replace a recorded run, so
// a kill may also fall between the deletion of the old novelties and the
// writing of the new ones. The run's text file is the earlier one while the
// run is not recorded, and once it is, the earlier one or the complete new
// one, never a torn or an emptied file. A killed run leaves nothing in its
// TMPDIR, and what it left beside its outputs goes with the next run.
// TAVLO_KILL_SEED repeats the moments of a failure.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <thread>

#include "tavlo/ascii.h"
#include "tests/testing/dump.h"
#include "tests/testing/testing.h"

namespace tavlo::testing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kKills = 20;             // kills to land mid-run
constexpr int kAttempts = 3 * kKills;  // runs started at most
constexpr auto kBudget = std::chrono::seconds(50);

// Starts the built `tavlo` with `args`, its output thrown away.
pid_t StartTavlo(const std::vector<std::string>& args) {
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    ExecTavlo(args);
  }
  return pid;
}

struct Outcome {
  bool killed = false;
  int exit_code = -1;     // when not killed
  Clock::duration ran{};  // when not killed: how long it took
};

// Waits for `pid`, started at `start`, and kills it at `start + delay` unless
// it ended before.
Outcome KillAt(pid_t pid, Clock::time_point start, Clock::duration delay) {
  Outcome out;
  int status = 0;
  pid_t done = 0;
  while ((done = waitpid(pid, &status, WNOHANG)) == 0 && Clock::now() < start + delay) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  out.ran = Clock::now() - start;
  if (done != pid) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  out.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  if (!out.killed) out.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return out;
}

// What a run may change: the novelties, and the trace lines after the last
// one recorded before the kills (their text in order: the identities a
// killed run took on PostgreSQL are not given again).
struct State {
  std::vector<std::string> novelties;
  std::vector<std::string> old_lines;  // ID|LINEA
  std::vector<std::string> new_lines;  // LINEA
  bool operator==(const State&) const = default;
};

// The novelties, each row's date of recording (the day's, which a run that
// spans midnight gives two of) masked.
std::vector<std::string> Novelties(Engine& db) {
  std::vector<std::string> columns = db.Columns("NVN");
  std::string sql = "SELECT ";
  for (size_t c = 0; c < columns.size(); ++c) {
    sql += (c == 0 ? "" : ", ") +
           (AsciiUpper(columns[c]) == "F_GRABACION" ? std::string("'day'") : columns[c]);
  }
  sql += " FROM NVN";
  for (size_t c = 0; c < columns.size(); ++c) {
    sql += (c == 0 ? " ORDER BY " : ", ") + std::to_string(c + 1);
  }
  return QueryRows(db, sql);
}

State ReadState(Engine& db, const std::string& last_line) {
  return {Novelties(db),
          QueryRows(db, "SELECT ID, LINEA FROM RRU WHERE ID <= " + last_line + " ORDER BY ID"),
          QueryRows(db, "SELECT LINEA FROM RRU WHERE ID > " + last_line + " ORDER BY ID")};
}

// The first rows that one list has and the other has not.
std::string RowDifferences(const char* what, const std::vector<std::string>& now,
                           const std::vector<std::string>& want) {
  if (now == want) return "";
  std::multiset<std::string> a(now.begin(), now.end()), b(want.begin(), want.end());
  std::vector<std::string> extra, missing;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(extra));
  std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(missing));
  std::string out = std::string(what) + ": " + std::to_string(now.size()) + " rows, expected " +
                    std::to_string(want.size()) +
                    (extra.empty() && missing.empty() ? ", order differs" : "") + "\n";
  for (size_t i = 0; i < extra.size() && i < 5; ++i) out += "  + " + extra[i] + "\n";
  for (size_t i = 0; i < missing.size() && i < 5; ++i) out += "  - " + missing[i] + "\n";
  return out;
}

std::string Differences(const State& now, const State& want) {
  return RowDifferences("NVN", now.novelties, want.novelties) +
         RowDifferences("RRU up to the last line before", now.old_lines, want.old_lines) +
         RowDifferences("RRU lines of the run", now.new_lines, want.new_lines);
}

// Whether the server has ended the sessions of killed runs (waiting up to 20
// s): a session may yet run what it had read, a COMMIT among it.
bool Settled(Engine& db) {
  for (int i = 0; i < 2000; ++i) {
    if (QueryText(db,
                  "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database()"
                  " AND backend_type = 'client backend' AND pid <> pg_backend_pid()") == "0") {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class KillTest : public ::testing::TestWithParam<std::string> {
 protected:
  // A replacing run replaces run 1; a new run is run 2.
  std::vector<std::string> RunArgs(bool replace, const char* run_number = nullptr) {
    std::vector<std::string> args = {"run",
                                     "--db",
                                     database_.db(),
                                     "--concept",
                                     "PRIM",
                                     "--period",
                                     "24",
                                     "--class",
                                     "01",
                                     "--destination",
                                     "Archivo",
                                     "--output",
                                     database_.File("p"),
                                     "--run-number",
                                     run_number ? run_number
                                     : replace  ? "1"
                                                : "2"};
    if (replace) args.push_back("--replace");
    return args;
  }

  // Runs to the end; fails the test unless it succeeded. Returns its time.
  Clock::duration RunWhole(bool replace, const char* run_number = nullptr) {
    Clock::time_point start = Clock::now();
    CommandResult r = RunTavlo(RunArgs(replace, run_number));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return Clock::now() - start;
  }

  // Takes back what a complete run wrote.
  void Undo(Engine& db, bool replace) {
    if (!replace) Exec(db, "DELETE FROM NVN WHERE ENVIO = '2'");
    Exec(db, "DELETE FROM RRU WHERE ID > " + last_line_);
  }

  std::string TextFile() { return ReadFile(database_.File("p.syt")); }
  void PutEarlierTextFile() {
    std::FILE* f = std::fopen(database_.File("p.syt").c_str(), "w");
    if (f == nullptr) return;
    std::fputs(kEarlierText, f);
    std::fclose(f);
  }

  static constexpr char kEarlierText[] = "the text file of the run before\n";

  State Read() {
    std::unique_ptr<Engine> db = database_.Open();
    return db ? ReadState(*db, last_line_) : State{};
  }

  TestDatabase database_{GetParam()};
  std::string last_line_;
};

TEST_P(KillTest, AKilledRunLeavesNoveltiesAndTraceAsTheyWereOrWhole) {
  // Every run of the test (and its children) with a TMPDIR of its own.
  const std::string tmp = database_.File("tmp");
  std::filesystem::create_directory(tmp);
  const char* had = std::getenv("TMPDIR");
  const std::string saved = had ? had : "";
  setenv("TMPDIR", tmp.c_str(), 1);
  struct Restore {
    bool had;
    std::string value;
    ~Restore() { had ? setenv("TMPDIR", value.c_str(), 1) : unsetenv("TMPDIR"); }
  } restore{had != nullptr, saved};
  CommandResult init = RunTavlo({"init", "--db", database_.db(), "--demo", "3000", "--seed", "5"});
  ASSERT_EQ(init.exit_code, 0) << init.err;
  const bool sqlite = GetParam() == "sqlite";
  {
    // The trace on: every employee on SQLite, one on the way on PostgreSQL
    // (whose runs are slower), so that trace lines are written all along.
    std::unique_ptr<Engine> db = database_.Open();
    ASSERT_NE(db, nullptr);
    Exec(*db, "UPDATE CVR SET VALOR = '1' WHERE CONCEPTO = 'PRIM' AND VARIABLE = 'DEBUG'");
    if (!sqlite) {
      Exec(*db,
           "INSERT INTO CVR SELECT 'PRIM', 'DebugEmp', '', EMPLEADO FROM EMP"
           " WHERE CLASE_NOM = '01' ORDER BY APELLIDO, EMPLEADO LIMIT 1 OFFSET 1000");
    }
  }
  // Run 1 recorded, for the runs that replace it. Then each kind of run once
  // to its end, for what a complete run leaves, and undone.
  Clock::duration window = RunWhole(false, "1");
  ASSERT_FALSE(HasFailure());
  {
    std::unique_ptr<Engine> db = database_.Open();
    ASSERT_NE(db, nullptr);
    last_line_ = QueryText(*db, "SELECT MAX(ID) FROM RRU");
  }
  const State before = Read();
  ASSERT_GT(before.novelties.size(), 2000u);
  State whole[2];
  std::string whole_text[2];
  for (bool replace : {false, true}) {
    window = std::min(window, RunWhole(replace));
    whole[replace] = Read();
    whole_text[replace] = TextFile();
    ASSERT_NE(whole_text[replace].find('\n'), std::string::npos);
    ASSERT_FALSE(whole[replace].new_lines.empty());
    std::unique_ptr<Engine> db = database_.Open();
    Undo(*db, replace);
    ASSERT_EQ(ReadState(*db, last_line_), before);
  }
  ASSERT_FALSE(HasFailure());

  unsigned seed = std::random_device()();
  if (const char* s = std::getenv("TAVLO_KILL_SEED")) seed = std::strtoul(s, nullptr, 10);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (TAVLO_KILL_SEED)");
  std::mt19937 random(seed);
  int landed = 0, after_commit = 0, mid_transaction = 0, attempt = 0;
  const Clock::time_point deadline = Clock::now() + kBudget;
  for (; landed < kKills && attempt < kAttempts && Clock::now() < deadline; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    const bool replace = attempt % 2 == 1;
    std::uniform_int_distribution<int64_t> moment(0, window.count());
    PutEarlierTextFile();
    Clock::time_point start = Clock::now();
    pid_t pid = StartTavlo(RunArgs(replace));
    ASSERT_GT(pid, 0);
    Outcome out = KillAt(pid, start, Clock::duration(moment(random)));
    if (sqlite && FileExists(database_.db() + "-journal")) ++mid_transaction;
    ASSERT_EQ(Named(tmp, ""), std::vector<std::string>{});
    // At most the folder of the run killed last: each run removes those of
    // the runs killed before it.
    ASSERT_LE(Named(database_.File(""), ".tavlo-").size(), 1u);

    std::unique_ptr<Engine> db = database_.Open();
    ASSERT_NE(db, nullptr);
    if (sqlite) {
      EXPECT_EQ(QueryRows(*db, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    } else {
      ASSERT_TRUE(Settled(*db)) << "the killed run's session lingers on the server";
    }
    const State now = ReadState(*db, last_line_);
    const std::string text = TextFile();
    if (!out.killed) {
      // Ended before its kill: it must be whole, and runs are quicker now.
      ASSERT_EQ(out.exit_code, 0);
      ASSERT_TRUE(now == whole[replace]) << Differences(now, whole[replace]);
      ASSERT_EQ(text, whole_text[replace]);
      window = std::min(window, out.ran);
    } else if (now == before) {
      ASSERT_EQ(text, kEarlierText) << "a killed run that was not recorded left its text file";
      ++landed;
      continue;
    } else {
      ASSERT_TRUE(text == kEarlierText || text == whole_text[replace])
          << "a run killed after its commit left a text file of " << text.size() << " bytes";
      // Killed after its commit: whole, or the run was cut.
      ASSERT_TRUE(now == whole[replace])
          << (replace ? "a killed replacing run" : "a killed new run")
          << " left neither the state before nor that of a complete run; against before:\n"
          << Differences(now, before) << "against a complete run:\n"
          << Differences(now, whole[replace]);
      ++after_commit;
    }
    Undo(*db, replace);
    ASSERT_EQ(ReadState(*db, last_line_), before);
  }
  RecordProperty("kills", landed);
  RecordProperty("attempts", attempt);
  RecordProperty("after_commit", after_commit);
  // The moments aim within a run whatever the machine's load; a slow machine
  // may make fewer attempts in the time given.
  EXPECT_GE(landed, 5);
  EXPECT_GE(landed, attempt * 3 / 4)
      << landed << " of " << attempt << " runs were killed before their end (" << after_commit
      << " after their commit)";
  if (sqlite) {
    EXPECT_GE(mid_transaction, 3);
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, KillTest, ::testing::ValuesIn(TestEngines()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace tavlo::testing
