// Helpers of the end-to-end tests that read back what a run wrote: a demo
// company on either engine, runs of the demo concept, outside commands to
// read page images and PDFs, and the text of files line by line.
//
// Thread safety: none; each test uses its own objects.
// Failure contract: setup errors fail the test (ADD_FAILURE / ASSERT).
#ifndef TAVLO_TESTS_RUN_OUTPUTS_H_
#define TAVLO_TESTS_RUN_OUTPUTS_H_

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/testing/testing.h"

namespace tavlo::testing {

struct ShellResult {
  int exit_code = -1;
  std::string out;
};

// Runs `command` with /bin/sh, standard output captured.
inline ShellResult Shell(const std::string& command) {
  ShellResult r;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return r;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int status = pclose(p);
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  return r;
}

// `s` in single quotes for the shell.
inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The comma-terminated values of one line of the text file; `terminated`
// tells whether the line ends in a comma.
inline std::vector<std::string> Values(const std::string& line, bool* terminated) {
  std::vector<std::string> values;
  size_t start = 0;
  for (size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1) {
    values.push_back(line.substr(start, comma - start));
  }
  *terminated = start == line.size();
  return values;
}

// The number after `label` in the run's summary, as text ("" when missing).
inline std::string SummaryValue(const std::string& out, const std::string& label) {
  size_t at = out.find(label + ": ");
  if (at == std::string::npos) return "";
  at += label.size() + 2;
  return out.substr(at, out.find('\n', at) - at);
}

// A demo company on one engine, and runs of its concept PRIM for period 24,
// class 01, each replacing the novelties of the run before.
class DemoRun : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    CommandResult r =
        RunTavlo({"init", "--db", db_.db(), "--demo", std::to_string(kEmployees), "--seed", "11"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }

  CommandResult Run(const std::string& destination, const std::string& base,
                    std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {
        "run",     "--db", db_.db(),        "--concept", "PRIM",     "--period", "24",
        "--class", "01",   "--destination", destination, "--output", base,       "--replace"};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunTavlo(args);
  }

  std::vector<std::string> Rows(const std::string& sql) {
    std::unique_ptr<Engine> db = db_.Open();
    if (db == nullptr) return {};
    return QueryRows(*db, sql);
  }

  static constexpr int kEmployees = 200;
  TestDatabase db_{GetParam()};
};

// DemoRun with a print command of our own, bin/lp, first on the path.
class PrintCommandRun : public DemoRun {
 protected:
  void SetUp() override {
    DemoRun::SetUp();
    bin_ = db_.File("bin");
    std::filesystem::create_directory(bin_);
  }

  // Makes `script` (the lines after "#!/bin/sh") the print command.
  void PrintCommand(const std::string& script) {
    std::ofstream(bin_ + "/lp") << "#!/bin/sh\n" << script;
    std::filesystem::permissions(bin_ + "/lp", std::filesystem::perms::owner_all);
  }

  // A run of the demo concept in `dir`, with $PRINTER set to "hall", the
  // `settings` ("NAME=VALUE ...", quoted already) and the print command of
  // our own first on the path.
  CommandResult RunIn(const std::string& dir, const std::vector<std::string>& extra,
                      const std::string& settings = "") {
    std::string command = "cd " + Quote(dir) + " && " + settings +
                          " PRINTER=hall PATH=" + Quote(bin_) + ":\"$PATH\" " +
                          Quote(TAVLO_BINARY) + " run --db " + Quote(db_.db()) +
                          " --concept PRIM --period 24 --class 01 --replace";
    for (const std::string& e : extra) command += " " + Quote(e);
    std::string err = db_.File("err");
    ShellResult shell = Shell(command + " 2>" + Quote(err) + " </dev/null");
    CommandResult r;
    r.exit_code = shell.exit_code;
    r.out = shell.out;
    r.err = ReadFile(err);
    return r;
  }

  std::string bin_;
};

}  // namespace tavlo::testing

#endif  // TAVLO_TESTS_RUN_OUTPUTS_H_
