/*
 * Runs statements on one PostgreSQL connection through libpq, with waits that end at a signal or
 * after a bounded silence. Statement() chooses between plain text and a prepared form, Run() puts
 * queued housekeeping and a savepoint before it, and Pipeline() sends all of it together for
 * Collect() to read back. Prefetch() leaves answers on their way, so Run(), Script() and Copy()
 * call Drain() first. Run() and Copy() end with Settle(), which keeps the savepoint flags in step
 * with the server, and then Observe(), which notices the end of a transaction.
 */
#include "host/db/postgres_connection.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "host/db/postgres_status.h"
#include "host/db/postgres_text.h"
#include "tavlo/ascii.h"
#include "tavlo/interrupt.h"

namespace tavlo::pg {
namespace {

// How many statement texts Remember() keeps. A text may own a prepared statement on the server, so
// dropping the least recently used one also queues its DEALLOCATE.
constexpr size_t kCachedTexts = 256;
// Answers sent ahead and not yet taken: a few blocks' statements.
constexpr size_t kAheadKept = 8;
// Sent by Open() before the connection is handed out. Among other things a backslash in a literal
// is then an ordinary character, and a statement waiting for a lock fails after ten seconds, well
// before the default bound on silence.
constexpr char kSessionSettings[] =
    "SET DateStyle = ISO; SET standard_conforming_strings = on; SET client_encoding = 'UTF8';"
    "SET client_min_messages = warning; SET extra_float_digits = 1; SET lock_timeout = '10s'";

constexpr int kDefaultWaitSeconds = 300;

// The bound on a wait for the server from TAVLO_PG_TIMEOUT, in seconds;
// false when it is set to anything but a whole number of seconds above 0.
bool WaitBound(int* seconds) {
  *seconds = kDefaultWaitSeconds;
  const char* text = std::getenv("TAVLO_PG_TIMEOUT");
  if (text == nullptr || *text == '\0') return true;
  std::string_view t(text);
  // The end must be reached as well: "30s" stops at the "s" and is refused, as are "0", "-5" and
  // 86401, which is more than a day.
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), *seconds);
  return ec == std::errc() && end == t.data() + t.size() && *seconds > 0 &&
         *seconds <= 24 * 60 * 60;
}

// "PostgreSQL database \"payroll\" on socket /run/db (port 5432), user \"clerk\"".
std::string ServerName(PGconn* conn, std::string_view url) {
  const char* db = PQdb(conn);
  const char* host = PQhost(conn);
  const char* port = PQport(conn);
  const char* user = PQuser(conn);
  if (db == nullptr || *db == '\0') return "the PostgreSQL server of " + RedactUrl(url);
  std::string out = "PostgreSQL database \"" + std::string(db) + "\"";
  if (host != nullptr && *host != '\0') {
    // libpq gives a socket's directory as the host: a path begins with "/", an abstract socket
    // with "@".
    out += (host[0] == '/' || host[0] == '@') ? " on socket " : " on host ";
    out += host;
  }
  if (port != nullptr && *port != '\0') out += " (port " + std::string(port) + ")";
  if (user != nullptr && *user != '\0') out += ", user \"" + std::string(user) + "\"";
  return out;
}

// PQconnectdbParams() on a thread of its own, so that a signal ends the wait
// for it (the connection goes when it is made); *interrupted says so, and
// null is returned. Without a thread, it is called here.
PGconn* ConnectUnlessInterrupted(const char* const* keys, const char* const* values,
                                 bool* interrupted) {
  *interrupted = false;
  // Shared by the caller and the thread, so that whichever leaves last frees it. The keys and
  // values are copied because an interrupted caller returns, and its arrays go, while the thread
  // is still connecting. `mu` guards done, abandoned and conn.
  struct Attempt {
    std::vector<std::string> keys, values;
    std::mutex mu;
    std::condition_variable done_cv;
    bool done = false;
    bool abandoned = false;
    PGconn* conn = nullptr;
  };
  auto attempt = std::make_shared<Attempt>();
  for (size_t i = 0; keys[i] != nullptr; ++i) {
    attempt->keys.emplace_back(keys[i]);
    attempt->values.emplace_back(values[i]);
  }
  try {
    std::thread([attempt] {
      // With every signal blocked in this thread, one sent to the process is delivered to another
      // thread.
      sigset_t all;
      sigfillset(&all);
      pthread_sigmask(SIG_BLOCK, &all, nullptr);
      std::vector<const char*> k, v;
      for (size_t i = 0; i < attempt->keys.size(); ++i) {
        k.push_back(attempt->keys[i].c_str());
        v.push_back(attempt->values[i].c_str());
      }
      k.push_back(nullptr);
      v.push_back(nullptr);
      PGconn* conn = PQconnectdbParams(k.data(), v.data(), 1);
      std::lock_guard<std::mutex> hold(attempt->mu);
      // The caller has left without the connection, so nobody else can close it. Both sides decide
      // under `mu`, so it is either handed over or closed here, not both.
      if (attempt->abandoned) {
        PQfinish(conn);
        return;
      }
      attempt->conn = conn;
      attempt->done = true;
      attempt->done_cv.notify_one();
    }).detach();
  } catch (const std::system_error&) {
    return PQconnectdbParams(keys, values, 1);
  }
  std::unique_lock<std::mutex> hold(attempt->mu);
  // `done` is tested before the interrupt, so a connection already made is returned even when a
  // signal is pending. The wait is cut into slices because a signal does not wake a condition
  // variable.
  while (!attempt->done) {
    if (PendingInterrupt() != 0) {
      attempt->abandoned = true;
      *interrupted = true;
      return nullptr;
    }
    attempt->done_cv.wait_for(hold, std::chrono::milliseconds(kInterruptSliceMs));
  }
  return attempt->conn;
}

}  // namespace

