// `tavlo` on PostgreSQL beside SQLite: the same company gives the same text
// file and the same novelties; a server that cannot be reached or refuses the
// password is named without the password.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "tests/e2e.h"

namespace tavlo::testing {
namespace {

bool HasServer() {
  const char* url = std::getenv("TAVLO_PG_URL");
  return url != nullptr && *url != '\0';
}

std::vector<std::string> DemoRun(const std::string& db, const std::string& output) {
  return {"run", "--db",          db,        "--concept", "PRIM", "--period", "24", "--class",
          "01",  "--destination", "Archivo", "--output",  output};
}

// Every novelty, its columns in schema order, the numbers to the cent.
std::vector<std::string> Novelties(const TestDatabase& db) {
  const char kColumns[] =
      "TIPO_NOM, CLASE_NOM, SECUENCIA, ENVIO, ANO, MES, PRD, EMPLEADO, CONCEPTO, HORAS, VALOR,"
      " FECHA, COD_1, COD_2, COD_PRD, F_GRABACION, COD_3";
  std::vector<std::string> out;
  std::unique_ptr<Engine> e = db.Open();
  if (e == nullptr) return out;
  std::unique_ptr<ResultSet> rows;
  Status st =
      e->Query(std::string("SELECT ") + kColumns + " FROM NVN ORDER BY SECUENCIA", {}, &rows);
  EXPECT_TRUE(st.ok()) << st.message();
  if (!st.ok()) return out;
  Found row;
  while ((row = rows->Next())) {
    std::string line;
    for (int i = 0; i < rows->ColumnCount(); ++i) {
      std::string name = rows->ColumnName(i);
      if (name == "SECUENCIA" || name == "HORAS" || name == "VALOR") {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.2f", rows->Real(i));
        line += buf;
      } else {
        line += rows->IsNull(i) ? "NULL" : rows->Text(i);
      }
      line += '|';
    }
    out.push_back(line);
  }
  EXPECT_TRUE(row.status.ok()) << row.status.message();
  return out;
}

TEST(PgRunTest, SameRunGivesTheSameTextFileAndNoveltiesOnBothEngines) {
  if (!HasServer()) GTEST_SKIP() << "TAVLO_PG_URL is not set";
  TestDatabase lite("sqlite"), pg("postgresql");
  MakeDemo(lite.db(), 200, 7);
  MakeDemo(pg.db(), 200, 7);
  // Both runs write the same file, one after the other.
  TempDir out;
  CommandResult on_lite = RunTavlo(DemoRun(lite.db(), out.File("prima")));
  ASSERT_EQ(on_lite.exit_code, 0) << on_lite.err;
  std::string syt = ReadFile(out.File("prima.syt"));
  CommandResult on_pg = RunTavlo(DemoRun(pg.db(), out.File("prima")));
  ASSERT_EQ(on_pg.exit_code, 0) << on_pg.err;

  EXPECT_GT(syt.size(), 10000u);
  EXPECT_TRUE(syt == ReadFile(out.File("prima.syt"))) << "the text files differ";
  std::vector<std::string> novelties = Novelties(lite);
  EXPECT_GT(novelties.size(), 80u);
  EXPECT_EQ(Novelties(pg), novelties);
  EXPECT_EQ(on_pg.out, on_lite.out);
}

// `s` percent-encoded for a URL's query.
std::string Encoded(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (isalnum(c) || std::string("/._~-").find(static_cast<char>(c)) != std::string::npos) {
      out += static_cast<char>(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

struct Refusal {
  std::string db;   // what --db gets
  std::string err;  // the whole message
};

// Both commands refuse with the message, exit 2 and no trace of the password.
void ExpectRefused(const Refusal& c, const std::vector<std::string>& secrets) {
  std::vector<std::string> commands[] = {
      {"init", "--db", c.db, "--demo", "10"},
      {"run", "--db", c.db, "--concept", "PRIM", "--period", "24", "--class", "01"},
  };
  for (const std::vector<std::string>& args : commands) {
    CommandResult r = RunTavlo(args);
    EXPECT_EQ(r.exit_code, 2) << args[0] << " " << c.db;
    EXPECT_EQ(r.err, c.err) << args[0];
    EXPECT_EQ(r.out, "");
    for (const std::string& secret : secrets) {
      EXPECT_EQ(r.err.find(secret), std::string::npos) << secret;
    }
  }
}

TEST(PgConnectTest, AServerThatIsDownIsNamed) {
  TempDir nobody;  // a socket folder where no server listens
  std::string tail = ", user \"clerk\": connection to server ";
  Refusal cases[] = {
      {"postgresql://clerk:s3cr%2Ft@/payroll?host=" + Encoded(nobody.path()),
       "tavlo: cannot connect to PostgreSQL database \"payroll\" on socket " + nobody.path() +
           " (port 5432)" + tail + "on socket \"" + nobody.path() +
           "/.s.PGSQL.5432\" failed: No such file or directory Is the server running locally and "
           "accepting connections on that socket?\n"},
      {"postgresql://clerk:s3cr%2Ft@127.0.0.1:1/payroll",
       "tavlo: cannot connect to PostgreSQL database \"payroll\" on host 127.0.0.1 (port 1)" +
           tail +
           "at \"127.0.0.1\", port 1 failed: Connection refused Is the server running on that "
           "host and accepting TCP/IP connections?\n"},
      {"postgresql:///payroll?host=" + Encoded(nobody.path()) +
           "&user=clerk&password=s3cr%2Ft&port=5433",
       "tavlo: cannot connect to PostgreSQL database \"payroll\" on socket " + nobody.path() +
           " (port 5433)" + tail + "on socket \"" + nobody.path() +
           "/.s.PGSQL.5433\" failed: No such file or directory Is the server running locally and "
           "accepting connections on that socket?\n"},
  };
  for (const Refusal& c : cases) ExpectRefused(c, {"s3cr%2Ft", "s3cr/t"});
}

// A URL that libpq cannot read is named by its scheme and libpq's reason
// alone: the token it quotes may be a piece of the password.
TEST(PgConnectTest, AnUnreadableUrlIsNamedByItsReasonAlone) {
  const std::string head =
      "tavlo: cannot connect to PostgreSQL: libpq cannot read the connection URL postgresql://…: ";
  Refusal cases[] = {
      {"postgresql://clerk:s3cr%zzt@/payroll", head + "invalid percent-encoded token\n"},
      {"postgresql:///payroll?user=clerk&Password=s3cr3t", head + "invalid URI query parameter\n"},
      {"postgresql://clerk:s3cr%00t@/payroll",
       head + "forbidden value %00 in percent-encoded value\n"},
  };
  for (const Refusal& c : cases) ExpectRefused(c, {"s3cr", "zzt"});
}

// A role of its own with a password, owning a database of its own.
class PgPasswordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HasServer()) GTEST_SKIP() << "TAVLO_PG_URL is not set";
    db_ = std::make_unique<TestDatabase>("postgresql");
    admin_ = db_->Open();
    ASSERT_NE(admin_, nullptr);
    role_ = "tavlo_clerk_" + std::to_string(getpid());
    admin_->Exec("DROP ROLE IF EXISTS " + role_);
    Exec(*admin_, "CREATE ROLE " + role_ + " LOGIN PASSWORD 'pay-roll/2026'");
    name_ = QueryText(*admin_, "SELECT current_database()");
    Exec(*admin_, "ALTER DATABASE " + name_ + " OWNER TO " + role_);
    socket_ = QueryText(*admin_, "SHOW unix_socket_directories");
    port_ = QueryText(*admin_, "SHOW port");
  }
  void TearDown() override {
    if (admin_ == nullptr) return;
    admin_.reset();
    db_.reset();  // drops the database, so that the role owns nothing
    Status st;
    if (auto e = OpenEngine(std::getenv("TAVLO_PG_URL"), false, &st)) {
      e->Exec("DROP ROLE IF EXISTS " + role_);
    }
  }

  // The URL of the test database as the role, with `password` in it.
  std::string Url(const std::string& password) const {
    return "postgresql://" + role_ + ":" + password + "@/" + name_ + "?host=" + Encoded(socket_) +
           "&port=" + port_;
  }

  std::unique_ptr<TestDatabase> db_;
  std::unique_ptr<Engine> admin_;
  std::string role_, name_, socket_, port_;
};

TEST_F(PgPasswordTest, AWrongPasswordIsNamedWithoutThePassword) {
  ExpectRefused(
      {Url("not-the%2Fone"),
       "tavlo: cannot connect to PostgreSQL database \"" + name_ + "\" on socket " + socket_ +
           " (port " + port_ + "), user \"" + role_ + "\": connection to server on socket \"" +
           socket_ + "/.s.PGSQL." + port_ +
           "\" failed: FATAL: password authentication failed for user \"" + role_ + "\"\n"},
      {"not-the%2Fone", "not-the/one"});
}

// With the right password, init shows where it made the tables, and whom it
// refuses, without the password.
TEST_F(PgPasswordTest, InitShowsTheUrlWithoutThePassword) {
  std::string shown =
      "postgresql://" + role_ + "@/" + name_ + "?host=" + Encoded(socket_) + "&port=" + port_;
  CommandResult made = RunTavlo({"init", "--db", Url("pay-roll%2F2026")});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  EXPECT_EQ(made.out, "created the payroll tables in " + shown + "\n");
  CommandResult again = RunTavlo({"init", "--db", Url("pay-roll%2F2026")});
  EXPECT_EQ(again.exit_code, 2);
  EXPECT_EQ(again.err,
            "tavlo: " + shown + " has tables already; init needs a new or empty database\n");
}

// Every spelling of the password that libpq takes (the server lets the role
// in, so libpq read it) is left out of what the command shows.
TEST_F(PgPasswordTest, NoSpellingOfThePasswordIsShown) {
  CommandResult made = RunTavlo({"init", "--db", Url("pay-roll%2F2026")});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const std::string query = "?host=" + Encoded(socket_) + "&port=" + port_;
  const std::string path = "/" + name_ + query + "&user=" + role_;
  const std::string shown = role_ + "@/" + name_ + query;
  struct Spelling {
    std::string db;
    std::string shown;
  } spellings[] = {
      {"postgres://" + role_ + ":pay-roll%2F2026@/" + name_ + query, "postgres://" + shown},
      {"postgresql://" + path + "&password=pay-roll%2F2026", "postgresql://" + shown},
      {"postgresql://" + path + "&pass%77ord=pay-roll%2F2026", "postgresql://" + shown},
      {"postgresql://" + path + "&%70%61%73%73%77%6F%72%64=%70%61y-roll%2F2026",
       "postgresql://" + shown},
      {"postgresql://" + path + "&password=pay-roll%2F2026&sslmode=disable",
       "postgresql://" + shown + "&sslmode=disable"},
      {"host=" + socket_ + " port=" + port_ + " user=" + role_ + " dbname=" + name_ +
           " password=pay-roll/2026",
       "postgresql://" + shown},
      {"dbname=" + name_ + " password = 'pay-roll/2026' host=" + socket_ + " port=" + port_ +
           " user=" + role_,
       "postgresql://" + shown},
  };
  for (const Spelling& c : spellings) {
    CommandResult r = RunTavlo({"init", "--db", c.db});
    EXPECT_EQ(r.exit_code, 2) << c.db;
    EXPECT_EQ(r.err,
              "tavlo: " + c.shown + " has tables already; init needs a new or empty database\n");
    for (const char* secret : {"pay-roll", "%70%61y", "2026"}) {
      EXPECT_EQ(r.err.find(secret), std::string::npos) << secret;
    }
  }
}

}  // namespace
}  // namespace tavlo::testing
