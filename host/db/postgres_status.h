// The PostgreSQL engine's errors as Status values: the one place where
// SQLSTATEs and the state of the connection become the engine-neutral kinds.
//
// PostgreSQL gives its errors no numbers. The engine shows each kind under
// the number the SQLite engine gives the same fault, so that a message that
// prints the number reads alike on both: 19 constraint, 5 lock or timeout,
// 13 out of resources, 20 bad value, 23 not allowed, 10 connection lost,
// 14 cannot connect, 1 any other; a serialization failure (another
// transaction changed what a snapshot read) is a busy kind numbered 517, as
// SQLite's snapshot conflict.
//
// Thread safety: pure functions; ErrorOf() reads a connection of the calling
// thread.
// Failure contract: none of these fails.
#ifndef TAVLO_HOST_DB_POSTGRES_STATUS_H_
#define TAVLO_HOST_DB_POSTGRES_STATUS_H_

#include <libpq-fe.h>

#include <string>
#include <string_view>

#include "tavlo/status.h"

namespace tavlo::pg {

inline constexpr int kSnapshotConflict = 517;

// The kind of a five-character SQLSTATE; kOther for anything else.
Status::Code CodeOfSqlState(std::string_view sqlstate);

// The number a fault of kind `code` is shown under.
int NumberOf(Status::Code code);

// An error of kind `code` (not kOk), numbered by NumberOf().
Status Error(Status::Code code, std::string message);

// The error of the failed result `r`, one line with its detail; when `r` is
// null or names no error, the connection's own (a lost connection when it is
// no longer up).
Status ErrorOf(const PGresult* r, PGconn* conn);

}  // namespace tavlo::pg

#endif  // TAVLO_HOST_DB_POSTGRES_STATUS_H_