// Errs towards false, which costs only a new savepoint, while a wrong true would let a later
// rollback undo a write. A parenthesis may be a function call that writes, and a semicolon may
// begin a second statement.
bool ReadsOnly(std::string_view sql) {
  if (LeadingWord(sql) != "SELECT") return false;
  if (sql.find_first_of("(;") != std::string_view::npos) return false;
  std::string upper = AsciiUpper(sql);
  for (const char* word : {"FOR", "INTO"}) {
    for (size_t at = upper.find(word); at != std::string::npos; at = upper.find(word, at + 1)) {
      size_t end = at + std::char_traits<char>::length(word);
      auto letter = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
      // The word must stand alone: "SELECT A FROM T FOR UPDATE" is refused, while the FOR in
      // "SELECT FORMAT FROM T" is followed by a letter and passed over. The search does not know
      // literals, so a quoted 'for' gives false as well.
      if ((at == 0 || !letter(upper[at - 1])) && (end == upper.size() || !letter(upper[end]))) {
        return false;
      }
    }
  }
  return true;
}

bool Succeeded(const PGresult* r) {
  ExecStatusType t = PQresultStatus(r);
  return t == PGRES_COMMAND_OK || t == PGRES_TUPLES_OK;
}

// Builds the array of C strings that libpq takes. The pointers in `values` lead into `texts`, so
// `texts` must not change while they are in use.
Params::Params(const std::vector<Value>& in) {
  texts.resize(in.size());
  values.resize(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    const Value& v = in[i];
    char buf[64];
    switch (v.kind) {
      case Value::Kind::kNull:
        // Leaves a null pointer, which libpq sends as NULL, and an empty text. A NULL and an empty
        // string therefore differ only in `values`.
        continue;
      case Value::Kind::kInteger:
        texts[i].assign(buf, std::to_chars(buf, buf + sizeof buf, v.i).ptr);
        break;
      case Value::Kind::kReal:
        texts[i].assign(buf, std::to_chars(buf, buf + sizeof buf, v.r).ptr);
        break;
      case Value::Kind::kText:
        texts[i] = v.s;
        break;
    }
    values[i] = texts[i].c_str();
  }
}

