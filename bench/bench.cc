// The benchmark of a whole bonus run: makes the demo company of N employees
// (`tavlo init --demo N --seed 42`), times `tavlo run` on it (trace off,
// destination "Archivo"), then with the trace on for every employee, and the
// floor: every row the run reads stepped out to the client once and every
// row it writes written once, in the fewest statements, on the same database
// (bench/floor_ENGINE.sql).
//
//   tavlo_bench [--sizes 1000,10000,100000] [--dir out/bench] [--db URL] [--repeat R]
//               [--mode run|import] [--concurrent K] [--destinations D,D]
//
// R turns (default 3) each time the run, then its floor, then the traced run:
// each time shown is the best of its R, each ratio the middle one of the R
// turns' own (run / floor, traced / run), so that the two times of a ratio
// meet the machine in the same state.
// Beside the time, a run's peak memory (its largest resident set), the peak
// size of its temporary folder (the runs' TMPDIR, sampled while they run)
// and, on SQLite, the statements it sent per employee read (the command
// counts them when TAVLO_STATEMENT_COUNT names a file) are shown. With two
// sizes or more, the largest is set against the smallest. --destinations
// also times the run to each destination named ("Archivo", "Disco" with
// --print, "MetaFile"), with its peak memory and temporary disk.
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
#include <libpq-fe.h>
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
#include "tavlo/schema.h"

