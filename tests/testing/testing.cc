/*
 * Gives tests their scratch folders, databases and runs of the `tavlo` binary. A TestDatabase
 * picks a location when built, opens engines on it on request, and drops a server database in its
 * destructor. Query helpers turn rows into strings for comparison. Command runs fork, send the
 * child's output to files in a TempDir, wait, and read the files back. Errors are mostly recorded
 * with ADD_FAILURE, which does not stop the calling function.
 */
#include "tests/testing/testing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tavlo/schema.h"

#ifndef TAVLO_BINARY
#define TAVLO_BINARY "tavlo"
#endif

namespace tavlo::testing {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "tavlo-test-XXXXXX").string();
  // mkdtemp replaces the X's inside tmpl's own buffer, so tmpl holds the real folder name
  // afterwards.
  char* p = mkdtemp(tmpl.data());
  if (p == nullptr) ADD_FAILURE() << "mkdtemp failed";
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // With `ec` a file system error is reported there, not thrown; an exception leaving a destructor
  // would end the test process.
  std::filesystem::remove_all(path_, ec);
}

std::unique_ptr<Engine> NewDatabase(const std::string& path) {
  Status st;
  auto db = OpenSqlite(path, /*create=*/true, &st);
  if (!db) {
    ADD_FAILURE() << "open " << path << ": " << st.message();
    return nullptr;
  }
  st = db->ExecScript(SchemaScript(db->Kind()));
  // The engine is still returned when only the schema failed; null means the open failed.
  if (!st.ok()) ADD_FAILURE() << "schema: " << st.message();
  return db;
}

void Exec(Engine& db, const std::string& sql) {
  Status st = db.ExecScript(sql);
  if (!st.ok()) ADD_FAILURE() << sql << ": " << st.message();
}

std::vector<std::string> QueryRows(Engine& db, const std::string& sql) {
  std::vector<std::string> out;
  std::unique_ptr<ResultSet> rows;
  Status st = db.Query(sql, {}, &rows);
  if (!st.ok()) {
    ADD_FAILURE() << sql << ": " << st.message();
    return out;
  }
  Found row;
  // `row` turns false both at the end of the rows and on an error, so its status is checked after
  // the loop.
  while ((row = rows->Next())) {
    std::string line;
    for (int i = 0; i < rows->ColumnCount(); ++i) {
      if (i > 0) line += "|";
      line += rows->IsNull(i) ? "NULL" : rows->Text(i);
    }
    out.push_back(line);
  }
  if (!row.status.ok()) ADD_FAILURE() << sql << ": " << row.status.message();
  return out;
}

std::string QueryText(Engine& db, const std::string& sql) {
  auto rows = QueryRows(db, sql);
  // Relies on QueryRows' joining: "3|x" gives "3". A first column that is NULL gives "NULL", not
  // "".
  if (rows.empty()) return "";
  auto bar = rows[0].find('|');
  return bar == std::string::npos ? rows[0] : rows[0].substr(0, bar);
}

std::vector<std::string> TestEngines() { return {"sqlite", "postgresql"}; }

namespace {

// The URL of `url` with its database name replaced by `name`.
std::string WithDatabase(const std::string& url, const std::string& name) {
  size_t scheme = url.find("://");
  size_t start = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  if (start == std::string::npos) return url + "/" + name;
  size_t end = url.find('?', start);
  return url.substr(0, start + 1) + name + (end == std::string::npos ? "" : url.substr(end));
}

std::unique_ptr<Engine> OpenOrFail(const std::string& db, bool create) {
  Status st;
  auto engine = OpenEngine(db, create, &st);
  if (!engine) ADD_FAILURE() << "open database: " << st.message();
  return engine;
}

}  // namespace

TestDatabase::TestDatabase(const std::string& engine) : engine_(engine) {
  if (engine_ != "postgresql") {
    db_ = dir_.File("test.db");
    return;
  }
  std::string server = std::getenv("TAVLO_PG_URL") ? std::getenv("TAVLO_PG_URL") : "";
  if (server.empty()) {
    // GTEST_SKIP returns a void expression, which a constructor may not do, so it sits in a
    // lambda. It leaves only the lambda, hence the return below.
    [] { GTEST_SKIP() << "TAVLO_PG_URL is not set"; }();
    return;
  }
  static std::atomic<int> counter{0};
  // The process id separates test binaries running at once, the counter databases within one:
  // tavlo_t4242_0, then tavlo_t4242_1.
  pg_name_ = "tavlo_t" + std::to_string(getpid()) + "_" + std::to_string(counter++);
  auto admin = OpenOrFail(server, false);
  if (!admin) return;
  // Process ids are reused, so a database left by an earlier process could have this name and make
  // CREATE fail.
  admin->Exec("DROP DATABASE IF EXISTS " + pg_name_);
  Status st = admin->Exec("CREATE DATABASE " + pg_name_);
  if (!st.ok()) ADD_FAILURE() << "create database " << pg_name_ << ": " << st.message();
  db_ = WithDatabase(server, pg_name_);
}

TestDatabase::~TestDatabase() {
  // Empty for an SQLite file and for a skipped test: there is no server database to drop.
  if (pg_name_.empty()) return;
  auto admin = OpenOrFail(std::getenv("TAVLO_PG_URL"), false);
  // FORCE ends sessions still connected to the database, which would otherwise make the drop fail.
  if (admin) admin->Exec("DROP DATABASE IF EXISTS " + pg_name_ + " WITH (FORCE)");
}

std::unique_ptr<Engine> TestDatabase::Open() const {
  if (db_.empty()) return nullptr;  // skipped
  return OpenOrFail(db_, true);
}

std::unique_ptr<Engine> TestDatabase::OpenWithSchema() const {
  auto engine = Open();
  if (!engine) return nullptr;
  Status st = engine->ExecScript(SchemaScript(engine->Kind()));
  if (!st.ok()) ADD_FAILURE() << "schema: " << st.message();
  return engine;
}

namespace {

std::string Slurp(int fd) {
  std::string s;
  char buf[65536];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, n);
  return s;
}

}  // namespace

void ExecTavlo(const std::vector<std::string>& args) {
  std::vector<char*> argv = {const_cast<char*>(TAVLO_BINARY)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(TAVLO_BINARY, argv.data());
  // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied from the
  // forking test process.
  _exit(127);
}

CommandResult RunTavlo(const std::vector<std::string>& args) { return RunTavloWith({}, args); }

CommandResult RunTavloWith(const std::vector<std::string>& env,
                           const std::vector<std::string>& args) {
  CommandResult r;
  TempDir tmp;
  // Files, unlike pipes, cannot fill up and block the child while the parent sits in waitpid.
  std::string out_path = tmp.File("out"), err_path = tmp.File("err");
  pid_t pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // Cleared before `env` is applied, so that the caller's own language settings survive.
    for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(var);
    for (const std::string& setting : env) putenv(const_cast<char*>(setting.c_str()));
    ExecTavlo(args);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal leaves exit_code at -1.
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  int fd = open(out_path.c_str(), O_RDONLY);
  r.out = Slurp(fd);
  close(fd);
  fd = open(err_path.c_str(), O_RDONLY);
  r.err = Slurp(fd);
  close(fd);
  return r;
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

std::string CaptureCommand(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// The names in `dir` that start with `prefix`.
std::vector<std::string> Named(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> names;
  std::error_code ec;
  // On an unreadable folder this constructor yields the end iterator, so the loop is skipped.
  // Entries come in no set order.
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    std::string name = e.path().filename().string();
    if (name.starts_with(prefix)) names.push_back(name);
  }
  return names;
}

}  // namespace tavlo::testing
