// The SQLite engine's connection: the database handle, its cache of prepared
// statements.
//
// Thread safety: a connection belongs to one thread, as its engine does; the
// handle is opened in SQLite's multi-thread mode (SQLITE_OPEN_NOMUTEX), which
// leaves out the locking that a handle shared between threads would need.
// Failure contract: every call reports failure in its Status; nothing throws.
#ifndef TAVLO_HOST_DB_SQLITE_CONNECTION_H_
#define TAVLO_HOST_DB_SQLITE_CONNECTION_H_

#include <sqlite3.h>

#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tavlo/engine.h"

namespace tavlo::sqlite {

class Connection {
 public:
  // Takes `db`, opened with SQLITE_OPEN_NOMUTEX.
  explicit Connection(sqlite3* db) : db_(db) {}
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Tells `observer` of each statement begun on the connection from now on
  // (through SQLite's trace hook, set only while there is an observer).
  void SetObserver(EngineObserver* observer);

  sqlite3* db() const { return db_; }
  // The error of the last call that failed on the handle.
  Status LastError() const;
  // The same, for the call that just failed. SQLite rolls the whole
  // transaction back when a read or a write meets an I/O error or runs out of
  // memory or disk: when that ended the transaction the run began, the error
  // becomes ended().
  Status Failure();

  // Whether the run's transaction (the engine's Begin()) is open.
  bool began() const { return began_; }
  void set_began(bool began) { began_ = began; }

  // The failure that rolled the run's transaction back (ok when none): every
  // later statement of the caller's fails with it, rather than go in outside
  // the transaction, until the caller ends the transaction.
  const Status& ended() const { return ended_; }
  void set_ended(Status s) { ended_ = std::move(s); }

  // A prepared statement for `sql` that no one else is stepping.
  Status Acquire(std::string_view sql, sqlite3_stmt** stmt);
  // Gives back a statement got from Acquire(), for the next use of its text.
  void Release(sqlite3_stmt* stmt);

 private:
  struct Idle {
    sqlite3_stmt* stmt;
    int64_t bytes;  // its memory when it was given back
  };
  struct Slot {
    std::string sql;
    std::vector<Idle> idle;
  };

  // Forgets the least recently used texts while there are too many or their
  // idle statements hold too much memory; the most recent one stays.
  void Evict();

  sqlite3* db_;
  Status ended_;
  bool began_ = false;
  int64_t idle_bytes_ = 0;  // held by the idle statements of lru_
  std::list<Slot> lru_;     // most recently used first
  std::unordered_map<std::string_view, std::list<Slot>::iterator> index_;
};

// Binds params[0...count) to the marks of `stmt`. With `copied` false the
// texts are not copied: the caller keeps `params` alive and unchanged until
// the statement is reset and its bindings cleared (Release() clears them).
Status Bind(Connection& c, sqlite3_stmt* stmt, const Value* params, size_t count,
            bool copied = true);

inline Status Bind(Connection& c, sqlite3_stmt* stmt, const std::vector<Value>& params) {
  return Bind(c, stmt, params.data(), params.size());
}

// A bulk append: one prepared single-row INSERT, bound and stepped for each
// row, under the savepoint tavlo_append, which a failure rolls back. Faster
// than a multi-row statement, which SQLite parses and plans anew for each
// count of rows. A reading statement stays where it was when the savepoint is
// set, released or rolled back to, so reads may go on between its calls.
class BulkInsert {
 public:
  // Sets the savepoint and takes the statement of `sql`.
  Status Open(Connection& c, std::string_view sql);
  bool open() const { return open_; }
  // Inserts one row of `width` values, bound without a copy.
  Status Add(Connection& c, const Value* row, size_t width);
  // Releases the savepoint when *outcome is ok (a release that fails becomes
  // the outcome), else rolls back to it, unless the failure rolled the whole
  // transaction back (Connection::Failure()) and nothing is left to undo.
  void Close(Connection& c, Status* outcome);

 private:
  sqlite3_stmt* stmt_ = nullptr;
  bool open_ = false;
};

}  // namespace tavlo::sqlite

#endif  // TAVLO_HOST_DB_SQLITE_CONNECTION_H_
