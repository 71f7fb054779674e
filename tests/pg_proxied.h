// A test on a PostgreSQL demo database that the command reaches through a
// PgProxy: the fixture makes the demo company, keeps a session of its own on
// the database, and names the database as seen through a proxy.
//
// Thread safety: none; each test uses its own fixture.
// Failure contract: setup errors fail the test; without TAVLO_PG_URL the test
// is skipped.
#ifndef TAVLO_TESTS_PG_PROXIED_H_
#define TAVLO_TESTS_PG_PROXIED_H_

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "tests/e2e.h"
#include "tests/testing/pg_proxy.h"

namespace tavlo::testing {

class ProxiedPgTest : public ::testing::Test {
 protected:
  // Makes the demo company of `employees` (seed `seed`) on a database of the
  // test's own; skips the test without a server.
  void SetUpDemo(int employees, int seed) {
    const char* url = std::getenv("TAVLO_PG_URL");
    if (url == nullptr || *url == '\0') GTEST_SKIP() << "TAVLO_PG_URL is not set";
    db_ = std::make_unique<TestDatabase>("postgresql");
    MakeDemo(db_->db(), employees, seed);
    admin_ = db_->Open();
    ASSERT_NE(admin_, nullptr);
    name_ = QueryText(*admin_, "SELECT current_database()");
    user_ = QueryText(*admin_, "SELECT current_user");
    socket_ = QueryText(*admin_, "SHOW unix_socket_directories");
    port_ = QueryText(*admin_, "SHOW port");
  }

  // The test database reached through `proxy`.
  std::string Through(const PgProxy& proxy) const {
    return "postgresql:///" + name_ + "?host=" + proxy.dir() + "&port=" + port_ + "&user=" + user_;
  }

  std::unique_ptr<TestDatabase> db_;
  std::unique_ptr<Engine> admin_;
  std::string name_, user_, socket_, port_;
};

}  // namespace tavlo::testing

#endif  // TAVLO_TESTS_PG_PROXIED_H_
