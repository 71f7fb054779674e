// The flags of a run that change what it says and keeps rather than what it
// computes: --json (the summary as one JSON object), --dry-run (everything
// computed and reported, nothing kept), --trace and --trace-employee (the
// trace of CVR's DEBUG and DebugEmp without touching CVR), and `tavlo trace`
// reading the trace back.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/e2e.h"

namespace tavlo::testing {
namespace {

// One field of a JSON text, as Python prints it (json.load, then a Python
// expression on the object `d`): so the text must be valid JSON.
std::string JsonField(const TempDir& dir, const std::string& json, const std::string& expr) {
  auto write = [](const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) return false;
    std::fputs(text.c_str(), f);
    return std::fclose(f) == 0;
  };
  const std::string data = dir.File("summary.json"), program = dir.File("field.py");
  if (!write(data, json) ||
      !write(program,
             "import json, sys\nd = json.load(open(sys.argv[1]))\nprint((" + expr + "))\n")) {
    return "cannot write in " + dir.path();
  }
  std::string out = CaptureCommand("python3 " + program + " " + data + " 2>&1");
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// `text`, a number, with two decimals.
std::string Cents(const std::string& text) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", std::stod(text));
  return buf;
}

class RunFlagsTest : public EngineTest {
 protected:
  void SetUp() override { MakeDemo(db_.db(), 60, 3); }

  CommandResult Run(const std::vector<std::string>& extra, const std::string& klass = "01") {
    std::vector<std::string> args = {
        "run",     "--db", db_.db(),   "--concept",   "PRIM",          "--period", "24",
        "--class", klass,  "--output", db_.File("p"), "--destination", "Archivo"};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunTavlo(args);
  }
  std::vector<std::string> Rows(const std::string& sql) {
    std::unique_ptr<Engine> e = db_.Open();
    return e == nullptr ? std::vector<std::string>{} : QueryRows(*e, sql);
  }
  std::vector<std::string> Novelties() {
    return Rows("SELECT * FROM NVN ORDER BY EMPLEADO, SECUENCIA");
  }
  // The trace lines in RRU, trailing blanks cut, in the order written.
  std::vector<std::string> Trace() { return Rows("SELECT rtrim(LINEA) FROM RRU ORDER BY ID"); }
  std::vector<std::string> TraceVariables() {
    return Rows("SELECT * FROM CVR WHERE VARIABLE IN ('DEBUG', 'DebugEmp') ORDER BY VARIABLE");
  }

