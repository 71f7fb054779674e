// The SQLite engine's connection: the database handle, its cache of prepared
// statements, and the mutex that makes each use of the handle exclusive.
//
// The handle is opened without SQLite's own locking of it: every call on it,
// and every sequence of calls that must not be split (a step and the read of
// its error, the cache's lists), runs under mu(), a recursive mutex of the
// connection's own, so that no two threads use the handle at once while the
// rows of a statement are read on one thread and another statement is stepped
// on the other. The caller's thread goes first: it
// takes mu() with a Use, which says that it waits, and notes each use of the
// handle (Touch()); the thread that steps the statements sent ahead
// (sqlite_ahead.h) ends its turn at the next row when either happens, and
// starts the next turn only once the caller's thread has left the handle
// alone for a moment, so the caller's statements and rows wait at most one
// row of it.
//
// Thread safety: Acquire(), Release(), LastError(), Failure(), ended(),
// set_ended(), set_began() and Bind() REQUIRE mu() held; began() is for the
// caller's thread or under mu(); the rest is safe from any thread.
// Failure contract: every call reports failure in its Status; nothing throws.
#ifndef TAVLO_HOST_DB_SQLITE_CONNECTION_H_
#define TAVLO_HOST_DB_SQLITE_CONNECTION_H_

#include <sqlite3.h>

#include <atomic>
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
  explicit Connection(sqlite3* db) : db_(db), mu_(sqlite3_mutex_alloc(SQLITE_MUTEX_RECURSIVE)) {}
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Counts the statements begun on the connection and adds the count as a
  // line to `file` when the connection closes: a measuring aid, switched on
  // by the environment variable TAVLO_STATEMENT_COUNT naming the file.
  void CountStatements(std::string file);

  sqlite3* db() const { return db_; }
  // The mutex every use of the handle holds; recursive.
  sqlite3_mutex* mu() const { return mu_; }
  // Whether a Use is waiting for mu().
  bool wanted() const { return waiting_.load(std::memory_order_relaxed) > 0; }
  // Notes a use by the caller's thread, a call on a result set included: the
  // thread of the statements sent ahead keeps off while the count moves.
  void Touch() {
    uses_.store(uses_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  }
  uint64_t uses() const { return uses_.load(std::memory_order_relaxed); }

  // mu() taken by the thread of the caller's statements, ahead of the thread
  // of the statements sent ahead.
  class Use {
   public:
    explicit Use(Connection& c) : c_(c) {
      c_.Touch();
      if (sqlite3_mutex_try(c_.mu()) != SQLITE_OK) c_.Wait();
    }
    ~Use() { sqlite3_mutex_leave(c_.mu()); }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

   private:
    Connection& c_;
  };

  // Takes mu() when the other thread holds it: it lets go after its row.
  void Wait();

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
  sqlite3_mutex* mu_;
  std::atomic<int> waiting_{0};
  // Written by the caller's thread only (an engine belongs to one thread).
  std::atomic<uint64_t> uses_{0};
  Status ended_;
  bool began_ = false;
  std::string count_file_;
  int64_t statements_ = 0;
  int64_t idle_bytes_ = 0;  // held by the idle statements of lru_
  std::list<Slot> lru_;     // most recently used first
  std::unordered_map<std::string_view, std::list<Slot>::iterator> index_;
};

// Binds params[0...count) to the marks of `stmt`. With `copied` false the
// texts are not copied: the caller keeps `params` alive and unchanged until
// the statement is reset and its bindings cleared (Release() clears them).
// REQUIRES: c.mu() held.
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
// REQUIRES: c.mu() held at each call (an append may be split over several).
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
