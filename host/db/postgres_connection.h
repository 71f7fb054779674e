// The PostgreSQL engine's connection (libpq): the session it sets up, the
// round trips it makes in pipeline mode, the statements it sends ahead, the
// savepoint that guards each
// statement inside a transaction, and the texts it has prepared.
//
// Inside a transaction a guarded statement runs under a savepoint, so a
// statement the server rejects fails alone and the transaction goes on. The
// savepoint is kept open after steps that only read, so the reads that follow
// share it: rolling back to it can only undo the failed statement. Steps that
// may change anything release it; the next guarded round trip sets a new one.
//
// A bulk append is one COPY ... FROM STDIN, sent as a simple query after the
// pending closes and the savepoint (outside the pipeline, which cannot carry
// COPY): one round trip to begin it, one for its rows and outcome, which
// Copy() waits for. A COPY the server rejects leaves the connection idle and
// the transaction as after any failed guarded statement.
//
// Statements: a text seen for the first time runs unnamed; when the same text
// comes again it is prepared, and later runs only bind and execute. At most
// kCachedTexts texts are remembered; the least recently used is forgotten and
// its prepared statement deallocated.
//
// Statements sent ahead, the engine's one way of working while the caller
// computes (no thread of its own): Prefetch() sends a statement that only
// reads, inside a transaction, in pipeline mode under the read savepoint, and
// returns without waiting for its answer, so that the server works on it
// meanwhile. Later calls take the answers in send order: a Statement() of the
// same text and parameters takes its own answer (waiting for it if it is
// still on its way) without a round trip; any other round trip first
// collects every answer still on its way. An answer goes when it is taken,
// when the same text is sent ahead again, and when the transaction ends. A
// statement sent ahead that fails fails alone: the transaction rolls back to
// the savepoint (undoing only reads) and the later Statement() runs it as
// usual, so the failure, if it is real, is reported as without it. A lost
// connection met while collecting is the error of the call that collected.
// An answer larger than the socket holds keeps the server waiting until the
// caller reads it; at most kAheadKept answers are on their way.
//
// Session: DateStyle ISO (dates as 'YYYY-MM-DD'), standard_conforming_strings
// on, UTF-8, and lock_timeout 10s: a run waits at most ten seconds for a lock
// another session holds before the statement fails busy.
//
// Signals: the connection is made on a thread of its own, given up at a
// signal; a wait for the server looks at the signal noted (interrupt.h)
// every kInterruptSliceMs; at one it asks the server to cancel the statement
// (once a connection) and waits a second more for its end, which comes as
// the statement's failure; a server that does not end it is given up as
// after a silence. A wait while cancelling is off (the commit, which a signal
// lets finish) goes on.
//
// Bounds: TCP keepalives (unless the URL sets its own) find a server that is
// gone from the network, and no wait for the server lasts longer than
// TAVLO_PG_TIMEOUT seconds without a byte from it (300 by default). A silent
// server ends the connection: the call fails as a lost connection whose text
// names the bound, and every later call fails at once.
//
// Thread safety: a connection belongs to one thread; it is shared by the
// engine and its open result sets so that either may go first.
// Failure contract: every call reports failure in its Status; nothing throws.
#ifndef TAVLO_HOST_DB_POSTGRES_CONNECTION_H_
#define TAVLO_HOST_DB_POSTGRES_CONNECTION_H_

#include <libpq-fe.h>

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tavlo/engine.h"

namespace tavlo::pg {

// Whether `sql` is a plain SELECT that cannot change anything: no function
// call, no locking clause, no INTO.
bool ReadsOnly(std::string_view sql);

// Whether `r` holds rows or the outcome of a command that worked.
bool Succeeded(const PGresult* r);

// Parameters as the texts the server reads.
struct Params {
  std::vector<std::string> texts;
  std::vector<const char*> values;

  explicit Params(const std::vector<Value>& in);
};

// One statement of a round trip: unnamed text, a Parse of a named statement,
// or the execution of a named one.
struct Step {
  enum Op { kText, kPrepare, kPrepared } op = kText;
  std::string sql;   // the text, or the statement name for kPrepared
  std::string name;  // kPrepare: the name it gets
  const Params* params = nullptr;
  bool keep = false;     // its result goes back to the caller
  bool* done = nullptr;  // set when the step succeeded
};

class Connection {
 public:
  // Connects to `url` and sets up the session, telling `observer` (when
  // given) of its round trips from the first. On failure returns null and
  // says why in *status, naming the server (never a password).
  static std::shared_ptr<Connection> Open(std::string_view url, Status* status,
                                          EngineObserver* observer = nullptr);

  // Tells `observer` (or no one, when null) of each round trip from now on.
  void SetObserver(EngineObserver* observer) { observer_ = observer; }

  explicit Connection(PGconn* conn);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  PGconn* conn() const { return conn_; }
  // Whether the connection was given up on or is no longer up.
  bool lost() const { return broken_ || PQstatus(conn_) != CONNECTION_OK; }
  bool in_transaction() const { return in_transaction_; }
  uint64_t epoch() const { return epoch_; }
  std::string NewName(const char* prefix) { return prefix + std::to_string(++serial_); }

  // Sends the pending closes, then `steps`, these under a savepoint when
  // `guarded` and a transaction is open (a new one unless the open one has
  // seen only reads); `reads_only` says that the steps change nothing. The
  // kept results go to *kept in step order.
  Status Run(const std::vector<Step>& steps, bool guarded, bool reads_only,
             std::vector<PGresult*>* kept);

