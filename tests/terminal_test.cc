// `tavlo run` at a terminal, on each engine: it asks for the destination, and
// an empty answer cancels the whole run with nothing written; the preview's
// question takes one key. Without a terminal, a "Pantalla" run says that it
// showed nothing.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "tests/e2e.h"

namespace tavlo::testing {
namespace {

// Reads from `fd` until `want` has come (or, with an empty `want`, until the
// other side closes). A busy machine only makes it wait longer: it gives up
// after a minute.
bool ReadUntil(int fd, const std::string& want, std::string* seen) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (!want.empty() && seen->find(want) != std::string::npos) return true;
    pollfd p = {fd, POLLIN, 0};
    int ready = poll(&p, 1, 100);
    if (ready == 0) continue;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return want.empty();
    seen->append(buf, static_cast<size_t>(n));
  }
  return false;
}

// `tavlo run ARGS` at a terminal, with `env` added to its environment:
// answers the destination question with Enter alone and reads all it says.
// Sets *status to its exit status, or -1 when it did not exit.
std::string CancelAtTheQuestion(const std::vector<std::string>& args,
                                const std::vector<std::string>& env, int* status) {
  std::vector<std::string> run_args = {"run"};
  run_args.insert(run_args.end(), args.begin(), args.end());
  *status = -1;
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return "forkpty failed";
  if (pid == 0) {
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    ExecTavlo(run_args);
  }
  std::string seen;
  bool asked = ReadUntil(master, "): ", &seen);
  if (asked && write(master, "\n", 1) != 1) seen += "[cannot answer]";
  ReadUntil(master, "", &seen);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  close(master);
  if (!asked) return seen + "[never asked]";
  if (WIFEXITED(wstatus)) *status = WEXITSTATUS(wstatus);
  return seen;
}

using TerminalTest = EngineTest;
TAVLO_ON_EVERY_ENGINE(TerminalTest);

// Enter alone at the question cancels the whole run, also one that replaces
// a recorded run: the novelties it deleted are there again, the command says
// so (exit 1) and prints no summary, not even with --json.
TEST_P(TerminalTest, AnEmptyDestinationCancelsTheRun) {
  MakeDemo(db_.db(), 60, 7);
  const std::vector<std::string> run = {
      "--db", db_.db(),  "--concept", "PRIM",     "--period",
      "24",   "--class", "01",        "--output", db_.File("prima")};
  struct Case {
    std::vector<std::string> flags;
    std::vector<std::string> env;
    std::string said;
  } cases[] = {
      {{}, {}, "tavlo: cancelled: nothing was written"},
      {{"--replace"}, {}, "tavlo: cancelled: nothing was written"},
      {{"--replace", "--json"}, {}, "tavlo: cancelled: nothing was written"},
      {{"--replace"}, {"LANG=es_CO.UTF-8"}, "tavlo: cancelada: no se escribió nada"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.flags) + ::testing::PrintToString(c.env));
    if (c.flags == std::vector<std::string>{"--replace"} && c.env.empty()) {
      // The run recorded, in a batch run, before it is replaced.
      std::vector<std::string> batch = {"run"};
      batch.insert(batch.end(), run.begin(), run.end());
      ASSERT_EQ(RunTavlo(batch).exit_code, 0);
      ASSERT_NE(Count("SELECT COUNT(*) FROM NVN"), "0");
    }
    const std::vector<std::string> before = Dump(db_);
    std::vector<std::string> args = run;
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    int status = 0;
    std::string seen = CancelAtTheQuestion(args, c.env, &status);
    EXPECT_EQ(status, 1) << seen;
    EXPECT_NE(seen.find(c.said + "\r\n"), std::string::npos) << seen;
    for (const char* summary : {"novelties", "novedades", "replaced", "{"}) {
      EXPECT_EQ(seen.find(summary), std::string::npos) << summary << " in " << seen;
    }
    EXPECT_EQ(Dump(db_), before);
    EXPECT_FALSE(FileExists(db_.File("prima.syt")));
  }
}

// At a terminal the preview's question takes one key, without Enter, and
// the progress window above it has come to 100%.
TEST_P(TerminalTest, ThePrintQuestionTakesOneKey) {
  MakeDemo(db_.db(), 60, 7);
  const std::vector<std::string> args = {
      "run", "--db",    db_.db(), "--concept", "PRIM",           "--period",
      "24",  "--class", "01",     "--output",  db_.File("prima")};
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) ExecTavlo(args);
  std::string seen;
  EXPECT_TRUE(ReadUntil(master, "): ", &seen)) << seen;
  EXPECT_EQ(write(master, "Pantalla\n", 9), 9);
  EXPECT_TRUE(ReadUntil(master, "-- Página 1 de ", &seen)) << seen;
  EXPECT_EQ(write(master, "q", 1), 1);
  EXPECT_TRUE(ReadUntil(master, "¿Imprimir? (s/n) ", &seen)) << seen;
  EXPECT_EQ(write(master, "n", 1), 1);  // no Enter
  EXPECT_TRUE(ReadUntil(master, "", &seen));
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  close(master);
  EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) << seen;
  size_t asked = seen.find("¿Imprimir? (s/n) n\r\n");
  ASSERT_NE(asked, std::string::npos) << seen;
  size_t done = seen.rfind("100% Completed", asked);
  EXPECT_NE(done, std::string::npos) << seen;
  EXPECT_EQ(seen.find("% Completed", done + 4), std::string::npos) << seen;  // the last
  EXPECT_NE(seen.find("novelties written: ", asked), std::string::npos) << seen;
}

// A "Pantalla" run without a terminal records its novelties and says that it
// showed nothing, and where the report can be had; with --print, or to
// another destination, it has nothing to say.
TEST_P(TerminalTest, APantallaRunWithoutATerminalSaysNoPreviewWasShown) {
  MakeDemo(db_.db(), 30, 7);
  const std::vector<std::string> run = {
      "run",     "--db", db_.db(),   "--concept",       "PRIM",     "--period", "24",
      "--class", "01",   "--output", db_.File("prima"), "--replace"};
  struct Case {
    std::vector<std::string> flags;
    std::vector<std::string> env;
    std::string note;  // "": none
  } cases[] = {
      {{},
       {},
       "tavlo: destination Pantalla: no terminal, so no preview was shown; the report can be had "
       "with --destination Disco --print or explained with tavlo explain\n"},
      {{"--destination", "Pantalla"},
       {"LANG=es_CO.UTF-8"},
       "tavlo: destino Pantalla: no hay terminal, así que no se mostró la vista previa; el "
       "informe se obtiene con --destination Disco --print o se explica con tavlo explain\n"},
      {{"--destination", "Archivo"}, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.flags) + ::testing::PrintToString(c.env));
    std::vector<std::string> args = run;
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    CommandResult r = RunTavloWith(c.env, args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(Count("SELECT COUNT(*) FROM NVN"), "0");
    EXPECT_EQ(r.err, c.note);
  }
}

}  // namespace
}  // namespace tavlo::testing
