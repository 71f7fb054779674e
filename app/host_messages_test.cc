#include "app/host_messages.h"

#include <gtest/gtest.h>

namespace tavlo::app {
namespace {

// Without a catalogue each message comes back as the host gave it: every
// shape takes its pieces apart and puts them back whole, names that hold
// the shapes' own words included; other messages pass as they are.
TEST(HostMessagesTest, EachShapeGivesBackItsPiecesWhole) {
  const char* messages[] = {
      "database file /tmp/a b.db does not exist",
      "cannot open database /tmp/x: y.db: unable to open database file",
      "cannot connect to PostgreSQL: libpq cannot read the connection URL postgresql://…: "
      "unexpected character",
      "cannot connect to PostgreSQL: libpq cannot read the connection string: malformed",
      "cannot connect to PostgreSQL database \"pay\" on socket /run/pg (port 5432), user "
      "\"clerk\": connection to server on socket \"/run/pg/.s.PGSQL.5432\" failed: No such file",
      "cannot connect to PostgreSQL database \"pay\" on host 10.0.0.1 (port 1): refused",
      "cannot connect to PostgreSQL database \"pay\": refused",
      "cannot connect to PostgreSQL: out of memory",
      "/out/prima.syt: cannot create: No space left on device",
      "/out/a: cannot write: b/prima.syt: cannot write: Input/output error",
      "/out/prima.wsy: cannot put in place: Permission denied",
      "/out/prima.pdf: cannot be written: out of memory",
      "page image /out/prima001.wmf: cannot be written",
      "printing to hall failed: lp: printing to x failed: off",
      "printing to hall failed",
      "printing to hall: Too many open files",
      "the run was stopped",
      "",
  };
  for (const char* m : messages) EXPECT_EQ(HostMessage(m), m);
}

}  // namespace
}  // namespace tavlo::app