// Checks the timeout and the URL before any network traffic, then connects and sets up the
// session. On each failure it returns null with the reason in *status.
std::shared_ptr<Connection> Connection::Open(std::string_view url, Status* status,
                                             EngineObserver* observer) {
  *status = Status::Ok();
  int wait_seconds = 0;
  if (!WaitBound(&wait_seconds)) {
    *status = Error(Status::Code::kInvalidUse,
                    "TAVLO_PG_TIMEOUT must be a whole number of seconds from 1 to 86400, not \"" +
                        std::string(std::getenv("TAVLO_PG_TIMEOUT")) + "\"");
    return nullptr;
  }
  if (std::string reason = UnreadableReason(url); !reason.empty()) {
    *status = Error(Status::Code::kCannotOpen, "cannot connect to PostgreSQL: libpq cannot read " +
                                                   UnreadableShown(url) + ": " + reason);
    return nullptr;
  }
  std::string dbname(url);
  // Defaults that the URL may override, since it comes after them: a bound
  // on connecting, and TCP keepalives that find a server gone from the
  // network within about two minutes.
  const char* keys[] = {"connect_timeout",  "keepalives",
                        "keepalives_idle",  "keepalives_interval",
                        "keepalives_count", "fallback_application_name",
                        "dbname",           nullptr};
  // An empty connect_timeout counts as not given, so PGCONNECT_TIMEOUT takes effect when it is
  // set. The keepalives add up to 60 + 4 * 15 = 120 seconds.
  const char* values[] = {std::getenv("PGCONNECT_TIMEOUT") != nullptr ? "" : "10",
                          "1",
                          "60",
                          "15",
                          "4",
                          "tavlo",
                          dbname.c_str(),
                          nullptr};
  bool interrupted = false;
  PGconn* conn = ConnectUnlessInterrupted(keys, values, &interrupted);
  if (interrupted) {
    *status = Error(Status::Code::kCannotOpen, "the connection to PostgreSQL was given up at " +
                                                   std::string(SignalName(PendingInterrupt())));
    return nullptr;
  }
  if (conn == nullptr) {
    *status = Error(Status::Code::kCannotOpen, "cannot connect to PostgreSQL: out of memory");
    return nullptr;
  }
  // From here the Connection owns conn, so the failed returns below close it through the
  // destructor.
  auto connection = std::make_shared<Connection>(conn);
  connection->wait_seconds_ = wait_seconds;
  connection->observer_ = observer;
  // Replaces libpq's default processor, which would print the server's notices to standard error.
  PQsetNoticeProcessor(
      conn, [](void*, const char*) {}, nullptr);
  // The password may come from the URL, the environment or, known only to libpq, a password file.
  // All that are found go to CleanMessage() along with the server's text.
  std::vector<std::string> secrets = PasswordsOf(url);
  if (const char* p = std::getenv("PGPASSWORD")) secrets.emplace_back(p);
  if (const char* p = PQpass(conn)) secrets.emplace_back(p);
  if (PQstatus(conn) == CONNECTION_OK) {
    // A server before release 12 has no plan_cache_mode and would refuse the SET, and with it the
    // whole setup, so that setting is added by version.
    std::string settings = kSessionSettings;
    // A run repeats its statements with new values (a block's employees, an
    // employee's code), each a lookup by key: planned once when prepared
    // rather than again at every execution.
    if (PQserverVersion(conn) >= 120000) settings += "; SET plan_cache_mode = force_generic_plan";
    Status s = connection->Script(settings);
    if (s.ok()) return connection;
    *status = Status::Error(s.code(),
                            "cannot set up the PostgreSQL session of " + RedactUrl(url) + ": " +
                                CleanMessage(s.message(), secrets),
                            s.number());
    return nullptr;
  }
  *status = Error(Status::Code::kCannotOpen, "cannot connect to " + ServerName(conn, url) + ": " +
                                                 CleanMessage(PQerrorMessage(conn), secrets));
  return nullptr;
}

// Ends the connection after Await() ran out of time. Once a cancel was sent the wait was the
// shortened one, so the message names the signal instead of the configured bound.
Status Connection::Silent() {
  // Nothing more can be read or sent in order on this connection: shutting
  // it down makes the server see the end and roll its transaction back.
  broken_ = true;
  shutdown(PQsocket(conn_), SHUT_RDWR);
  if (cancel_sent_) {
    return Error(Status::Code::kConnectionLost, "the server did not end the statement at " +
                                                    std::string(SignalName(PendingInterrupt())) +
                                                    "; the connection is given up");
  }
  return Error(Status::Code::kConnectionLost,
               "the server did not answer within " + std::to_string(wait_seconds_) +
                   (wait_seconds_ == 1 ? " second" : " seconds") + " (TAVLO_PG_TIMEOUT)");
}

// The flag is set first, so Await() asks only once, even when no cancel object can be had. The
// sending thread owns `cancel` and frees it; without a thread it is freed here and the request is
// not sent.
void Connection::CancelStatement() {
  cancel_sent_ = true;
  PGcancel* cancel = PQgetCancel(conn_);
  if (cancel == nullptr) return;
  // The request goes on a connection of its own, which may take as long as
  // the network does: a thread of its own sends it, and the wait below is
  // bounded whether or not it gets through.
  try {
    std::thread([cancel] {
      sigset_t all;
      sigfillset(&all);
      pthread_sigmask(SIG_BLOCK, &all, nullptr);
      char error[256];
      PQcancel(cancel, error, sizeof error);
      PQfreeCancel(cancel);
    }).detach();
  } catch (const std::system_error&) {
    PQfreeCancel(cancel);
  }
}