  // Sends `sql` (a SELECT, or the FETCH of a cursor) with `values` ahead (see
  // above); nothing outside a transaction, on a lost connection or beyond
  // kAheadKept answers held.
  // REQUIRES: nothing the caller does before it asks changes its rows.
  void Prefetch(std::string_view sql, const std::vector<Value>& values);

  // A statement of the caller's own that is not guarded: a savepoint of its
  // ends ours, and a transaction control statement may.
  void Unguarded(std::vector<Step>* steps, std::string_view word);

  // Runs `copy`, a COPY ... FROM STDIN, guarded as Run() guards a step that
  // changes data, with `data` as its rows.
  Status Copy(std::string_view copy, std::string_view data);

  // Runs `sql` (one or more statements) as a simple query outside the
  // pipeline; the first failure wins.
  Status Script(std::string_view sql);

  // Whether a signal cancels the statement waited for (on by default).
  void set_cancellable(bool on) { cancellable_ = on; }

  // Notes that something outside Run may have changed the data.
  void Changed() { savepoint_dirty_ = true; }

  // Runs one statement text of the caller, prepared when it repeats; `word`
  // is its leading word.
  Status Statement(std::string_view sql, const std::vector<Value>& values, bool guarded,
                   std::string_view word, PGresult** result);

  // Whether `sql` comes for the first time (as far as the cache remembers).
  bool FirstSight(std::string_view sql) const { return index_.find(sql) == index_.end(); }
  void NoteSeen(std::string_view sql) { Remember(sql)->seen = true; }

  void CloseLater(const std::string& cursor, uint64_t epoch) {
    if (in_transaction_ && epoch == epoch_) pending_.push_back("CLOSE " + cursor);
  }

  // Forgets the cursors of a transaction that is about to end.
  void DropPending();

  // Notes the end of a transaction, which ends its cursors.
  void Observe();

  // The answer sent ahead for `sql` with `values`, taken (the caller owns
  // it), or null: none, or it failed. A lost connection met on the way goes
  // to *lost.
  PGresult* TakeAhead(std::string_view sql, const std::vector<Value>& values, Status* lost);

 private:
  void CountRoundTrip() {
    if (observer_ != nullptr) observer_->RoundTrip();
  }

  struct Entry {
    std::string sql;
    std::string name;  // the prepared statement, empty until the text repeats
    bool seen = false;
    bool preparing = false;  // a statement sent ahead prepares it
  };

  // A statement sent ahead, and its answer once collected.
  struct Ahead {
    std::string sql;
    std::vector<std::string> texts;  // its parameters, as sent
    std::vector<bool> nulls;
    std::vector<Step> steps;  // as sent (without parameters), then the sync
    bool fresh = false;       // it set the savepoint
    bool set = false;         // and the savepoint was set
    bool collected = false;
    PGresult* answer = nullptr;  // null: it failed
    std::string prepare;         // the name it prepares its text under
    bool prepared = false;       // and the text was prepared
  };

  static Step Utility(std::string sql) { return {Step::kText, std::move(sql), "", nullptr, false}; }
  // The cache entry of `sql`, made most recent (added when new).
  Entry* Remember(std::string_view sql);
  bool Send(const Step& s);
  // Waits until a result can be read without blocking (kReady), the server
  // stays silent past the bound, or the connection breaks.
  enum class Wait { kReady, kSilent, kBroken };
  Wait Await();
  // Asks the server, on a connection of its own, to cancel what it runs.
  void CancelStatement();
  // `first` when it is an error, else the broken connection's own.
  Status Broken(const Status& first);
  // Gives the connection up after a silence; returns its error.
  Status Silent();
  Status Pipeline(const std::vector<Step>& steps, std::vector<PGresult*>* kept);
  // Reads the results of `steps`, sent in the pipeline and ended by a sync;
  // false when the connection broke or stayed silent (*status then says so).
  bool Collect(const std::vector<Step>& steps, std::vector<PGresult*>* kept, Status* status);
  // Collects the statements sent ahead up to `last` (every one when null);
  // a failure collects all, leaves the pipeline and rolls back to the
  // savepoint. A lost connection is returned.
  Status Drain(const Ahead* last = nullptr);
  // After guarded steps: the savepoint's state, rolled back to on failure.
  void Settle(bool fresh, bool set, bool reads_only, const Status& status);
  // Drops the answers not taken (all of them, or those of `sql`).
  void DropAhead(std::string_view sql = {});

  PGconn* conn_;
  int wait_seconds_ = 300;
  bool broken_ = false;  // given up on after a silence
  EngineObserver* observer_ = nullptr;
  bool cancellable_ = true;
  bool cancel_sent_ = false;  // a signal cancelled a statement
  bool in_transaction_ = false;
  bool savepoint_ = false;        // tavlo_statement is set in the open transaction
  bool savepoint_dirty_ = false;  // and something since may have changed the data
  uint64_t epoch_ = 0;
  uint64_t serial_ = 0;
  std::vector<std::string> pending_;  // CLOSE and DEALLOCATE for the next round trip
  std::list<Ahead> ahead_;            // in send order; those not collected last
  bool in_pipeline_ = false;          // statements sent ahead are on their way
  std::list<Entry> lru_;              // most recently used first
  std::unordered_map<std::string_view, std::list<Entry>::iterator> index_;
};

}  // namespace tavlo::pg

#endif  // TAVLO_HOST_DB_POSTGRES_CONNECTION_H_
