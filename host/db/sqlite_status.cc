/*
 * Folds SQLite's result codes into a few kinds that callers can branch on, while the raw code and
 * the text travel along in the same Status.
 */
#include "host/db/sqlite_status.h"

#include <sqlite3.h>

namespace tavlo {

Status::Code CodeOfSqliteResult(int result) {
  using Code = Status::Code;
  // An extended code keeps its primary code in the low byte: SQLITE_IOERR_READ is 266, and 266 &
  // 0xff gives 10, SQLITE_IOERR.
  switch (result & 0xff) {
    case SQLITE_BUSY:
      return Code::kBusy;
    case SQLITE_LOCKED:
      return Code::kLocked;
    case SQLITE_CONSTRAINT:
      return Code::kConstraint;
    case SQLITE_MISMATCH:
    case SQLITE_TOOBIG:
      return Code::kData;
    case SQLITE_IOERR:
      return Code::kIOError;
    case SQLITE_FULL:
    case SQLITE_NOMEM:
      return Code::kNoSpace;
    case SQLITE_READONLY:
      return Code::kReadOnly;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return Code::kCorrupt;
    case SQLITE_CANTOPEN:
      return Code::kCannotOpen;
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return Code::kNotAllowed;
    case SQLITE_MISUSE:
    case SQLITE_RANGE:
      return Code::kInvalidUse;
    default:
      return Code::kOther;
  }
}

Status SqliteError(int result, std::string message) {
  return Status::Error(CodeOfSqliteResult(result), std::move(message), result);
}

}  // namespace tavlo