// Waits until PQgetResult() can be called without blocking; it takes no result itself. kSilent
// means that time ran out, kBroken that the connection failed.
Connection::Wait Connection::Await() {
  using Clock = std::chrono::steady_clock;
  // The bound on silence starts again with every byte that comes; once the
  // statement is cancelled at a signal, its end is waited for a second.
  Clock::time_point silent_at = Clock::now() + std::chrono::seconds(wait_seconds_);
  while (PQisBusy(conn_) == 1) {
    if (PQstatus(conn_) != CONNECTION_OK || PQsocket(conn_) < 0) return Wait::kBroken;
    if (!cancel_sent_ && cancellable_ && PendingInterrupt() != 0) {
      CancelStatement();
      // The earlier of the two times wins: with 300 seconds left the wait shrinks to one, with
      // half a second left it stays at half.
      silent_at = std::min(silent_at, Clock::now() + std::chrono::seconds(1));
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(silent_at - Clock::now());
    if (left.count() <= 0) return Wait::kSilent;
    pollfd p{PQsocket(conn_), POLLIN, 0};
    // Sleeps for one slice at most, so that a signal which another thread took is noticed at the
    // top of the loop. A timeout or EINTR just goes round again.
    int n = poll(&p, 1, static_cast<int>(std::min<int64_t>(left.count(), kInterruptSliceMs)));
    if ((n < 0 && errno == EINTR) || n == 0) continue;
    if (n < 0 || PQconsumeInput(conn_) == 0) return Wait::kBroken;
    // After a cancel the limit is no longer pushed back, or a server that kept sending rows could
    // hold the wait open.
    if (!cancel_sent_) silent_at = Clock::now() + std::chrono::seconds(wait_seconds_);
  }
  return Wait::kReady;
}

// Prefers an error already reported, since a server often says why it ends a session before the
// socket closes, and that tells more than the loss itself.
Status Connection::Broken(const Status& first) {
  if (!first.ok()) return first;
  std::string text = CleanMessage(PQerrorMessage(conn_));
  return Error(Status::Code::kConnectionLost,
               text.empty() ? "the connection to the server is lost" : text);
}

Connection::Connection(PGconn* conn) : conn_(conn) {}

Connection::~Connection() {
  // An answer that was taken or never came is null, which PQclear() accepts.
  for (Ahead& a : ahead_) PQclear(a.answer);
  PQfinish(conn_);
}

// Uses the simple query protocol, which takes several statements in one text but is refused in
// pipeline mode, hence the Drain() first. Results are read up to the null that ends them, even
// after an error, or the next statement would meet the leftovers. The first error is the one
// returned.
Status Connection::Script(std::string_view sql) {
  if (Status lost = Drain(); !lost.ok()) return lost;
  if (broken_ || PQstatus(conn_) != CONNECTION_OK) {
    return Error(Status::Code::kConnectionLost, "the connection to the server is lost");
  }
  CountRoundTrip();
  if (PQsendQuery(conn_, std::string(sql).c_str()) != 1) return ErrorOf(nullptr, conn_);
  Status status;
  for (;;) {
    Wait w = Await();
    if (w == Wait::kSilent) return Silent();
    if (w == Wait::kBroken) return Broken(status);
    PGresult* r = PQgetResult(conn_);
    if (r == nullptr) break;
    ExecStatusType t = PQresultStatus(r);
    if (status.ok() && !Succeeded(r) && t != PGRES_EMPTY_QUERY) status = ErrorOf(r, conn_);
    PQclear(r);
  }
  return status;
}

// Puts together one batch: queued housekeeping, then a savepoint if a new one is needed, then the
// caller's steps. On success the caller owns the results in *kept; on failure they are freed here
// and *kept is empty.
Status Connection::Run(const std::vector<Step>& steps, bool guarded, bool reads_only,
                       std::vector<PGresult*>* kept) {
  kept->clear();
  if (Status lost = Drain(); !lost.ok()) return lost;
  // Outside a transaction the server refuses SAVEPOINT, and a failed statement has nothing earlier
  // to take down with it.
  guarded = guarded && in_transaction_;
  std::vector<Step> all;
  for (std::string& p : pending_) all.push_back(Utility(std::move(p)));
  pending_.clear();
  // A savepoint with only reads since can serve again, as rolling back to it loses nothing. After
  // a plain SELECT the next statement goes alone; after an UPDATE it goes as RELEASE, SAVEPOINT,
  // statement.
  bool fresh = guarded && (!savepoint_ || savepoint_dirty_);
  bool set = false;
  if (fresh) {
    if (savepoint_) all.push_back(Utility("RELEASE SAVEPOINT tavlo_statement"));
    all.push_back(Utility("SAVEPOINT tavlo_statement"));
    // Tells a failure of the statement, which can be rolled back to the new savepoint, from one
    // that came before the savepoint existed.
    all.back().done = &set;
  }
  all.insert(all.end(), steps.begin(), steps.end());
  Status status = Pipeline(all, kept);
  if (guarded) Settle(fresh, set, reads_only, status);
  Observe();
  if (!status.ok()) {
    for (PGresult* r : *kept) PQclear(r);
    kept->clear();
  }
  return status;
}

// `fresh` says that a new savepoint was asked for, `set` that the server made it.
void Connection::Settle(bool fresh, bool set, bool reads_only, const Status& status) {
  if (status.ok()) {
    savepoint_ = true;
    savepoint_dirty_ = !reads_only;
  } else if ((set || !fresh) && !lost()) {
    // The failure left the transaction aborted, and this makes it usable again. PostgreSQL keeps a
    // savepoint after a rollback to it, so it counts as present and clean.
    Script("ROLLBACK TO SAVEPOINT tavlo_statement");
    savepoint_ = true;
    savepoint_dirty_ = false;
  } else {
    // Either the savepoint was never made or the connection is gone, so none may be relied on.
    savepoint_ = false;
  }
}

// Sends a statement without waiting for its answer, which Drain() reads later and TakeAhead()
// hands out. It reports nothing: a statement that does not qualify is simply not sent.
void Connection::Prefetch(std::string_view sql, const std::vector<Value>& values) {
  const std::string word = LeadingWord(sql);
  if (!in_transaction_ || lost() || (word != "SELECT" && word != "FETCH")) return;
  int count = 0;
  std::string text = RenumberParams(sql, &count);
  if (count != static_cast<int>(values.size())) return;
  // Makes room by freeing answers to this text that have come and were not taken.
  DropAhead(sql);
  if (ahead_.size() >= kAheadKept) return;
  if (!in_pipeline_) {
    if (PQenterPipelineMode(conn_) != 1) return;
    in_pipeline_ = true;
  }
  Params params(values);
  Ahead& a = ahead_.emplace_back();
  // The text, the values and which of them are NULL together are the key by which TakeAhead()
  // finds the answer.
  a.sql.assign(sql);
  a.texts = params.texts;
  for (const char* v : params.values) a.nulls.push_back(v == nullptr);
  // Assumes that the statements sent before this one will succeed, since their answers are not in
  // yet. Drain() puts the flags right if one did not.
  a.fresh = !savepoint_ || savepoint_dirty_;
  if (a.fresh) {
    if (savepoint_) a.steps.push_back(Utility("RELEASE SAVEPOINT tavlo_statement"));
    a.steps.push_back(Utility("SAVEPOINT tavlo_statement"));
    a.steps.back().done = &a.set;
  }
  // A cursor's FETCH is never prepared: its text is not remembered. A text
  // seen before is prepared by the statement sent ahead, as Statement()
  // prepares it, and is known by its name once the server said it took it.
  Entry* entry = word == "FETCH" ? nullptr : Remember(sql);
  // `preparing` covers the time between sending a PREPARE and reading its answer. The same text
  // sent again meanwhile goes as plain text instead of being prepared twice.
  if (entry != nullptr && !entry->name.empty()) {
    a.steps.push_back({Step::kPrepared, entry->name, "", &params, true});
  } else if (entry != nullptr && entry->seen && !entry->preparing) {
    entry->preparing = true;
    a.prepare = NewName("tavlo_s");
    a.steps.push_back({Step::kPrepare, text, a.prepare, nullptr, false, &a.prepared});
    a.steps.push_back({Step::kPrepared, a.prepare, "", &params, true});
  } else {
    a.steps.push_back({Step::kText, std::move(text), "", &params, true});
  }
  CountRoundTrip();
  size_t sent = 0;
  while (sent < a.steps.size() && Send(a.steps[sent])) ++sent;
  // `params` is a local, while the steps stay until their answers are read. Collect() needs only
  // their `done` and `keep`.
  for (Step& step : a.steps) step.params = nullptr;
  if (sent < a.steps.size() || PQpipelineSync(conn_) != 1) {
    // What was sent cannot be told from what was not: the connection is
    // given up, and the server rolls its transaction back.
    broken_ = true;
    shutdown(PQsocket(conn_), SHUT_RDWR);
    a.collected = true;
    return;
  }
  // Set as if the statement had succeeded, so that the next Prefetch() builds on it.
  savepoint_ = true;
  savepoint_dirty_ = !ReadsOnly(sql);
}

// Reads outstanding answers in the order they were sent, up to `last` or all of them when it is
// null. With A, B and C sent and B as `last`, C is left on its way and the pipeline stays open. If
// A fails, B and C are read too, since the pipeline must be empty before the rollback.
Status Connection::Drain(const Ahead* last) {
  if (!in_pipeline_) return Status::Ok();
  const Ahead* failed = nullptr;
  Status failure;
  Status lost;
  bool past = false;  // `last` is collected
  bool more = false;  // some are still on their way
  for (Ahead& a : ahead_) {
    if (a.collected) {
      past = past || &a == last;
      continue;
    }
    if ((past && failed == nullptr) || !lost.ok()) {
      more = more || lost.ok();
      a.collected = !lost.ok();
      continue;
    }
    a.collected = true;
    std::vector<PGresult*> kept;
    Status status;
    bool answered = Collect(a.steps, &kept, &status);
    if (!a.prepare.empty()) {
      // A prepared statement outlives a failed execution and any rollback.
      Entry* entry = Remember(a.sql);
      entry->preparing = false;
      // The text may have gained a name while this answer was on its way. One name per text is
      // kept, and the surplus statement is queued for DEALLOCATE.
      if (a.prepared && entry->name.empty()) {
        entry->name = a.prepare;
      } else if (a.prepared) {
        pending_.push_back("DEALLOCATE " + a.prepare);
      }
    }
    if (!answered) {
      // The entries after this one are then marked collected without reading, as their answers can
      // no longer come.
      lost = status;
      continue;
    }
    if (status.ok() && kept.size() == 1) {
      a.answer = kept[0];
    } else {
      for (PGresult* r : kept) PQclear(r);
      // Only the first failure counts: it aborts the transaction, and the later ones merely follow
      // from it.
      if (failed == nullptr) {
        failed = &a;
        failure = status.ok() ? Error(Status::Code::kOther, "no answer") : status;
      }
    }
    past = past || &a == last;
  }
  if (!lost.ok()) {
    in_pipeline_ = false;
    savepoint_ = false;
    Observe();
    return lost;
  }
  if (more) return Status::Ok();
  PQexitPipelineMode(conn_);
  in_pipeline_ = false;
  // Must come after the pipeline is left, because the rollback is a simple query, and its own
  // Drain() returns at once now that in_pipeline_ is false. The failure is not returned: that
  // entry just gets no answer.
  if (failed != nullptr) Settle(failed->fresh, failed->set, true, failure);
  return Status::Ok();
}

// Hands over the answer to a statement sent ahead, which the caller then owns, and forgets the
// entry. Null with *lost ok means that there is none, either because nothing matched or because
// the statement failed.
PGresult* Connection::TakeAhead(std::string_view sql, const std::vector<Value>& values,
                                Status* lost) {
  *lost = Status::Ok();
  if (ahead_.empty()) return nullptr;
  Params params(values);
  for (auto it = ahead_.begin(); it != ahead_.end(); ++it) {
    if (it->sql != sql || it->texts != params.texts) continue;
    bool same = true;
    for (size_t i = 0; i < params.values.size() && same; ++i) {
      // The texts are equal for NULL and for an empty string, so the null flags have to be
      // compared too.
      same = it->nulls[i] == (params.values[i] == nullptr);
    }
    if (!same) continue;
    if (!it->collected) {
      *lost = Drain(&*it);
      // `it` is not touched after a loss: Drain() then ends with Observe(), which may have dropped
      // this very entry.
      if (!lost->ok()) return nullptr;
    }
    PGresult* answer = it->answer;
    it->answer = nullptr;
    ahead_.erase(it);
    return answer;
  }
  return nullptr;
}

// An empty `sql` matches every text. Entries not yet collected stay, because Drain() needs their
// steps to read the answers still to come.
void Connection::DropAhead(std::string_view sql) {
  for (auto it = ahead_.begin(); it != ahead_.end();) {
    if (it->collected && (sql.empty() || it->sql == sql)) {
      PQclear(it->answer);
      it = ahead_.erase(it);
    } else {
      ++it;
    }
  }
}

// Works like Run(), but as one simple query, since COPY is not allowed in pipeline mode.
// Housekeeping, savepoint and COPY are joined with semicolons, and the server skips the rest after
// the first error.
Status Connection::Copy(std::string_view copy, std::string_view data) {
  if (Status lost = Drain(); !lost.ok()) return lost;
  if (broken_ || PQstatus(conn_) != CONNECTION_OK) {
    return Error(Status::Code::kConnectionLost, "the connection to the server is lost");
  }
  const bool guarded = in_transaction_;
  std::string text;
  for (const std::string& p : pending_) text += p + "; ";
  pending_.clear();
  const bool fresh = guarded && (!savepoint_ || savepoint_dirty_);
  bool set = false;
  if (fresh) {
    if (savepoint_) text += "RELEASE SAVEPOINT tavlo_statement; ";
    text += "SAVEPOINT tavlo_statement; ";
  }
  text.append(copy);
  CountRoundTrip();
  Status status;
  const bool sent = PQsendQuery(conn_, text.c_str()) == 1;
  if (!sent) status = ErrorOf(nullptr, conn_);
  while (sent) {
    Wait w = Await();
    if (w != Wait::kReady) {
      status = w == Wait::kSilent ? Silent() : Broken(status);
      break;
    }
    PGresult* r = PQgetResult(conn_);
    if (r == nullptr) break;
    ExecStatusType t = PQresultStatus(r);
    if (t == PGRES_COPY_IN) {
      CountRoundTrip();
      PQclear(r);
      if (PQputCopyData(conn_, data.data(), static_cast<int>(data.size())) != 1 ||
          PQputCopyEnd(conn_, nullptr) != 1) {
        // The rows cannot be sent, nor the COPY ended in order: the
        // connection is given up, and the server rolls its transaction back.
        status = Broken(Status::Ok());
        broken_ = true;
        shutdown(PQsocket(conn_), SHUT_RDWR);
        break;
      }
      continue;  // the COPY's outcome comes next
    }
    if (!Succeeded(r)) {
      if (status.ok()) status = ErrorOf(r, conn_);
    } else if (std::string_view(PQcmdStatus(r)) == "SAVEPOINT") {
      set = true;
    }
    PQclear(r);
  }
  // Not a read: the savepoint is marked dirty, and the next guarded statement sets a new one.
  if (guarded) Settle(fresh, set, false, status);
  Observe();
  return status;
}

// Prepares for a statement that runs without the savepoint, such as one that handles transactions
// itself. The next guarded statement then sets a new one.
void Connection::Unguarded(std::vector<Step>* steps, std::string_view word) {
  if (!in_transaction_ || !savepoint_) return;
  // Releasing a savepoint also ends those set after it. If ours stayed beneath the caller's, a
  // later RELEASE of ours would take the caller's along.
  if (word == "SAVEPOINT")
    steps->insert(steps->begin(), Utility("RELEASE SAVEPOINT tavlo_statement"));
  savepoint_ = false;
}

// A text goes as plain text the first time, is prepared and run the second time, and goes by its
// name from then on, so a statement used once costs no PREPARE. The caller owns *result, which is
// null on failure.
Status Connection::Statement(std::string_view sql, const std::vector<Value>& values, bool guarded,
                             std::string_view word, PGresult** result) {
  *result = nullptr;
  int count = 0;
  std::string text = RenumberParams(sql, &count);
  if (count != static_cast<int>(values.size())) {
    return Error(Status::Code::kInvalidUse, "the statement takes " + std::to_string(count) +
                                                " parameters, " + std::to_string(values.size()) +
                                                " given");
  }
  Params params(values);
  std::vector<Step> steps;
  // This may drop an old text and queue its DEALLOCATE, which the Run() below then sends in the
  // same batch.
  Entry* entry = Remember(sql);
  bool prepared = false;
  if (!entry->name.empty()) {
    steps.push_back({Step::kPrepared, entry->name, "", &params, true});
  } else if (entry->seen) {
    std::string name = NewName("tavlo_s");
    steps.push_back({Step::kPrepare, text, name, nullptr, false, &prepared});
    steps.push_back({Step::kPrepared, name, "", &params, true});
  } else {
    steps.push_back({Step::kText, text, "", &params, true});
  }
  if (!guarded) Unguarded(&steps, word);
  std::vector<PGresult*> kept;
  Status s = Run(steps, guarded, ReadsOnly(sql), &kept);
  if (s.ok()) *result = kept[0];
  // A prepared statement outlives a failed execution and any rollback.
  if (prepared) entry->name = steps[0].name;
  // Set after a failure as well, so a text that failed once is still prepared on its next use.
  entry->seen = true;
  return s;
}

// Prepared statements belong to the session, so their DEALLOCATE is still due when a transaction
// has ended; whatever else was queued is dropped.
void Connection::DropPending() {
  std::vector<std::string> keep;
  for (std::string& p : pending_) {
    if (p.starts_with("DEALLOCATE")) keep.push_back(std::move(p));
  }
  pending_ = std::move(keep);
}

void Connection::Observe() {
  // The state is known once the answers are in.
  if (in_pipeline_) return;
  // An aborted transaction is still open until it is rolled back. A lost connection reports
  // neither state and so counts as the end of the transaction.
  bool open = PQtransactionStatus(conn_) == PQTRANS_INTRANS ||
              PQtransactionStatus(conn_) == PQTRANS_INERROR;
  if (in_transaction_ && !open) {
    ++epoch_;
    DropPending();
    DropAhead();
  }
  in_transaction_ = open;
  if (!open) savepoint_ = false;
}

// Finds the entry of a text or makes one, and moves it to the front, so the back is the least
// recently used. The entry returned is at the front and is not the one dropped.
Connection::Entry* Connection::Remember(std::string_view sql) {
  auto it = index_.find(sql);
  if (it != index_.end()) {
    lru_.splice(lru_.begin(), lru_, it->second);
    return &lru_.front();
  }
  lru_.push_front(Entry{std::string(sql), "", false});
  index_.emplace(lru_.front().sql, lru_.begin());
  while (lru_.size() > kCachedTexts) {
    Entry& last = lru_.back();
    if (!last.name.empty()) pending_.push_back("DEALLOCATE " + last.name);
    // Must come before pop_back(), which destroys the text used here as the key.
    index_.erase(last.sql);
    lru_.pop_back();
  }
  return &lru_.front();
}

// For kPrepared, `sql` holds the statement's name, while kPrepare has the name in `name` and the
// text in `sql`. No parameter types are given, so the server infers them, and the final 0 asks for
// results as text.
bool Connection::Send(const Step& s) {
  int n = s.params != nullptr ? static_cast<int>(s.params->values.size()) : 0;
  const char* const* v = n > 0 ? s.params->values.data() : nullptr;
  switch (s.op) {
    case Step::kText:
      return PQsendQueryParams(conn_, s.sql.c_str(), n, nullptr, v, nullptr, nullptr, 0) == 1;
    case Step::kPrepare:
      return PQsendPrepare(conn_, s.name.c_str(), s.sql.c_str(), 0, nullptr) == 1;
    case Step::kPrepared:
      return PQsendQueryPrepared(conn_, s.sql.c_str(), n, v, nullptr, nullptr, 0) == 1;
  }
  return false;
}

// Sends the steps with a single sync at the end, so they cost one round trip together. When one
// fails, the server skips the others up to the sync.
Status Connection::Pipeline(const std::vector<Step>& steps, std::vector<PGresult*>* kept) {
  if (broken_ || PQstatus(conn_) != CONNECTION_OK) {
    return Error(Status::Code::kConnectionLost, "the connection to the server is lost");
  }
  if (PQenterPipelineMode(conn_) != 1) return ErrorOf(nullptr, conn_);
  CountRoundTrip();
  size_t sent = 0;
  while (sent < steps.size() && Send(steps[sent])) ++sent;
  Status status;
  if (sent < steps.size() || PQpipelineSync(conn_) != 1) {
    status = ErrorOf(nullptr, conn_);
    PQexitPipelineMode(conn_);
    return status;
  }
  if (!Collect(steps, kept, &status)) return status;
  PQexitPipelineMode(conn_);
  return status;
}

// Reads one group of results for each step and then the sync. For SAVEPOINT and SELECT that is:
// ok, null, rows, null, sync. It returns false only when the connection is lost; a failed
// statement is told by *status.
bool Connection::Collect(const std::vector<Step>& steps, std::vector<PGresult*>* kept,
                         Status* status) {
  // The next result, null at the end of a statement's results; false when
  // the server stays silent past the bound.
  Wait w = Wait::kReady;
  auto next = [&](PGresult** r) {
    w = Await();
    *r = w == Wait::kReady ? PQgetResult(conn_) : nullptr;
    return w == Wait::kReady;
  };
  PGresult* r = nullptr;
  for (size_t i = 0; i < steps.size() && next(&r); ++i) {
    if (r == nullptr) {
      if (status->ok()) *status = ErrorOf(nullptr, conn_);
      break;
    }
    ExecStatusType t = PQresultStatus(r);
    if (t == PGRES_FATAL_ERROR && status->ok()) *status = ErrorOf(r, conn_);
    // An aborted step was only skipped because of an earlier failure, so it must not be taken for
    // the cause.
    if (status->ok() && !Succeeded(r) && t != PGRES_PIPELINE_ABORTED) *status = ErrorOf(r, conn_);
    if (steps[i].done != nullptr) *steps[i].done = Succeeded(r);
    if (steps[i].keep && Succeeded(r)) {
      kept->push_back(r);
    } else {
      PQclear(r);
    }
    while (next(&r) && r != nullptr) PQclear(r);
    if (w != Wait::kReady) break;
  }
  // The sync has to be read too, or libpq would refuse to leave pipeline mode and the next batch
  // would find it in its way.
  while (w == Wait::kReady && next(&r) && r != nullptr) {
    bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
    PQclear(r);
    if (sync) break;
  }
  if (w != Wait::kReady) {
    // A lost connection leaves no usable outcome, so results already kept are freed and the caller
    // gets none.
    for (PGresult* k : *kept) PQclear(k);
    kept->clear();
    *status = w == Wait::kSilent ? Silent() : Broken(*status);
    return false;
  }
  return true;
}

}  // namespace tavlo::pg
