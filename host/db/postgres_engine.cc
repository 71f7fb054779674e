// The PostgreSQL engine (libpq).
//
// Every call is one round trip in pipeline mode. Inside a transaction the
// statement runs under a savepoint, so a statement the server rejects fails
// alone and the transaction goes on, as it does in SQLite. The savepoint is
// kept open after a statement that only reads (a plain SELECT, a FETCH from
// one), so the reads that follow share it: rolling back to it can only undo
// the failed statement. A statement that may change anything releases it; the
// next guarded statement sets a new one in the same round trip.
//
// Statements: a text seen for the first time runs unnamed; when the same text
// comes again it is prepared, and later runs only bind and execute. A text
// without parameters has its string literals lifted into parameters first, so
// statements that differ only in those values are one prepared statement;
// should the lifted statement fail as the text may decide (a syntax, type or
// data error), the statement runs again as written and reports its own
// outcome. At most kCachedTexts texts are remembered; the least recently used
// is forgotten and its prepared statement deallocated.
//
// Rows: inside a transaction a SELECT seen for the first time (the employee
// selection, the per-employee selections) runs as a server-side cursor read in
// batches of kBatchRows rows, so a large selection never sits whole in memory
// while other statements run; the cursor closes with its last batch or its
// result set. A repeated statement (keyed fetches, sums) and any statement
// outside a transaction bring their whole result at once.
//
// Session: DateStyle ISO (dates as 'YYYY-MM-DD'), standard_conforming_strings
// on, UTF-8, and lock_timeout 10s: a run waits at most ten seconds for a lock
// another session holds before the statement fails (code 5).
#include <libpq-fe.h>

#include <charconv>
#include <cstdlib>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/db/postgres_text.h"
#include "host/db/sql_literals.h"
#include "tavlo/ascii.h"
#include "tavlo/engine.h"

namespace tavlo {
namespace {

constexpr int kBatchRows = 1000;
constexpr size_t kCachedTexts = 256;
constexpr char kSessionSettings[] =
    "SET DateStyle = ISO; SET standard_conforming_strings = on; SET client_encoding = 'UTF8';"
    "SET client_min_messages = warning; SET extra_float_digits = 1; SET lock_timeout = '10s'";

Status ErrorOf(const PGresult* r, PGconn* conn) {
  const char* primary = r != nullptr ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  if (primary == nullptr) {
    int code = PQstatus(conn) == CONNECTION_OK ? 1 : pg::kCodeConnectionLost;
    const char* m = r != nullptr ? PQresultErrorMessage(r) : "";
    if (m == nullptr || *m == '\0') m = PQerrorMessage(conn);
    std::string text = pg::CleanMessage(m);
    return Status::Error(text.empty() ? "the server did not answer" : text, code);
  }
  std::string text = primary;
  if (const char* detail = PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL)) {
    text += " (" + std::string(detail) + ")";
  }
  const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
  return Status::Error(pg::CleanMessage(text), pg::CodeOfSqlState(state ? state : ""));
}

// Whether `sql` is a plain SELECT that cannot change anything: no function
// call, no locking clause, no INTO.
bool ReadsOnly(std::string_view sql) {
  if (pg::LeadingWord(sql) != "SELECT") return false;
  if (sql.find_first_of("(;") != std::string_view::npos) return false;
  std::string upper = AsciiUpper(sql);
  for (const char* word : {"FOR", "INTO"}) {
    for (size_t at = upper.find(word); at != std::string::npos; at = upper.find(word, at + 1)) {
      size_t end = at + std::char_traits<char>::length(word);
      auto letter = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
      if ((at == 0 || !letter(upper[at - 1])) && (end == upper.size() || !letter(upper[end]))) {
        return false;
      }
    }
  }
  return true;
}

// Whether a statement that failed with `s` after its literals were lifted may
// fare otherwise as written.
bool MayDependOnTheText(const Status& s) { return s.code == 1 || s.code == 20; }

bool Succeeded(const PGresult* r) {
  ExecStatusType t = PQresultStatus(r);
  return t == PGRES_COMMAND_OK || t == PGRES_TUPLES_OK;
}

// Parameters as the texts the server reads.
struct Params {
  std::vector<std::string> texts;
  std::vector<const char*> values;

