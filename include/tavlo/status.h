// The outcome of a call that may fail: success, or an error with its kind,
// the text that explains it and the number the engine gave it; Found, the
// outcome of a call that moves to a row; and FirstFailure, the first failure
// of many calls, kept for whoever looks later.
//
// The kind is the same on every engine: each engine turns its own codes into
// a kind where it meets the database, and callers ask the kind through the
// predicates (IsBusy(), IsConstraint(), ...), never through numbers. The
// number is kept only for the messages that print it.
//
// Thread safety: a Status is a plain value; distinct objects may be used from
// distinct threads, a const one from several.
// Failure contract: nothing here fails or throws.
#ifndef TAVLO_STATUS_H_
#define TAVLO_STATUS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace tavlo {

class Status {
 public:
  enum class Code : uint8_t {
    kOk = 0,
    kBusy,            // another connection holds a lock longer than we wait
    kLocked,          // a statement of this same connection is in the way
    kConstraint,      // a key, check or not-null rule refused the row
    kData,            // a value unfit for its column
    kConnectionLost,  // the server went away or ended the session
    kIOError,         // a read or write of the database failed
    kNoSpace,         // the disk, or the server's resources, are full
    kReadOnly,        // the database cannot be written
    kCorrupt,         // the database file is damaged or not a database
    kCannotOpen,      // the database cannot be opened or reached
    kNotFound,        // the database file does not exist
    kNotAllowed,      // the user lacks the permission
    kInvalidUse,      // the call does not fit the engine's state or the statement
    kOther,           // anything else: a syntax error, a missing table, ...
  };

  // Success.
  Status() = default;
  static Status Ok() { return Status(); }
  // An error of kind `code` with the engine's text and number.
  // REQUIRES: code != Code::kOk.
  static Status Error(Code code, std::string message, int number = 1) {
    return Status(code, std::move(message), number);
  }
  // An error of no particular kind.
  static Status Error(std::string message) { return Error(Code::kOther, std::move(message)); }

  bool ok() const { return code_ == Code::kOk; }
  Code code() const { return code_; }
  // The engine's own error text; empty when ok.
  const std::string& message() const { return message_; }
  // The engine's own error number, as messages print it; 0 when ok.
  int number() const { return number_; }

  bool IsBusy() const { return code_ == Code::kBusy; }
  bool IsLocked() const { return code_ == Code::kLocked; }
  bool IsConstraint() const { return code_ == Code::kConstraint; }
  bool IsData() const { return code_ == Code::kData; }
  bool IsConnectionLost() const { return code_ == Code::kConnectionLost; }
  bool IsIOError() const { return code_ == Code::kIOError; }
  bool IsNoSpace() const { return code_ == Code::kNoSpace; }
  bool IsReadOnly() const { return code_ == Code::kReadOnly; }
  bool IsCorrupt() const { return code_ == Code::kCorrupt; }
  bool IsCannotOpen() const { return code_ == Code::kCannotOpen; }
  bool IsNotFound() const { return code_ == Code::kNotFound; }
  bool IsNotAllowed() const { return code_ == Code::kNotAllowed; }
  bool IsInvalidUse() const { return code_ == Code::kInvalidUse; }

 private:
  Status(Code code, std::string message, int number)
      : code_(code), number_(number), message_(std::move(message)) {}

  Code code_ = Code::kOk;
  int number_ = 0;
  std::string message_;
};

// Whether a call that moves to a row (a result set's or a table's Next(), a
// table's Fetch()) has one; when not, `status` says whether that is the end
// (ok) or a failure.
struct Found {
  bool found = false;
  Status status;
  explicit operator bool() const { return found; }
};

// The first failure of work that goes on after a call fails, kept until
// cleared (a sticky error): every failure is noted through Note(), the first
// one stays and the later ones are dropped, and whoever decides whether the
// work stands asks it once at the end. The host keeps one for the run
// (RunState::fault): the failures of its database that the procedure does
// not look at, and the values unfit for their fields, which stop the run.
struct FirstFailure {
  Status status;          // ok while none is noted
  std::string statement;  // the statement that failed; empty for a failure of no statement

  bool ok() const { return status.ok(); }
  // Notes `failure`, of `of_statement` when it is a statement's, unless it
  // is ok or a failure is noted already.
  void Note(const Status& failure, std::string_view of_statement = {}) {
    if (failure.ok() || !status.ok()) return;
    status = failure;
    statement.assign(of_statement);
  }
  // The failure as it is told: the statement, one blank and the error's text;
  // the text alone for a failure of no statement. Empty when ok.
  std::string Text() const {
    if (statement.empty()) return status.message();
    return statement + " " + status.message();
  }
  void Clear() { *this = FirstFailure(); }
};

}  // namespace tavlo

#endif  // TAVLO_STATUS_H_
