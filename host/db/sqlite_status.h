// The SQLite engine's errors as Status values: the one place where SQLite's
// result codes become the engine-neutral kinds.
//
// Thread safety: pure functions.
// Failure contract: none of these fails.
#ifndef TAVLO_HOST_DB_SQLITE_STATUS_H_
#define TAVLO_HOST_DB_SQLITE_STATUS_H_

#include <string>

#include "tavlo/status.h"

namespace tavlo {

// The kind of an SQLite (extended) result code; kOther for any code that
// names no fault of its own, including SQLITE_OK given where an error is due.
Status::Code CodeOfSqliteResult(int result);

// An error with SQLite's text and (extended) result code.
Status SqliteError(int result, std::string message);

}  // namespace tavlo

#endif  // TAVLO_HOST_DB_SQLITE_STATUS_H_