namespace tavlo::bench {
namespace {

struct Measure {
  double seconds = 0;
  long peak_kib = 0;
  int exit_code = -1;
  double temp_mib = 0;     // the largest the runs' temporary folder grew
  int64_t statements = 0;  // sent to SQLite, when counted
};

// Where the runs make their temporary files (TMPDIR), watched for its size,
// and the file the command adds its count of SQLite statements to.
struct Watch {
  std::string temp_dir;
  std::string count_file;
};
Watch watch;

// Bytes of the files under `dir`.
uintmax_t FolderBytes(const std::string& dir) {
  std::error_code ec;
  uintmax_t bytes = 0;
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code size_ec;
    if (it->is_regular_file(size_ec)) {
      uintmax_t n = it->file_size(size_ec);
      if (!size_ec) bytes += n;
    }
  }
  return bytes;
}

int64_t CountedStatements() {
  std::ifstream in(watch.count_file);
  int64_t total = 0, n = 0;
  while (in >> n) total += n;
  return total;
}

pid_t StartTavlo(const std::vector<std::string>& args) {
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv{const_cast<char*>(TAVLO_BINARY)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    if (!watch.temp_dir.empty()) setenv("TMPDIR", watch.temp_dir.c_str(), 1);
    if (!watch.count_file.empty()) setenv("TAVLO_STATEMENT_COUNT", watch.count_file.c_str(), 1);
    execv(TAVLO_BINARY, argv.data());
    _exit(127);
  }
  return pid;
}

// Runs the commands of `runs` at once; the time is until the last ends, the
// peak the largest, the exit code the first that is not 0.
// The temporary folder is sampled while they run (every millisecond or so,
// from this process), when one is watched.
Measure RunTogether(const std::vector<std::vector<std::string>>& runs) {
  Measure m;
  if (!watch.count_file.empty()) std::filesystem::remove(watch.count_file);
  auto start = std::chrono::steady_clock::now();
  std::vector<pid_t> pids;
  for (const auto& args : runs) pids.push_back(StartTavlo(args));
  m.exit_code = 0;
  uintmax_t temp_peak = 0;
  size_t ended = 0;
  std::vector<bool> done(pids.size(), false);
  while (ended < pids.size()) {
    for (size_t i = 0; i < pids.size(); ++i) {
      if (done[i]) continue;
      int status = 0;
      struct rusage ru {};
      pid_t got = wait4(pids[i], &status, watch.temp_dir.empty() ? 0 : WNOHANG, &ru);
      if (got != pids[i]) continue;
      done[i] = true;
      ++ended;
      if (ended == pids.size()) {
        m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      }
      m.peak_kib = std::max(m.peak_kib, ru.ru_maxrss);
      int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      if (m.exit_code == 0) m.exit_code = code;
    }
    if (ended < pids.size() && !watch.temp_dir.empty()) {
      temp_peak = std::max(temp_peak, FolderBytes(watch.temp_dir));
      usleep(1000);
    }
  }
  m.temp_mib = static_cast<double>(temp_peak) / (1024.0 * 1024.0);
  if (!watch.count_file.empty()) m.statements = CountedStatements();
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

// Whether the SQLite database at `db`, made by an earlier call, has the
// schema that init makes today (its indexes shape the run's reads); one made
// by an older build is made again.
bool CurrentSchema(const std::string& db) {
  auto engine = Open(db, false);
  std::unique_ptr<ResultSet> r;
  Check(engine->Query("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL",
                      {}, &r),
        "schema");
  int64_t indexes = r->Next() ? r->Integer(0) : -1;
  std::string script(SchemaScript("sqlite"));
  int64_t wanted = 0;
  for (size_t at = script.find("CREATE INDEX"); at != std::string::npos;
       at = script.find("CREATE INDEX", at + 1)) {
    ++wanted;
  }
  if (indexes == wanted) return true;
  engine.reset();
  std::filesystem::remove(db);
  return false;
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

// The statements of a floor's script (bench/floor_ENGINE.sql), each ended
// by ";" at the end of a line, without the comment lines before them.
std::vector<std::string> FloorStatements(const std::string& engine) {
  std::string sql = ReadText(std::string(TAVLO_SOURCE_DIR) + "/bench/floor_" + engine + ".sql");
  std::vector<std::string> statements;
  for (size_t at = 0; at < sql.size();) {
    size_t end = sql.find(";\n", at);
    if (end == std::string::npos) end = sql.size();
    std::string statement = sql.substr(at, end - at);
    at = end + 2;
    while (statement.starts_with("--") || statement.starts_with("\n")) {
      size_t line = statement.find('\n');
      statement.erase(0, line == std::string::npos ? statement.size() : line + 1);
    }
    if (!statement.empty()) statements.push_back(statement);
  }
  return statements;
}

// Ends the benchmark when `r` is not of the status wanted.
void CheckPg(PGconn* conn, PGresult* r, ExecStatusType wanted, const std::string& statement) {
  if (PQresultStatus(r) != wanted) {
    std::fprintf(stderr, "tavlo_bench: floor: %s\n%s\n", PQerrorMessage(conn), statement.c_str());
    std::exit(1);
  }
}

// The PostgreSQL floor on a connection of its own, opened before the clock
// starts: each COPY ... TO STDOUT steps its rows out to the benchmark, which
// takes every row through PQgetCopyData(); the other statements (the
// transaction and the novelties' insert) are sent and their outcome read.
// Returns the bytes of the rows read.
size_t PostgresFloor(PGconn* conn, const std::vector<std::string>& statements) {
  size_t bytes = 0;
  for (const std::string& statement : statements) {
    PGresult* r = PQexec(conn, statement.c_str());
    if (!statement.starts_with("COPY")) {
      CheckPg(conn, r, PGRES_COMMAND_OK, statement);
      PQclear(r);
      continue;
    }
    CheckPg(conn, r, PGRES_COPY_OUT, statement);
    PQclear(r);
    char* row = nullptr;
    int n;
    while ((n = PQgetCopyData(conn, &row, 0)) > 0) {
      bytes += static_cast<size_t>(n);
      PQfreemem(row);
    }
    if (n == -2) CheckPg(conn, nullptr, PGRES_COPY_OUT, statement);
    r = PQgetResult(conn);
    CheckPg(conn, r, PGRES_COMMAND_OK, statement);
    PQclear(r);
    while ((r = PQgetResult(conn)) != nullptr) PQclear(r);
  }
  return bytes;
}

// The floor's script for the engine (bench/floor_ENGINE.sql), without
// parameters, in its own transaction; the benchmark is the client. On
// SQLite each statement goes on its own, and every cell of every row a
// SELECT gives is read as text. On PostgreSQL (`url`) the rows come out of
// COPY ... TO STDOUT, each read once (PostgresFloor()).
double Floor(Engine& db, const std::string& url) {
  std::vector<std::string> statements = FloorStatements(std::string(db.Kind()));
  size_t bytes = 0;
  double seconds = 0;
  if (db.Kind() != "sqlite") {
    const char* keys[] = {"dbname", nullptr};
    const char* values[] = {url.c_str(), nullptr};
    PGconn* conn = PQconnectdbParams(keys, values, 1);
    if (PQstatus(conn) != CONNECTION_OK) {
      std::fprintf(stderr, "tavlo_bench: floor: %s\n", PQerrorMessage(conn));
      std::exit(1);
    }
    auto start = std::chrono::steady_clock::now();
    bytes = PostgresFloor(conn, statements);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    PQfinish(conn);
  } else {
    auto start = std::chrono::steady_clock::now();
    for (const std::string& statement : statements) {
      if (!statement.starts_with("SELECT")) {
        Check(db.ExecScript(statement), "floor");
        continue;
      }
      std::unique_ptr<ResultSet> rows;
      Check(db.Query(statement, {}, &rows), "floor");
      const int columns = rows->ColumnCount();
      Found row;
      while ((row = rows->Next())) {
        for (int c = 0; c < columns; ++c) bytes += rows->TextView(c).size();
      }
      Check(row.status, "floor");
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  if (bytes == 0) std::fprintf(stderr, "tavlo_bench: the floor read nothing\n");
  Check(db.Exec("DELETE FROM NVN WHERE ENVIO = 'F'"), "floor clean-up");
  return seconds;
}

// The employees the benchmark's run reads: type QUIN, class 01, active.
int64_t RunEmployees(Engine& db) {
  std::unique_ptr<ResultSet> r;
  Check(db.Query("SELECT COUNT(*) FROM EMP WHERE TIPO_NOM = 'QUIN' AND CLASE_NOM = '01'"
                 " AND ESTADO = ' '",
                 {}, &r),
        "count");
  return r->Next() ? r->Integer(0) : 0;
}

void SetTrace(Engine& db, bool on) {
  Check(db.Exec("UPDATE CVR SET VALOR = ? WHERE CONCEPTO = 'PRIM' AND VARIABLE = 'DEBUG'",
                {Value::TextValue(on ? "1" : "0")}),
        "trace switch");
}

void Prepare(Engine& db) { Check(db.ExecScript("DELETE FROM NVN; DELETE FROM RRU;"), "clean-up"); }

// The middle value (of the two middle ones, their mean).
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  if (n == 0) return 0;
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The best of `repeat` runs, each on a database without novelties.
Measure BestRun(Engine& db, const std::vector<std::vector<std::string>>& runs, int repeat) {
  Measure best;
  for (int i = 0; i < repeat; ++i) {
    Prepare(db);
    Measure m = RunTogether(runs);
    if (m.exit_code != 0) return m;
    if (i == 0 || m.seconds < best.seconds) best.seconds = m.seconds;
    best.peak_kib = std::max(best.peak_kib, m.peak_kib);
    best.temp_mib = std::max(best.temp_mib, m.temp_mib);
    best.statements = m.statements;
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
  std::vector<std::string> destinations;
  const char* usage =
      "usage: tavlo_bench [--sizes N,N] [--dir DIR] [--db URL] [--repeat R]"
      " [--mode run|import] [--concurrent K] [--destinations D,D]\n";
  for (int i = 1; i < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(usage, stdout);
      return 0;
    }
    if (i + 1 >= argc) {
      // An option without its value.
      std::fputs(usage, stderr);
      return 2;
    }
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
    } else if (a == "--destinations") {
      std::stringstream ss(argv[i + 1]);
      std::string item;
      while (std::getline(ss, item, ',')) destinations.push_back(item);
    } else if (a == "--concurrent") {
      concurrent = std::clamp(std::atoi(argv[i + 1]), 2, 4);
    } else {
      std::fputs(usage, stderr);
      return 2;
    }
  }
  std::filesystem::create_directories(dir);
  if (mode == "import") return ImportBench(sizes, dir, url, repeat);
  if (!url.empty()) sizes.resize(1);
  std::printf("cores: %ld; times the best of %d, ratios the middle of %d turns\n",
              sysconf(_SC_NPROCESSORS_ONLN), repeat, repeat);
  std::printf("%-8s %9s %12s %10s %9s %7s %9s %7s %9s %10s\n", "N", "run s", "employees/s",
              "peak MiB", "floor s", "ratio", "trace s", "ratio", "temp MiB", "stmts/emp");
  watch.temp_dir = dir + "/tmp";
  watch.count_file = dir + "/statements.count";
  std::filesystem::create_directories(watch.temp_dir);
  struct Row {
    int64_t n;
    Measure plain;
  };
  std::vector<Row> rows;
  std::vector<std::string> lines;
  for (int64_t n : sizes) {
    std::string db = url.empty() ? dir + "/payroll-" + std::to_string(n) + ".db" : url;
    bool fresh = !url.empty() || !std::filesystem::exists(db) || !CurrentSchema(db);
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
    int64_t employees = RunEmployees(*engine);
    std::string base = dir + "/prima-" + std::to_string(n);
    std::vector<std::string> args{"run",      "--db",     db,        "--concept",  "PRIM",
                                  "--period", "24",       "--class", "01",         "--destination",
                                  "Archivo",  "--output", base,      "--no-print", "--run-number",
                                  "1"};
    // The run, its floor and the traced run one after the other, so that
    // the three meet the machine in the same state: each ratio is taken
    // within one such turn, and the middle one of the turns is shown, which
    // a machine whose speed drifts between turns moves least.
    Measure plain, traced;
    double floor = 0;
    std::vector<double> to_floor, to_plain;
    for (int i = 0; i < repeat; ++i) {
      Measure m = BestRun(*engine, {args}, 1);
      if (m.exit_code != 0) {
        plain = m;
        break;
      }
      if (i == 0 || m.seconds < plain.seconds) plain.seconds = m.seconds;
      plain.peak_kib = std::max(plain.peak_kib, m.peak_kib);
      plain.temp_mib = std::max(plain.temp_mib, m.temp_mib);
      plain.statements = m.statements;
      plain.exit_code = 0;
      Prepare(*engine);
      double f = Floor(*engine, db);
      if (i == 0 || f < floor) floor = f;
      SetTrace(*engine, true);
      Measure t = BestRun(*engine, {args}, 1);
      SetTrace(*engine, false);
      if (t.exit_code != 0) {
        traced = t;
        break;
      }
      if (i == 0 || t.seconds < traced.seconds) traced.seconds = t.seconds;
      traced.exit_code = 0;
      to_floor.push_back(m.seconds / f);
      to_plain.push_back(t.seconds / m.seconds);
    }
    if (plain.exit_code != 0 || traced.exit_code != 0) {
      std::fprintf(stderr, "tavlo_bench: tavlo run exited %d / %d\n", plain.exit_code,
                   traced.exit_code);
      return 1;
    }
    std::string per_employee = "-";
    if (plain.statements > 0 && employees > 0) {
      char b[32];
      std::snprintf(b, sizeof(b), "%.2f", static_cast<double>(plain.statements) / employees);
      per_employee = b;
    }
    std::printf("%-8lld %9.3f %12.0f %10.1f %9.3f %7.2f %9.3f %7.2f %9.1f %10s\n",
                static_cast<long long>(n), plain.seconds, n / plain.seconds,
                plain.peak_kib / 1024.0, floor, Median(to_floor), traced.seconds, Median(to_plain),
                plain.temp_mib, per_employee.c_str());
    std::fflush(stdout);
    rows.push_back({n, plain});
    for (const std::string& destination : destinations) {
      std::vector<std::string> run = args;
      run[10] = destination;
      run[12] = base + "-" + destination;
      if (destination == "Disco") run[13] = "--print";
      Measure m = BestRun(*engine, {run}, repeat);
      if (m.exit_code != 0) {
        std::fprintf(stderr, "tavlo_bench: a run to %s exited %d\n", destination.c_str(),
                     m.exit_code);
        return 1;
      }
      char line[160];
      std::snprintf(line, sizeof(line), "%-8lld %-10s %-10s %9.3f %10.1f %9.1f",
                    static_cast<long long>(n), destination.c_str(),
                    destination == "Disco" ? "--print" : "--no-print", m.seconds,
                    m.peak_kib / 1024.0, m.temp_mib);
      lines.push_back(line);
    }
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
  if (rows.size() >= 2) {
    const Row& small = rows.front();
    const Row& large = rows.back();
    std::printf("%lld against %lld employees: %.2f times the time, %.2f times the peak memory\n",
                static_cast<long long>(large.n), static_cast<long long>(small.n),
                large.plain.seconds / small.plain.seconds,
                static_cast<double>(large.plain.peak_kib) / small.plain.peak_kib);
  }
  if (!lines.empty()) {
    std::printf("\n%-8s %-10s %-10s %9s %10s %9s\n", "N", "destination", "print", "run s",
                "peak MiB", "temp MiB");
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  }
  return 0;
}

}  // namespace
}  // namespace tavlo::bench

int main(int argc, char** argv) { return tavlo::bench::Main(argc, argv); }
