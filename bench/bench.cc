// The benchmark of a whole bonus run: makes the demo company of N employees
// (`tavlo init --demo N --seed 42`), times `tavlo run` on it (trace off,
// destination "Archivo"), then with the trace on for every employee, and the
// floor: the rows the run reads and writes, read and written by the engine
// in the fewest statements, on the same database (bench/floor_ENGINE.sql).
//
//   tavlo_bench [--sizes 1000,10000,100000] [--dir out/bench] [--db URL] [--repeat R]
//               [--mode run|import] [--concurrent K]
//
// Each figure is the best of R runs (default 3), the floor's too.
// With --db a PostgreSQL URL, the company is made there (one size, the first
// of --sizes, its tables dropped first) instead of in SQLite files.
// With --concurrent K (2 to 4), K runs of different keys (periods 24 and 12,
// classes 01 and 02) are also started at once, and the time until the last
// ends is set against the one run's.
//
// --mode import times the move of a company instead: the demo company (an
// SQLite file) is written out by `tavlo export` and the files are loaded by
// `tavlo import` into a new SQLite file, or into the database of --db (its
// tables dropped before each load).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tavlo/calendar.h"
#include "tavlo/engine.h"
#include "tavlo/records.h"

namespace tavlo::bench {
namespace {

struct Measure {
  double seconds = 0;
  long peak_kib = 0;
  int exit_code = -1;
};

pid_t StartTavlo(const std::vector<std::string>& args) {
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv{const_cast<char*>(TAVLO_BINARY)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    execv(TAVLO_BINARY, argv.data());
    _exit(127);
  }
  return pid;
}

// Runs the commands of `runs` at once; the time is until the last ends, the
// peak the largest, the exit code the first that is not 0.
Measure RunTogether(const std::vector<std::vector<std::string>>& runs) {
  Measure m;
  auto start = std::chrono::steady_clock::now();
  std::vector<pid_t> pids;
  for (const auto& args : runs) pids.push_back(StartTavlo(args));
  m.exit_code = 0;
  for (pid_t pid : pids) {
    int status = 0;
    struct rusage ru {};
    wait4(pid, &status, 0, &ru);
    m.peak_kib = std::max(m.peak_kib, ru.ru_maxrss);
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (m.exit_code == 0) m.exit_code = code;
  }
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return m;
}

Measure RunTavlo(const std::vector<std::string>& args) { return RunTogether({args}); }

std::string ReadText(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::unique_ptr<Engine> Open(const std::string& db, bool create) {
  Status st;
  auto engine = OpenEngine(db, create, &st);
  if (!engine) {
    std::fprintf(stderr, "tavlo_bench: %s\n", st.message().c_str());
    std::exit(2);
  }
  return engine;
}

void Check(const Status& st, const char* what) {
  if (!st.ok()) {
    std::fprintf(stderr, "tavlo_bench: %s: %s\n", what, st.message().c_str());
    std::exit(2);
  }
}

// The demo company of `employees` in `db`, made by the command.
void MakeDemo(const std::string& db, int64_t employees) {
  Measure m = RunTavlo({"init", "--db", db, "--demo", std::to_string(employees), "--seed", "42"});
  if (m.exit_code != 0) {
    std::fprintf(stderr, "tavlo_bench: tavlo init exited %d\n", m.exit_code);
    std::exit(2);
  }
}

// Drops every payroll table of the database at `url`, so that init finds it
// empty.
void DropTables(const std::string& url) {
  size_t count = 0;
  const TableDesc* const* tables = AllTables(&count);
  std::string sql = "DROP TABLE IF EXISTS ";
  for (size_t t = 0; t < count; ++t) sql += std::string(t == 0 ? "" : ", ") + tables[t]->name;
  Check(Open(url, true)->ExecScript(sql + " CASCADE;"), "drop");
}

double Floor(Engine& db) {
  std::string sql =
      ReadText(std::string(TAVLO_SOURCE_DIR) + "/bench/floor_" + std::string(db.Kind()) + ".sql");
  if (db.Kind() == "postgresql") {
    // A script of its own transaction, without parameters.
    auto start = std::chrono::steady_clock::now();
    Check(db.ExecScript(sql), "floor");
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Check(db.Exec("DELETE FROM NVN WHERE ENVIO = 'F'"), "floor clean-up");
    return seconds;
  }
  std::vector<Value> params{Value::TextValue(IsoDate(Today()))};
  // The demo's ranges: pay from F_IniAcu to F_InicialPr, the projection's
  // sample over the PrdPry (4) half-month periods before F_InicialPr.
  for (int i = 0; i < 4; ++i) {
    bool projection = i == 3;
    params.push_back(Value::TextValue(projection ? "2026-10-01" : "2026-07-01"));
    params.push_back(Value::TextValue("2026-12-01"));
  }
  auto start = std::chrono::steady_clock::now();
  Check(db.Begin(), "floor");
  Check(db.Exec(sql, params), "floor");
  Check(db.Commit(), "floor");
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  Check(db.Exec("DELETE FROM NVN WHERE ENVIO = 'F'"), "floor clean-up");
  return seconds;
}

void SetTrace(Engine& db, bool on) {
  Check(db.Exec("UPDATE CVR SET VALOR = ? WHERE CONCEPTO = 'PRIM' AND VARIABLE = 'DEBUG'",
                {Value::TextValue(on ? "1" : "0")}),
        "trace switch");
}

void Prepare(Engine& db) { Check(db.ExecScript("DELETE FROM NVN; DELETE FROM RRU;"), "clean-up"); }

// The best of `repeat` runs, each on a database without novelties.
Measure BestRun(Engine& db, const std::vector<std::vector<std::string>>& runs, int repeat) {
  Measure best;
  for (int i = 0; i < repeat; ++i) {
    Prepare(db);
    Measure m = RunTogether(runs);
    if (m.exit_code != 0) return m;
    if (i == 0 || m.seconds < best.seconds) best.seconds = m.seconds;
    best.peak_kib = std::max(best.peak_kib, m.peak_kib);
    best.exit_code = 0;
  }
  return best;
}

// Rows of every table of the database at `db`.
int64_t RowCount(const std::string& db) {
  auto engine = Open(db, false);
  size_t count = 0;
  const TableDesc* const* tables = AllTables(&count);
  int64_t rows = 0;
  for (size_t t = 0; t < count; ++t) {
    std::unique_ptr<ResultSet> r;
    Check(engine->Query(std::string("SELECT COUNT(*) FROM ") + tables[t]->name, {}, &r), "count");
    if (r->Next()) rows += r->Integer(0);
  }
  return rows;
}

int ImportBench(const std::vector<int64_t>& sizes, const std::string& dir, const std::string& url,
                int repeat) {
  std::printf("cores: %ld; best of %d runs each\n", sysconf(_SC_NPROCESSORS_ONLN), repeat);
  std::printf("%-8s %10s %9s %9s %10s %10s\n", "N", "rows", "export s", "import s", "rows/s",
              "peak MiB");
  for (int64_t n : sizes) {
    std::string source = dir + "/payroll-" + std::to_string(n) + ".db";
    if (!std::filesystem::exists(source)) MakeDemo(source, n);
    std::string files = dir + "/csv-" + std::to_string(n);
    std::filesystem::remove_all(files);
    Measure exported = RunTavlo({"export", "--db", source, files});
    if (exported.exit_code != 0) {
      std::fprintf(stderr, "tavlo_bench: tavlo export exited %d\n", exported.exit_code);
      return 1;
    }
    std::vector<std::string> args{"import", "--db", ""};
    for (const auto& e : std::filesystem::directory_iterator(files)) args.push_back(e.path());
    std::string target = url.empty() ? dir + "/imported-" + std::to_string(n) + ".db" : url;
    args[2] = target;
    Measure best;
    for (int i = 0; i < repeat; ++i) {
      if (url.empty()) {
        std::filesystem::remove(target);
      } else {
        DropTables(url);
      }
      Measure m = RunTavlo(args);
      if (m.exit_code != 0) {
        std::fprintf(stderr, "tavlo_bench: tavlo import exited %d\n", m.exit_code);
        return 1;
      }
      if (i == 0 || m.seconds < best.seconds) best.seconds = m.seconds;
      best.peak_kib = std::max(best.peak_kib, m.peak_kib);
    }
    int64_t rows = RowCount(target);
    std::printf("%-8lld %10lld %9.3f %9.3f %10.0f %10.1f\n", static_cast<long long>(n),
                static_cast<long long>(rows), exported.seconds, best.seconds, rows / best.seconds,
                best.peak_kib / 1024.0);
    std::fflush(stdout);
  }
  return 0;
}

int Main(int argc, char** argv) {
  std::vector<int64_t> sizes{1000, 10000, 100000};
  std::string dir = "out/bench";
  std::string url;
  std::string mode = "run";
  int repeat = 3;
  int concurrent = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--sizes") {
      sizes.clear();
      std::stringstream ss(argv[i + 1]);
      std::string item;
      while (std::getline(ss, item, ',')) sizes.push_back(std::stoll(item));
    } else if (a == "--dir") {
      dir = argv[i + 1];
    } else if (a == "--db") {
      url = argv[i + 1];
    } else if (a == "--repeat") {
      repeat = std::max(1, std::atoi(argv[i + 1]));
    } else if (a == "--mode" &&
               (std::string(argv[i + 1]) == "run" || std::string(argv[i + 1]) == "import")) {
      mode = argv[i + 1];
    } else if (a == "--concurrent") {
      concurrent = std::clamp(std::atoi(argv[i + 1]), 2, 4);
    } else {
      std::fprintf(stderr,
                   "usage: tavlo_bench [--sizes N,N] [--dir DIR] [--db URL] [--repeat R]"
                   " [--mode run|import] [--concurrent K]\n");
      return 2;
    }
  }
  std::filesystem::create_directories(dir);
  if (mode == "import") return ImportBench(sizes, dir, url, repeat);
  if (!url.empty()) sizes.resize(1);
  std::printf("cores: %ld; best of %d runs each\n", sysconf(_SC_NPROCESSORS_ONLN), repeat);
  std::printf("%-8s %9s %12s %10s %9s %7s %9s %7s\n", "N", "run s", "employees/s", "peak MiB",
              "floor s", "ratio", "trace s", "ratio");
  for (int64_t n : sizes) {
    std::string db = url.empty() ? dir + "/payroll-" + std::to_string(n) + ".db" : url;
    bool fresh = !url.empty() || !std::filesystem::exists(db);
    if (fresh) {
      if (!url.empty()) DropTables(url);
      MakeDemo(db, n);
    }
    auto engine = Open(db, false);
    Prepare(*engine);
    if (engine->Kind() == "sqlite") Check(engine->ExecScript("VACUUM;"), "vacuum");
    if (engine->Kind() == "postgresql") {
      // The generated rows are written out before the timing starts, so that
      // no checkpoint of theirs falls into a timed run.
      Check(engine->ExecScript("VACUUM ANALYZE"), "vacuum");
      Check(engine->ExecScript("CHECKPOINT"), "checkpoint");
    }
    std::string base = dir + "/prima-" + std::to_string(n);
    std::vector<std::string> args{"run",      "--db",     db,        "--concept",  "PRIM",
                                  "--period", "24",       "--class", "01",         "--destination",
                                  "Archivo",  "--output", base,      "--no-print", "--run-number",
                                  "1"};
    Measure plain = BestRun(*engine, {args}, repeat);
    double floor = 0;
    for (int i = 0; i < repeat; ++i) {
      Prepare(*engine);
      double f = Floor(*engine);
      if (i == 0 || f < floor) floor = f;
    }
    SetTrace(*engine, true);
    Measure traced = BestRun(*engine, {args}, repeat);
    SetTrace(*engine, false);
    if (plain.exit_code != 0 || traced.exit_code != 0) {
      std::fprintf(stderr, "tavlo_bench: tavlo run exited %d / %d\n", plain.exit_code,
                   traced.exit_code);
      return 1;
    }
    std::printf("%-8lld %9.3f %12.0f %10.1f %9.3f %7.2f %9.3f %7.2f\n", static_cast<long long>(n),
                plain.seconds, n / plain.seconds, plain.peak_kib / 1024.0, floor,
                plain.seconds / floor, traced.seconds, traced.seconds / plain.seconds);
    std::fflush(stdout);
    if (concurrent > 0) {
      const char* keys[4][2] = {{"24", "01"}, {"12", "02"}, {"24", "02"}, {"12", "01"}};
      std::vector<std::vector<std::string>> runs;
      for (int k = 0; k < concurrent; ++k) {
        std::vector<std::string> run = args;
        run[6] = keys[k][0];
        run[8] = keys[k][1];
        run[12] = base + "-" + keys[k][0] + "-" + keys[k][1];
        runs.push_back(run);
      }
      Measure together = BestRun(*engine, runs, repeat);
      if (together.exit_code != 0) {
        std::fprintf(stderr, "tavlo_bench: a run at once exited %d\n", together.exit_code);
        return 1;
      }
      std::printf("  %d runs at once: %.3f s, %.2f times one run, peak %.1f MiB each\n", concurrent,
                  together.seconds, together.seconds / plain.seconds, together.peak_kib / 1024.0);
      std::fflush(stdout);
    }
  }
  return 0;
}

}  // namespace
}  // namespace tavlo::bench

int main(int argc, char** argv) { return tavlo::bench::Main(argc, argv); }
