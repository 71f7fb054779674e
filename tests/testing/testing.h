// Helpers shared by the tests: scratch folders, databases with the schema,
// and running the real `tavlo` binary.
#ifndef TAVLO_TESTS_TESTING_TESTING_H_
#define TAVLO_TESTS_TESTING_TESTING_H_

#include <memory>
#include <string>
#include <vector>

#include "tavlo/engine.h"

namespace tavlo::testing {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Opens (creating) an SQLite database and applies the schema. Fails the test
// on error.
std::unique_ptr<Engine> NewDatabase(const std::string& path);

// Runs `sql` (several statements) on `db`; fails the test on error.
void Exec(Engine& db, const std::string& sql);
// The first column of the first row of `sql` as text ("" when no row).
std::string QueryText(Engine& db, const std::string& sql);
// Every row of `sql`, columns joined by '|'.
std::vector<std::string> QueryRows(Engine& db, const std::string& sql);

// The engines the tests run on: "sqlite" and "postgresql". The list does not
// depend on the environment, since ctest lists the tests when the binary is
// built; a test on "postgresql" is skipped (by its TestDatabase) unless the
// environment variable TAVLO_PG_URL names a server.
std::vector<std::string> TestEngines();

// A database of its own for one test: an SQLite file in a scratch folder, or a
// new database on the PostgreSQL server of TAVLO_PG_URL, dropped when the
// object goes. The database is empty (no schema) until a test makes one.
// Without TAVLO_PG_URL a "postgresql" one skips the test (made as a member of
// the fixture, the test does not run) and db() is empty.
class TestDatabase {
 public:
  explicit TestDatabase(const std::string& engine);
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;
  // What `tavlo --db` takes: the file path or the postgresql:// URL.
  const std::string& db() const { return db_; }
  const std::string& engine() const { return engine_; }
  // Opens it (creating the SQLite file); fails the test on error. Null when
  // the test is skipped.
  std::unique_ptr<Engine> Open() const;
  // Opens it and applies the schema.
  std::unique_ptr<Engine> OpenWithSchema() const;
  // A file name in the test's scratch folder.
  std::string File(const std::string& name) const { return dir_.File(name); }

 private:
  std::string engine_;
  TempDir dir_;
  std::string db_;
  std::string pg_name_;
};

struct CommandResult {
  int exit_code = -1;  // -1: did not exit normally
  std::string out;
  std::string err;
};

// Runs the built `tavlo` binary with `args`, standard input from /dev/null,
// in English whatever the language of the tests' own environment.
CommandResult RunTavlo(const std::vector<std::string>& args);
// RunTavlo() with the language settings "NAME=VALUE" of `env` (LANG,
// LANGUAGE, LC_ALL, LC_MESSAGES) in place of none.
CommandResult RunTavloWith(const std::vector<std::string>& env,
                           const std::vector<std::string>& args);

// In a child process: replaces it with the built `tavlo` binary given
// `args`; exits 127 when it cannot.
[[noreturn]] void ExecTavlo(const std::vector<std::string>& args);

// The whole content of a file ("" when it cannot be read).
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

// What `command`, run with /bin/sh, writes to standard output ("" when it
// cannot be started).
std::string CaptureCommand(const std::string& command);
// The lines of `text`, without their line ends; a last line without one
// counts too.
std::vector<std::string> SplitLines(const std::string& text);
// The names in folder `dir` that start with `prefix` (none when `dir`
// cannot be read).
std::vector<std::string> Named(const std::string& dir, const std::string& prefix);

}  // namespace tavlo::testing

#endif  // TAVLO_TESTS_TESTING_TESTING_H_