  TempDir scratch_;
};

TEST_P(RunFlagsTest, JsonHoldsTheRunItsNoveltiesAndWhatAReplaceChanged) {
  CommandResult r = Run({"--json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string count = Count("SELECT COUNT(*) FROM NVN");
  ASSERT_NE(count, "0");
  EXPECT_EQ(JsonField(scratch_, r.out, "d['novelties']"), count);
  EXPECT_EQ(JsonField(scratch_, r.out, "'%.2f' % d['total_value']"),
            Cents(Count("SELECT SUM(VALOR) FROM NVN")));
  EXPECT_EQ(JsonField(scratch_, r.out, "'%.2f' % d['total_hours']"),
            Cents(Count("SELECT SUM(HORAS) FROM NVN")));
  EXPECT_EQ(JsonField(scratch_, r.out, "d['run']"),
            "{'concept': 'PRIM', 'type': 'QUIN', 'class': '01', 'year': '2026', 'month': '12', "
            "'period': '24', 'prd': '2', 'run_number': '1'}");
  EXPECT_EQ(JsonField(scratch_, r.out, "d['files'], d['dry_run'], d['replaced'], d['warnings']"),
            "(['" + db_.File("p") + ".syt'], False, None, [])");
  EXPECT_EQ(SplitLines(r.out).size(), 1u);
  // Every report line has a novelty or is counted among those without one.
  EXPECT_EQ(std::stoll(JsonField(scratch_, r.out, "d['lines_without_novelty']")),
            static_cast<long long>(SplitLines(ReadFile(db_.File("p") + ".syt")).size()) -
                std::stoll(count));

  // One employee retired: the rerun says it was removed.
  std::string removed = Rows("SELECT EMPLEADO FROM NVN ORDER BY EMPLEADO")[0];
  Change("UPDATE EMP SET ESTADO = 'R' WHERE EMPLEADO = '" + removed + "'");
  r = Run({"--json", "--replace"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(JsonField(scratch_, r.out,
                      "d['replaced']['deleted'], d['replaced']['old_total']['novelties'], "
                      "[n['employee'] for n in d['replaced']['removed']], "
                      "d['replaced']['new_total']['novelties'], d['novelties']"),
            "(" + count + ", " + count + ", ['" + removed + "'], " +
                std::to_string(std::stoi(count) - 1) + ", " + std::to_string(std::stoi(count) - 1) +
                ")");
}

TEST_P(RunFlagsTest, JsonEscapesTextsAndCarriesTheWarnings) {
  // A class nobody has, with a backslash, a tab and an accent.
  const std::string klass = "\\\t\xc3\xb1";
  CommandResult r = Run({"--json"}, klass);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(JsonField(scratch_, r.out, "d['run']['class'] == '\\\\\\t\\u00f1'"), "True");
  EXPECT_NE(r.out.find("\"class\": \"\\\\\\u0009\xc3\xb1\""), std::string::npos) << r.out;
  EXPECT_EQ(JsonField(scratch_, r.out, "d['novelties'], len(d['warnings'])"), "(0, 1)");
  // The note still goes to standard error, word for word as in the JSON.
  EXPECT_NE(r.err.find("tavlo: " + JsonField(scratch_, r.out, "d['warnings'][0]") + "\n"),
            std::string::npos)
      << r.err;
  // The tab shows escaped; the backslash stays.
  EXPECT_NE(r.err.find("tavlo: no active employee of type QUIN, class \\\\x09\xc3\xb1"),
            std::string::npos)
      << r.err;
}

TEST_P(RunFlagsTest, AFailedRunWithJsonPrintsNoJson) {
  ASSERT_EQ(Run({}).exit_code, 0);
  CommandResult r = Run({"--json"});
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("tavlo: the run is recorded already: "), std::string::npos) << r.err;
}

// A stand-in for the print command that records each call in a file.
class StandInPrinter {
 public:
  StandInPrinter() {
    std::string lp = dir_.File("lp");
    std::FILE* f = std::fopen(lp.c_str(), "w");
    std::fprintf(f, "#!/bin/sh\necho \"$@\" >> %s\n", calls().c_str());
    std::fclose(f);
    std::filesystem::permissions(lp, std::filesystem::perms::owner_all);
  }
  std::string calls() const { return dir_.File("calls"); }
  // `args` run as `tavlo` with the stand-in first on PATH, printing on
  // "stand-in"; the exit status.
  std::string Run(const std::vector<std::string>& args) const {
    std::string command = "PATH=" + dir_.path() + ":$PATH PRINTER=stand-in '" TAVLO_BINARY "'";
    for (const std::string& a : args) command += " '" + a + "'";
    return CaptureCommand(command + " >/dev/null 2>&1 </dev/null; echo $?");
  }

 private:
  TempDir dir_;
};

TEST_P(RunFlagsTest, ADryRunKeepsNothingAndSaysSo) {
  ASSERT_EQ(Run({}).exit_code, 0);
  const std::vector<std::string> recorded = Novelties();
  ASSERT_FALSE(recorded.empty());
  Change("UPDATE EMP SET ESTADO = 'R' WHERE EMPLEADO = '" +
         Rows("SELECT EMPLEADO FROM NVN ORDER BY EMPLEADO")[0] + "'");

  const std::string out = db_.File("dry");
  CommandResult r = Run({"--dry-run", "--replace", "--output", out, "--json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Novelties(), recorded);
  EXPECT_FALSE(FileExists(out + ".syt"));
  EXPECT_EQ(JsonField(scratch_, r.out, "d['dry_run'], d['files'], d['novelties']"),
            "(True, ['" + out + ".syt'], " + std::to_string(recorded.size() - 1) + ")");
  EXPECT_TRUE(r.err.ends_with("tavlo: dry run: nothing was written\n")) << r.err;

  r = Run({"--dry-run", "--replace", "--output", out, "--destination", "MetaFile"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("would be written: " + out + ".wsy\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("\nwritten: "), std::string::npos) << r.out;
  EXPECT_FALSE(FileExists(out + ".wsy"));
  EXPECT_FALSE(FileExists(out + "001.wmf"));
  EXPECT_EQ(Novelties(), recorded);

  // The rerun guard answers as for a real run.
  r = Run({"--dry-run"});
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_NE(r.err.find("tavlo: the run is recorded already: "), std::string::npos) << r.err;
}

TEST_P(RunFlagsTest, ADryRunNeverPrints) {
  StandInPrinter lp;
  for (const char* destination : {"Pantalla", "Disco"}) {
    SCOPED_TRACE(destination);
    const std::string out = db_.File(std::string("print-") + destination);
    EXPECT_EQ(lp.Run({"run", "--db", db_.db(), "--concept", "PRIM", "--period", "24", "--class",
                      "01", "--destination", destination, "--output", out, "--print", "--dry-run"}),
              "0\n");
    EXPECT_FALSE(FileExists(lp.calls()));
    EXPECT_FALSE(FileExists(out));
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM NVN"), "0");
  // The same run for real does reach the stand-in.
  EXPECT_EQ(lp.Run({"run", "--db", db_.db(), "--concept", "PRIM", "--period", "24", "--class", "01",
                    "--destination", "Pantalla", "--output", db_.File("real"), "--print"}),
            "0\n");
  EXPECT_TRUE(FileExists(lp.calls()));
}

// The trace of a run with --trace or --trace-employee, against the trace of
// the same run with CVR set as the option says, on a database of its own.
TEST_P(RunFlagsTest, TheTraceOptionsTraceAsCvrWouldWithoutChangingIt) {
  const std::string employee = Rows(
      "SELECT EMPLEADO FROM EMP WHERE CLASE_NOM = '01' AND "
      "TIPO_NOM = 'QUIN' AND ESTADO = ' ' ORDER BY APELLIDO, EMPLEADO")[3];
  struct Case {
    std::vector<std::string> options;
    std::string cvr;
  } cases[] = {
      {{"--trace"}, "UPDATE CVR SET VALOR = '1' WHERE CONCEPTO = 'PRIM' AND VARIABLE = 'DEBUG'"},
      // Any number other than 0 is on, one that a byte cannot hold too.
      {{"--trace"}, "UPDATE CVR SET VALOR = '256' WHERE CONCEPTO = 'PRIM' AND VARIABLE = 'DEBUG'"},
      {{"--trace-employee", employee},
       "INSERT INTO CVR VALUES ('PRIM', 'DebugEmp', '', '" + employee + "')"},
  };
  const std::vector<std::string> variables = TraceVariables();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options[0]);
    TestDatabase other(GetParam());
    MakeDemo(other.db(), 60, 3);
    Exec(*other.Open(), c.cvr);
    std::vector<std::string> args = {
        "run",     "--db", other.db(), "--concept",     "PRIM",          "--period", "24",
        "--class", "01",   "--output", other.File("p"), "--destination", "Archivo"};
    ASSERT_EQ(RunTavlo(args).exit_code, 0);
    std::vector<std::string> expected =
        QueryRows(*other.Open(), "SELECT LINEA FROM RRU ORDER BY ID");
    ASSERT_FALSE(expected.empty());

    std::vector<std::string> options = c.options;
    options.push_back("--replace");
    CommandResult r = Run(options);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(Rows("SELECT LINEA FROM RRU ORDER BY ID"), expected);
    EXPECT_EQ(TraceVariables(), variables);
  }
}

TEST_P(RunFlagsTest, TraceCommandPrintsTheLastTracedRunByEmployee) {
  const std::string employee = Rows(
      "SELECT EMPLEADO FROM EMP WHERE CLASE_NOM = '01' AND "
      "TIPO_NOM = 'QUIN' AND ESTADO = ' ' ORDER BY APELLIDO, EMPLEADO")[2];
  ASSERT_EQ(Run({"--trace-employee", employee}).exit_code, 0);
  const std::vector<std::string> one = Trace();
  ASSERT_FALSE(one.empty());

  // Twice traced through CVR: RRU holds both runs, the command the last.
  Change("UPDATE CVR SET VALOR = '1' WHERE CONCEPTO = 'PRIM' AND VARIABLE = 'DEBUG'");
  ASSERT_EQ(Run({"--replace"}).exit_code, 0);
  const std::vector<std::string> both = Trace();
  ASSERT_GT(both.size(), one.size());
  const std::vector<std::string> all(both.begin() + static_cast<std::ptrdiff_t>(one.size()),
                                     both.end());
  ASSERT_EQ(Run({"--replace"}).exit_code, 0);
  ASSERT_EQ(Count("SELECT COUNT(*) FROM RRU"), std::to_string(one.size() + 2 * all.size()));

  CommandResult r = RunTavlo({"trace", "--db", db_.db()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(SplitLines(r.out), all);
  // An employee's lines, the code in any letter case: as its own trace gave them.
  std::string lower = employee;
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  r = RunTavlo({"trace", "--db", db_.db(), "--employee", lower});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(SplitLines(r.out), one);
  r = RunTavlo({"trace", "--db", db_.db(), "--employee", "NOBODY"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");

  // A run with --trace keeps only its own lines.
  ASSERT_EQ(Run({"--replace", "--trace"}).exit_code, 0);
  EXPECT_EQ(Trace(), all);
}

TAVLO_ON_EVERY_ENGINE(RunFlagsTest);

}  // namespace
}  // namespace tavlo::testing
