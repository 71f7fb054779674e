// What a run says at its end, on each engine: every total (the summary,
// --json, the --replace report) is the exact sum of the novelties rounded
// once, the same in each; a dry run says what it would do; --json is valid
// UTF-8 whatever bytes its texts hold.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tavlo/exact_sum.h"
#include "tests/e2e.h"

namespace tavlo::testing {
namespace {

class SummaryTest : public EngineTest {
 protected:
  CommandResult Run(const std::vector<std::string>& extra) {
    std::vector<std::string> args = {
        "run",     "--db", db_.db(),   "--concept",   "PRIM",          "--period", "24",
        "--class", "01",   "--output", db_.File("p"), "--destination", "Archivo"};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunTavlo(args);
  }
  // The exact sum of NVN's `column`, rounded once to the cent.
  std::string ExactTotal(const std::string& column) {
    std::unique_ptr<Engine> e = db_.Open();
    std::unique_ptr<ResultSet> rows;
    EXPECT_TRUE(e->Query("SELECT " + column + " FROM NVN", {}, &rows).ok());
    ExactSum sum;
    while (rows->Next()) sum.Add(rows->Real(0));
    return sum.Fixed(2);
  }
};
TAVLO_ON_EVERY_ENGINE(SummaryTest);

// One employee paid some eight trillion: added one by one in the run's order
// the novelties make 8294254412851.88, their exact sum is ...851.87.
TEST_P(SummaryTest, EveryTotalIsTheExactSumOfTheNovelties) {
  MakeDemo(db_.db(), 60, 7);
  Change(
      "UPDATE HSL SET SALARIO = SALARIO * 5000003 WHERE EMPLEADO = 'E000001';"
      "UPDATE ACU SET VALOR = VALOR * 5000003 WHERE EMPLEADO = 'E000001';");
  CommandResult r = Run({});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string value = ExactTotal("VALOR"), hours = ExactTotal("HORAS");
  EXPECT_EQ(value, "8294254412851.87");
  EXPECT_NE(r.out.find("\ntotal value: " + value + "\ntotal hours: " + hours + "\n"),
            std::string::npos)
      << r.out;

  r = Run({"--replace"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("\ntotal value: " + value + "\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  total value " + value + " -> " + value + " (+0.00)\n  total hours " +
                       hours + " -> " + hours + " (+0.00)\n"),
            std::string::npos)
      << r.out;

  r = Run({"--replace", "--json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string total = "\"value\": " + value + ", \"hours\": " + hours + "}";
  for (const std::string& want : {"\"total_value\": " + value + ", \"total_hours\": " + hours,
                                  "\"old_total\": {\"novelties\": 36, " + total,
                                  "\"new_total\": {\"novelties\": 36, " + total}) {
    EXPECT_NE(r.out.find(want), std::string::npos) << want << " in " << r.out;
  }
}

// Recorded novelties of ten trillion and 35 of 1/1024: a running sum from the
// large one keeps none of the small ones; their total is 10000000000000.03.
// The dry run that would replace them says what it would do, in both
// languages.
TEST_P(SummaryTest, ADryRunReplacingSaysWhatItWouldDo) {
  MakeDemo(db_.db(), 60, 7);
  ASSERT_EQ(Run({}).exit_code, 0);
  ASSERT_EQ(Count("SELECT COUNT(*) FROM NVN"), "36");
  Change(
      "UPDATE NVN SET VALOR = 0.0009765625;"
      "UPDATE NVN SET VALOR = 10000000000000 WHERE EMPLEADO = (SELECT MIN(EMPLEADO) FROM NVN);");
  const std::vector<std::string> before = Dump(db_);

  CommandResult r = Run({"--replace", "--dry-run"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(
      r.out.rfind("would replace 36 earlier novelties\nnovelties that would be written: 36\n", 0),
      0u)
      << r.out;
  EXPECT_NE(r.out.find("\nchanges against the novelties it would replace:\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\n  total value 10000000000000.03 -> "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nwould be written: " + db_.File("p.syt") + "\n"), std::string::npos);

  r = RunTavloWith({"LANG=es_CO.UTF-8"}, {"run", "--db", db_.db(), "--concept", "PRIM", "--period",
                                          "24", "--class", "01", "--destination", "Archivo",
                                          "--output", db_.File("p"), "--replace", "--dry-run"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out.rfind("se reemplazarían 36 novedades anteriores\nnovedades que se escribirían: "
                        "36\n",
                        0),
            0u)
      << r.out;
  EXPECT_NE(r.out.find("\ncambios frente a las novedades que se reemplazarían:\n"),
            std::string::npos)
      << r.out;

  r = Run({"--replace", "--dry-run", "--json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("\"old_total\": {\"novelties\": 36, \"value\": 10000000000000.03, "),
            std::string::npos)
      << r.out;
  EXPECT_EQ(Dump(db_), before);

  // The run itself keeps its words.
  r = Run({"--replace"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out.rfind("replaced 36 earlier novelties\nnovelties written: 36\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\nchanges against the replaced novelties:\n"), std::string::npos);
}

// An output name in Latin-1 ("pi\xf1a"), a byte that starts no UTF-8
// sequence: --json has U+FFFD in its place, and a strict UTF-8 reader takes
// the object.
TEST_P(SummaryTest, TheJsonIsValidUtf8WhateverTheTextsHold) {
  MakeDemo(db_.db(), 20, 7);
  const std::string out = db_.File(
      "pi\xf1"
      "a");
  CommandResult r = Run({"--json", "--output", out});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  TempDir scratch;
  const std::string json = scratch.File("summary.json");
  std::FILE* f = std::fopen(json.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(r.out.c_str(), f);
  std::fclose(f);
  EXPECT_EQ(CaptureCommand("python3 -c 'import json, sys; d = json.load(open(sys.argv[1], "
                           "encoding=\"utf-8\", errors=\"strict\")); print(d[\"files\"][0] == "
                           "sys.argv[2].replace(\"@\", \"\\ufffd\"))' " +
                           json + " '" + db_.File("pi@a") + ".syt' 2>&1"),
            "True\n");
  EXPECT_TRUE(FileExists(out + ".syt"));
}

}  // namespace
}  // namespace tavlo::testing