  explicit Params(const std::vector<Value>& in) {
    texts.resize(in.size());
    values.resize(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
      const Value& v = in[i];
      char buf[64];
      switch (v.kind) {
        case Value::Kind::kNull:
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

// The connection, shared by the engine and its open result sets so that
// either may go first.
class Connection {
 public:
  explicit Connection(PGconn* conn) : conn_(conn) {}
  ~Connection() { PQfinish(conn_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  PGconn* conn() const { return conn_; }
  bool in_transaction() const { return in_transaction_; }
  uint64_t epoch() const { return epoch_; }
  std::string NewName(const char* prefix) { return prefix + std::to_string(++serial_); }

  // Sends the pending closes, then `steps`, these under a savepoint when
  // `guarded` and a transaction is open (a new one unless the open one has
  // seen only reads); `reads_only` says that the steps change nothing. The
  // kept results go to *kept in step order.
  Status Run(const std::vector<Step>& steps, bool guarded, bool reads_only,
             std::vector<PGresult*>* kept) {
    kept->clear();
    guarded = guarded && in_transaction_;
    std::vector<Step> all;
    for (std::string& p : pending_) all.push_back(Utility(std::move(p)));
    pending_.clear();
    bool fresh = guarded && (!savepoint_ || savepoint_dirty_);
    bool set = false;
    if (fresh) {
      if (savepoint_) all.push_back(Utility("RELEASE SAVEPOINT tavlo_statement"));
      all.push_back(Utility("SAVEPOINT tavlo_statement"));
      all.back().done = &set;
    }
    all.insert(all.end(), steps.begin(), steps.end());
    Status status = Pipeline(all, kept);
    if (guarded) {
      if (status.ok) {
        savepoint_ = true;
        savepoint_dirty_ = !reads_only;
      } else if ((set || !fresh) && PQstatus(conn_) == CONNECTION_OK) {
        PQclear(PQexec(conn_, "ROLLBACK TO SAVEPOINT tavlo_statement"));
        savepoint_ = true;
        savepoint_dirty_ = false;
      } else {
        savepoint_ = false;
      }
    }
    Observe();
    if (!status.ok) {
      for (PGresult* r : *kept) PQclear(r);
      kept->clear();
    }
    return status;
  }

  // A statement of the caller's own that is not guarded: a savepoint of its
  // ends ours, and a transaction control statement may.
  void Unguarded(std::vector<Step>* steps, std::string_view word) {
    if (!in_transaction_ || !savepoint_) return;
    if (word == "SAVEPOINT")
      steps->insert(steps->begin(), Utility("RELEASE SAVEPOINT tavlo_statement"));
    savepoint_ = false;
  }

  // Notes that something outside Run may have changed the data.
  void Changed() { savepoint_dirty_ = true; }

  // Runs one statement text of the caller, prepared when it repeats; `word`
  // is its leading word.
  Status Statement(std::string_view sql, const std::vector<Value>& values, bool guarded,
                   std::string_view word, PGresult** result) {
    *result = nullptr;
    int count = 0;
    std::string text = pg::RenumberParams(sql, &count);
    if (count != static_cast<int>(values.size())) {
      return Status::Error("the statement takes " + std::to_string(count) + " parameters, " +
                           std::to_string(values.size()) + " given");
    }
    Params params(values);
    std::vector<Step> steps;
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
    if (s.ok) *result = kept[0];
    // A prepared statement outlives a failed execution and any rollback.
    if (prepared) entry->name = steps[0].name;
    entry->seen = true;
    return s;
  }

  // Whether `sql` comes for the first time (as far as the cache remembers).
  bool FirstSight(std::string_view sql) const { return index_.find(sql) == index_.end(); }
  void NoteSeen(std::string_view sql) { Remember(sql)->seen = true; }

  void CloseLater(const std::string& cursor, uint64_t epoch) {
    if (in_transaction_ && epoch == epoch_) pending_.push_back("CLOSE " + cursor);
  }

  // Forgets the cursors of a transaction that is about to end.
  void DropPending() {
    std::vector<std::string> keep;
    for (std::string& p : pending_) {
      if (p.starts_with("DEALLOCATE")) keep.push_back(std::move(p));
    }
    pending_ = std::move(keep);
  }

  // Notes the end of a transaction, which ends its cursors.
  void Observe() {
    bool open = PQtransactionStatus(conn_) == PQTRANS_INTRANS ||
                PQtransactionStatus(conn_) == PQTRANS_INERROR;
    if (in_transaction_ && !open) {
      ++epoch_;
      DropPending();
    }
    in_transaction_ = open;
    if (!open) savepoint_ = false;
  }

 private:
  struct Entry {
    std::string sql;
    std::string name;  // the prepared statement, empty until the text repeats
    bool seen = false;
  };

  static Step Utility(std::string sql) { return {Step::kText, std::move(sql), "", nullptr, false}; }

  // The cache entry of `sql`, made most recent (added when new).
  Entry* Remember(std::string_view sql) {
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
      index_.erase(last.sql);
      lru_.pop_back();
    }
    return &lru_.front();
  }

  bool Send(const Step& s) {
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

  Status Pipeline(const std::vector<Step>& steps, std::vector<PGresult*>* kept) {
    if (PQstatus(conn_) != CONNECTION_OK) {
      return Status::Error("the connection to the server is lost", pg::kCodeConnectionLost);
    }
    if (PQenterPipelineMode(conn_) != 1) return ErrorOf(nullptr, conn_);
    size_t sent = 0;
    while (sent < steps.size() && Send(steps[sent])) ++sent;
    Status status;
    if (sent < steps.size() || PQpipelineSync(conn_) != 1) {
      status = ErrorOf(nullptr, conn_);
      PQexitPipelineMode(conn_);
      return status;
    }
    for (size_t i = 0; i < sent; ++i) {
      PGresult* r = PQgetResult(conn_);
      if (r == nullptr) {
        if (status.ok) status = ErrorOf(nullptr, conn_);
        break;
      }
      ExecStatusType t = PQresultStatus(r);
      if (t == PGRES_FATAL_ERROR && status.ok) status = ErrorOf(r, conn_);
      if (status.ok && !Succeeded(r) && t != PGRES_PIPELINE_ABORTED) status = ErrorOf(r, conn_);
      if (steps[i].done != nullptr) *steps[i].done = Succeeded(r);
      if (steps[i].keep && Succeeded(r)) {
        kept->push_back(r);
      } else {
        PQclear(r);
      }
      while ((r = PQgetResult(conn_)) != nullptr) PQclear(r);
    }
    PGresult* r;
    while ((r = PQgetResult(conn_)) != nullptr) {
      bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
      PQclear(r);
      if (sync) break;
    }
    PQexitPipelineMode(conn_);
    return status;
  }

  PGconn* conn_;
  bool in_transaction_ = false;
  bool savepoint_ = false;        // tavlo_statement is set in the open transaction
  bool savepoint_dirty_ = false;  // and something since may have changed the data
  uint64_t epoch_ = 0;
  uint64_t serial_ = 0;
  std::vector<std::string> pending_;  // CLOSE and DEALLOCATE for the next round trip
  std::list<Entry> lru_;              // most recently used first
  std::unordered_map<std::string_view, std::list<Entry>::iterator> index_;
};

class PgRows : public ResultSet {
 public:
  // `cursor` is empty when `result` holds every row.
  PgRows(std::shared_ptr<Connection> c, PGresult* result, std::string cursor, bool reads_only)
      : c_(std::move(c)),
        result_(result),
        cursor_(std::move(cursor)),
        epoch_(c_->epoch()),
        reads_only_(reads_only) {
    for (int i = 0; i < PQnfields(result_); ++i) names_.push_back(AsciiUpper(PQfname(result_, i)));
    more_ = !cursor_.empty() && PQntuples(result_) == kBatchRows;
    if (!cursor_.empty() && !more_) c_->CloseLater(cursor_, epoch_);
  }
  ~PgRows() override {
    PQclear(result_);
    if (more_) c_->CloseLater(cursor_, epoch_);
  }

  int ColumnCount() const override { return static_cast<int>(names_.size()); }
  std::string ColumnName(int i) const override { return names_[i]; }

  bool Next() override {
    if (result_ != nullptr && row_ + 1 < PQntuples(result_)) {
      ++row_;
      return true;
    }
    if (!more_) return false;
    more_ = false;
    PQclear(result_);
    result_ = nullptr;
    row_ = -1;
    if (c_->epoch() != epoch_ || !c_->in_transaction()) {
      status_ = Status::Error("the rows of this statement ended with their transaction");
      return false;
    }
    std::vector<PGresult*> kept;
    Step fetch{Step::kText, "FETCH " + std::to_string(kBatchRows) + " FROM " + cursor_, "", nullptr,
               true};
    status_ = c_->Run({fetch}, true, reads_only_, &kept);
    if (!status_.ok) return false;
    result_ = kept[0];
    more_ = PQntuples(result_) == kBatchRows;
    if (!more_) c_->CloseLater(cursor_, epoch_);
    return Next();
  }

  bool IsNull(int i) const override { return PQgetisnull(result_, row_, i) == 1; }
  std::string Text(int i) const override { return std::string(TextView(i)); }
  std::string_view TextView(int i) const override {
    return std::string_view(PQgetvalue(result_, row_, i), PQgetlength(result_, row_, i));
  }
  double Real(int i) const override { return std::strtod(PQgetvalue(result_, row_, i), nullptr); }
  int64_t Integer(int i) const override {
    const char* p = PQgetvalue(result_, row_, i);
    char* end = nullptr;
    long long v = std::strtoll(p, &end, 10);
    if (end != nullptr && *end != '\0' && *end != ' ') {
      double d = std::strtod(p, nullptr);
      if (d >= -9.2e18 && d <= 9.2e18) return static_cast<int64_t>(d);
    }
    return v;
  }
  const Status& status() const override { return status_; }

 private:
  std::shared_ptr<Connection> c_;
  PGresult* result_;
  int row_ = -1;
  std::string cursor_;
  uint64_t epoch_;
  bool reads_only_;
  bool more_ = false;
  std::vector<std::string> names_;
  Status status_;
};

// "PostgreSQL database \"payroll\" on socket /run/db (port 5432), user \"clerk\"".
std::string ServerName(PGconn* conn, std::string_view url) {
  const char* db = PQdb(conn);
  const char* host = PQhost(conn);
  const char* port = PQport(conn);
  const char* user = PQuser(conn);
  if (db == nullptr || *db == '\0') return "the PostgreSQL server of " + pg::RedactUrl(url);
  std::string out = "PostgreSQL database \"" + std::string(db) + "\"";
  if (host != nullptr && *host != '\0') {
    out += (host[0] == '/' || host[0] == '@') ? " on socket " : " on host ";
    out += host;
  }
  if (port != nullptr && *port != '\0') out += " (port " + std::string(port) + ")";
  if (user != nullptr && *user != '\0') out += ", user \"" + std::string(user) + "\"";
  return out;
}

bool IsTransactionControl(std::string_view word) {
  return word == "BEGIN" || word == "START" || word == "COMMIT" || word == "END" ||
         word == "ROLLBACK" || word == "ABORT" || word == "SAVEPOINT" || word == "RELEASE" ||
         word == "PREPARE";
}

class PgEngine : public Engine {
 public:
  explicit PgEngine(std::shared_ptr<Connection> c) : c_(std::move(c)) {}

  std::string_view Kind() const override { return "postgresql"; }

  Status Query(std::string_view sql, const std::vector<Value>& params,
               std::unique_ptr<ResultSet>* rows) override {
    return WithLiteralsLifted(
        sql, params, [&](std::string_view text, const auto& values, const std::string& word) {
          return QueryText(text, values, word, rows);
        });
  }

  Status Exec(std::string_view sql, const std::vector<Value>& params, int64_t* changed) override {
    return WithLiteralsLifted(
        sql, params, [&](std::string_view text, const auto& values, const std::string& word) {
          return ExecText(text, values, word, changed);
        });
  }

  Status ExecScript(std::string_view script) override {
    bool guarded = c_->in_transaction();
    PGconn* conn = c_->conn();
    if (guarded) PQclear(PQexec(conn, "SAVEPOINT tavlo_script"));
    PGresult* r = PQexec(conn, std::string(script).c_str());
    Status s =
        Succeeded(r) || PQresultStatus(r) == PGRES_EMPTY_QUERY ? Status::Ok() : ErrorOf(r, conn);
    PQclear(r);
    c_->Changed();
    if (guarded) {
      PQclear(PQexec(conn, s.ok ? "RELEASE SAVEPOINT tavlo_script"
                                : "ROLLBACK TO SAVEPOINT tavlo_script; "
                                  "RELEASE SAVEPOINT tavlo_script"));
    }
    c_->Observe();
    return s;
  }

  Status Begin() override {
    if (c_->in_transaction()) return Status::Error("a transaction is already open");
    return Exec("BEGIN", {}, nullptr);
  }

  Status Commit() override {
    if (!c_->in_transaction()) return Status::Error("no transaction is open");
    c_->DropPending();
    PGresult* r = nullptr;
    Status s = c_->Statement("COMMIT", {}, false, "COMMIT", &r);
    if (s.ok && std::string_view(PQcmdStatus(r)) == "ROLLBACK") {
      s = Status::Error("the transaction was rolled back by the server");
    }
    PQclear(r);
    return s;
  }

  // Nothing to undo when no transaction is open (a failed commit ends it).
  Status Rollback() override {
    if (!c_->in_transaction()) return Status::Ok();
    return Exec("ROLLBACK", {}, nullptr);
  }

  std::vector<std::string> Columns(std::string_view table) override {
    std::vector<std::string> out;
    std::unique_ptr<ResultSet> rows;
    Status s = Query(
        "SELECT column_name FROM information_schema.columns WHERE table_schema = "
        "current_schema() AND table_name = lower(?) ORDER BY ordinal_position",
        {Value::TextValue(std::string(table))}, &rows);
    if (!s.ok) return out;
    while (rows->Next()) out.push_back(AsciiUpper(rows->Text(0)));
    return out;
  }

 private:
  // Runs `run` on the statement with its string literals bound as parameters,
  // so that statements differing only in them share one prepared statement;
  // on an error that may come from the rewriting, runs it again as written.
  template <class Run>
  Status WithLiteralsLifted(std::string_view sql, const std::vector<Value>& params, Run run) {
    std::string word = pg::LeadingWord(sql);
    std::string text;
    std::vector<Value> lifted;
    if (params.empty() && !IsTransactionControl(word) && LiftStringLiterals(sql, &text, &lifted)) {
      Status s = run(text, lifted, word);
      if (s.ok || !MayDependOnTheText(s)) return s;
    }
    return run(sql, params, word);
  }
  Status QueryText(std::string_view sql, const std::vector<Value>& params, std::string_view word,
                   std::unique_ptr<ResultSet>* rows) {
    rows->reset();
    bool select = word == "SELECT" || word == "VALUES" || word == "TABLE";
    if (select && c_->in_transaction() && c_->FirstSight(sql)) return OpenCursor(sql, params, rows);
    PGresult* r = nullptr;
    Status s = c_->Statement(sql, params, !IsTransactionControl(word), word, &r);
    if (s.ok) *rows = std::make_unique<PgRows>(c_, r, "", true);
    return s;
  }

  Status ExecText(std::string_view sql, const std::vector<Value>& params, std::string_view word,
                  int64_t* changed) {
    if (changed != nullptr) *changed = 0;
    bool control = IsTransactionControl(word);
    if (control) c_->DropPending();
    PGresult* r = nullptr;
    Status s = c_->Statement(sql, params, !control, word, &r);
    if (s.ok && changed != nullptr) *changed = std::strtoll(PQcmdTuples(r), nullptr, 10);
    PQclear(r);
    return s;
  }

  Status OpenCursor(std::string_view sql, const std::vector<Value>& values,
                    std::unique_ptr<ResultSet>* rows) {
    int count = 0;
    std::string text = pg::RenumberParams(sql, &count);
    if (count != static_cast<int>(values.size())) {
      return Status::Error("the statement takes " + std::to_string(count) + " parameters, " +
                           std::to_string(values.size()) + " given");
    }
    Params params(values);
    std::string cursor = c_->NewName("tavlo_c");
    std::vector<Step> steps = {
        {Step::kText, "DECLARE " + cursor + " NO SCROLL CURSOR FOR " + text, "", &params, false},
        {Step::kText, "FETCH " + std::to_string(kBatchRows) + " FROM " + cursor, "", nullptr, true},
    };
    std::vector<PGresult*> kept;
    Status s = c_->Run(steps, true, false, &kept);
    c_->NoteSeen(sql);
    if (s.ok) *rows = std::make_unique<PgRows>(c_, kept[0], cursor, ReadsOnly(sql));
    return s;
  }

  std::shared_ptr<Connection> c_;
};

}  // namespace

std::unique_ptr<Engine> OpenPostgres(std::string_view url, Status* status) {
  *status = Status::Ok();
  std::string dbname(url);
  const char* keys[] = {"connect_timeout", "fallback_application_name", "dbname", nullptr};
  const char* values[] = {std::getenv("PGCONNECT_TIMEOUT") != nullptr ? "" : "10", "tavlo",
                          dbname.c_str(), nullptr};
  PGconn* conn = PQconnectdbParams(keys, values, 1);
  if (conn == nullptr) {
    *status = Status::Error("cannot connect to PostgreSQL: out of memory", pg::kCodeCannotConnect);
    return nullptr;
  }
  auto connection = std::make_shared<Connection>(conn);
  PQsetNoticeProcessor(
      conn, [](void*, const char*) {}, nullptr);
  std::vector<std::string> secrets = pg::PasswordsOf(url);
  if (const char* p = std::getenv("PGPASSWORD")) secrets.emplace_back(p);
  if (const char* p = PQpass(conn)) secrets.emplace_back(p);
  if (PQstatus(conn) == CONNECTION_OK) {
    PGresult* r = PQexec(conn, kSessionSettings);
    Status s = Succeeded(r) ? Status::Ok() : ErrorOf(r, conn);
    PQclear(r);
    if (s.ok) return std::make_unique<PgEngine>(connection);
    *status = Status::Error("cannot set up the PostgreSQL session of " + pg::RedactUrl(url) + ": " +
                                pg::CleanMessage(s.message, secrets),
                            s.code);
    return nullptr;
  }
  *status = Status::Error("cannot connect to " + ServerName(conn, url) + ": " +
                              pg::CleanMessage(PQerrorMessage(conn), secrets),
                          pg::kCodeCannotConnect);
  return nullptr;
}

}  // namespace tavlo
