// Two runs at once on two threads, each on a database of its own, give exactly
// what each gives alone: the same novelties, the same trace lines, the same
// text file. The companies differ (salaries, trace of one employee or of all,
// employees) so that anything one thread took from the other would show.
#include <gtest/gtest.h>

#include <barrier>
#include <string>
#include <thread>
#include <vector>

#include "procedure/run_testing.h"
#include "tests/testing/dump.h"
#include "tests/testing/testing.h"

namespace tavlo {
namespace {

// `count` more employees of the run named `prefix`1, `prefix`2..., each with a
// salary and pay of its own.
std::string MoreEmployees(const std::string& prefix, int count, int salary) {
  std::string n = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                  std::to_string(count) + ") ";
  std::string code = "'" + prefix + "' || i";
  return "INSERT INTO EMP (EMPLEADO, APELLIDO, NOMBRE, TIPO_NOM, CLASE_NOM, ESTADO, F_ANTIGUEDAD,"
         " CCOSTO) " +
         n + "SELECT " + code + ", 'M" + prefix +
         "' || i, 'N', 'QUIN', '01', ' ',"
         " printf('20%02d-%02d-01', 10 + i % 15, 1 + i % 12), 'C' || (i % 7) FROM n;"
         "INSERT INTO HSL " +
         n + "SELECT " + code + ", '2023-01-01', " + std::to_string(salary) +
         " + 1000 * i FROM n;" + "INSERT INTO ACU " + n + "SELECT " + code +
         ", 'SAL', '2024-03-31', 900000 + 700 * i, 80 + i % 17 FROM n;";
}

struct Result {
  std::vector<std::string> novelties;
  std::vector<std::string> trace;
  std::string text_file;
  Outcome outcome;
};

class ThreadsTest : public ::testing::Test {
 protected:
  // A new database of company `which` (0 or 1) in `name`.
  std::string NewCompany(int which, const std::string& name) {
    std::string path = dir_.File(name + ".db");
    std::unique_ptr<Engine> db = testing::NewDatabase(path);
    testing::Exec(*db, kCompany);
    if (which == 0) {
      testing::Exec(*db, MoreEmployees("A", 150, 1300000));
    } else {
      testing::Exec(*db,
                    "UPDATE HSL SET SALARIO = SALARIO * 1.5;"
                    "INSERT INTO CVR VALUES ('PRIM', 'DebugEmp', '', 'C3');" +
                        MoreEmployees("B", 220, 2100000));
    }
    return path;
  }

  // One run of the database at `path`, on the calling thread.
  static Result RunOn(const std::string& path) {
    Result r;
    Status st;
    std::unique_ptr<Engine> db = OpenSqlite(path, /*create=*/false, &st);
    if (db == nullptr) {
      r.outcome.message = st.message();
      return r;
    }
    std::string base = path.substr(0, path.size() - 3);
    r.outcome = RunAsTheCommandDoes(*db, base);
    r.novelties = testing::Dump(*db, {"NVN"});
    r.trace = testing::QueryRows(*db, "SELECT LINEA FROM RRU ORDER BY ID");
    r.text_file = testing::ReadFile(base + ".syt");
    return r;
  }

  testing::TempDir dir_;
};

TEST_F(ThreadsTest, TwoRunsAtOnceGiveWhatEachGivesAlone) {
  Result alone[2];
  for (int c = 0; c < 2; ++c) {
    std::string path = NewCompany(c, "alone" + std::to_string(c));
    std::thread t([&alone, c, path] { alone[c] = RunOn(path); });
    t.join();
    ASSERT_TRUE(alone[c].outcome.committed) << alone[c].outcome.message;
    ASSERT_GT(alone[c].novelties.size(), 100u);
    ASSERT_GT(alone[c].text_file.size(), 10000u);
  }
  ASSERT_NE(alone[0].novelties, alone[1].novelties);
  ASSERT_GT(alone[0].trace.size(), alone[1].trace.size());

  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string paths[2];
    for (int c = 0; c < 2; ++c) {
      paths[c] = NewCompany(c, "both" + std::to_string(round) + "_" + std::to_string(c));
    }
    Result both[2];
    std::barrier start(2);
    std::vector<std::thread> threads;
    for (int c = 0; c < 2; ++c) {
      threads.emplace_back([&, c] {
        start.arrive_and_wait();
        both[c] = RunOn(paths[c]);
      });
    }
    for (std::thread& t : threads) t.join();
    for (int c = 0; c < 2; ++c) {
      SCOPED_TRACE("company " + std::to_string(c));
      ASSERT_TRUE(both[c].outcome.committed) << both[c].outcome.message;
      EXPECT_EQ(both[c].novelties, alone[c].novelties);
      EXPECT_EQ(both[c].trace, alone[c].trace);
      EXPECT_EQ(both[c].text_file, alone[c].text_file);
    }
  }
}

}  // namespace
}  // namespace tavlo
