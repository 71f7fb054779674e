/*
 * Turns a failed libpq call into a Status with a kind, a number and a cleaned message. ErrorOf()
 * prefers the fields of the result and falls back on the connection's state and text. A SQLSTATE
 * becomes a kind in CodeOfSqlState(), and Error() then adds the number from NumberOf().
 */
#include "host/db/postgres_status.h"

#include "host/db/postgres_text.h"

namespace tavlo::pg {

Status::Code CodeOfSqlState(std::string_view s) {
  using Code = Status::Code;
  if (s.size() != 5) return Code::kOther;
  std::string_view cls = s.substr(0, 2);
  if (cls == "23") return Code::kConstraint;
  // Whole codes must be tested before their classes: 57014 is kBusy here, while 57P01 goes on to
  // the class 57 test and becomes kConnectionLost.
  if (s == "40001" || s == "40P01" || s == "55P03" || s == "57014") return Code::kBusy;
  if (cls == "53") return Code::kNoSpace;
  if (cls == "22") return Code::kData;
  if (cls == "28" || s == "42501") return Code::kNotAllowed;
  if (cls == "08" || cls == "57") return Code::kConnectionLost;
  return Code::kOther;
}

int NumberOf(Status::Code code) {
  using Code = Status::Code;
  switch (code) {
    case Code::kOk:
      return 0;
    case Code::kConstraint:
      return 19;
    case Code::kBusy:
      return 5;
    case Code::kNoSpace:
      return 13;
    case Code::kData:
      return 20;
    case Code::kNotAllowed:
      return 23;
    case Code::kConnectionLost:
      return 10;
    case Code::kCannotOpen:
      return 14;
    default:
      return 1;
  }
}

Status Error(Status::Code code, std::string message) {
  int number = NumberOf(code);
  return Status::Error(code, std::move(message), number);
}

Status ErrorOf(const PGresult* r, PGconn* conn) {
  const char* primary = r != nullptr ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  // Also taken when `r` is null, so `r` is non-null after this block.
  if (primary == nullptr) {
    Status::Code code =
        PQstatus(conn) == CONNECTION_OK ? Status::Code::kOther : Status::Code::kConnectionLost;
    const char* m = r != nullptr ? PQresultErrorMessage(r) : "";
    if (m == nullptr || *m == '\0') m = PQerrorMessage(conn);
    std::string text = CleanMessage(m);
    return Error(code, text.empty() ? "the server did not answer" : text);
  }
  std::string text = primary;
  if (const char* detail = PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL)) {
    text += " (" + std::string(detail) + ")";
  }
  const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
  // A serialization failure: another transaction changed what this one's
  // snapshot read, the conflict SQLite numbers SQLITE_BUSY_SNAPSHOT.
  if (state != nullptr && std::string_view(state) == "40001") {
    // Built directly, since Error() would number kBusy 5 instead of 517.
    return Status::Error(Status::Code::kBusy, CleanMessage(text), kSnapshotConflict);
  }
  // A missing SQLSTATE becomes "", which fails the length test and gives kOther, numbered 1.
  return Error(CodeOfSqlState(state ? state : ""), CleanMessage(text));
}

}  // namespace tavlo::pg
