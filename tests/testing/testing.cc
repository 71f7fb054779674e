#include "tests/testing/testing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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
  char* p = mkdtemp(tmpl.data());
  if (p == nullptr) ADD_FAILURE() << "mkdtemp failed";
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::unique_ptr<Engine> NewDatabase(const std::string& path) {
  Status st;
  auto db = OpenSqlite(path, /*create=*/true, &st);
  if (!db) {
    ADD_FAILURE() << "open " << path << ": " << st.message;
    return nullptr;
  }
  st = db->ExecScript(SchemaScript(db->Kind()));
  if (!st.ok) ADD_FAILURE() << "schema: " << st.message;
  return db;
}

void Exec(Engine& db, const std::string& sql) {
  Status st = db.ExecScript(sql);
  if (!st.ok) ADD_FAILURE() << sql << ": " << st.message;
}

std::vector<std::string> QueryRows(Engine& db, const std::string& sql) {
  std::vector<std::string> out;
  std::unique_ptr<ResultSet> rows;
  Status st = db.Query(sql, {}, &rows);
  if (!st.ok) {
    ADD_FAILURE() << sql << ": " << st.message;
    return out;
  }
  while (rows->Next()) {
    std::string line;
    for (int i = 0; i < rows->ColumnCount(); ++i) {
      if (i > 0) line += "|";
      line += rows->IsNull(i) ? "NULL" : rows->Text(i);
    }
    out.push_back(line);
  }
  if (!rows->status().ok) ADD_FAILURE() << sql << ": " << rows->status().message;
  return out;
}

std::string QueryText(Engine& db, const std::string& sql) {
  auto rows = QueryRows(db, sql);
  if (rows.empty()) return "";
  auto bar = rows[0].find('|');
  return bar == std::string::npos ? rows[0] : rows[0].substr(0, bar);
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

CommandResult RunTavlo(const std::vector<std::string>& args) {
  CommandResult r;
  TempDir tmp;
  std::string out_path = tmp.File("out"), err_path = tmp.File("err");
  pid_t pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(TAVLO_BINARY));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(TAVLO_BINARY, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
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

}  // namespace tavlo::testing
