#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/db/sql_literals.h"
#include "host/db/sqlite_status.h"
#include "tavlo/ascii.h"
#include "tavlo/engine.h"

namespace tavlo {
namespace {

constexpr size_t kCachedStatements = 128;
constexpr size_t kIdlePerStatement = 4;
// The most memory the idle statements may hold: a statement with a long list
// of marks is a long program, and a run that sends such lists of many
// lengths would otherwise fill the cache with them, more the longer it runs.
constexpr int64_t kCachedBytes = 2 << 20;

// The connection and its cache of prepared statements, shared by the engine
// and its open result sets so that either may go first.
class Connection {
 public:
  explicit Connection(sqlite3* db) : db_(db) {}
  ~Connection() {
    for (Slot& slot : lru_) {
      for (const Idle& idle : slot.idle) sqlite3_finalize(idle.stmt);
    }
    sqlite3_close_v2(db_);
    if (count_file_.empty()) return;
    if (std::FILE* f = std::fopen(count_file_.c_str(), "a")) {
      std::fprintf(f, "%lld\n", static_cast<long long>(statements_));
      std::fclose(f);
    }
  }

  // Counts the statements begun on the connection and adds the count as a
  // line to `file` when the connection closes: a measuring aid, switched on
  // by the environment variable TAVLO_STATEMENT_COUNT naming the file.
  void CountStatements(std::string file) {
    count_file_ = std::move(file);
    sqlite3_trace_v2(
        db_, SQLITE_TRACE_STMT,
        [](unsigned, void* count, void*, void*) {
          ++*static_cast<int64_t*>(count);
          return 0;
        },
        &statements_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  sqlite3* db() const { return db_; }

  Status LastError() const {
    return SqliteError(sqlite3_extended_errcode(db_), sqlite3_errmsg(db_));
  }

  // A prepared statement for `sql` that no one else is stepping.
  Status Acquire(std::string_view sql, sqlite3_stmt** stmt) {
    *stmt = nullptr;
    auto it = index_.find(sql);
    if (it != index_.end()) {
      lru_.splice(lru_.begin(), lru_, it->second);
      std::vector<Idle>& idle = it->second->idle;
      if (!idle.empty()) {
        *stmt = idle.back().stmt;
        idle_bytes_ -= idle.back().bytes;
        idle.pop_back();
        return Status::Ok();
      }
    }
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                                SQLITE_PREPARE_PERSISTENT, stmt, &tail);
    if (rc != SQLITE_OK) {
      Status s = LastError();
      sqlite3_finalize(*stmt);
      *stmt = nullptr;
      return s;
    }
    if (*stmt == nullptr) return SqliteError(SQLITE_MISUSE, "empty statement");
    if (it == index_.end() && std::string_view(sqlite3_sql(*stmt)) == sql) {
      lru_.push_front(Slot{std::string(sql), {}});
      index_.emplace(lru_.front().sql, lru_.begin());
      Evict();
    }
    return Status::Ok();
  }

  // Gives back a statement got from Acquire(), for the next use of its text.
  void Release(sqlite3_stmt* stmt) {
    if (stmt == nullptr) return;
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    auto it = index_.find(std::string_view(sqlite3_sql(stmt)));
    if (it == index_.end() || it->second->idle.size() >= kIdlePerStatement) {
      sqlite3_finalize(stmt);
      return;
    }
    int64_t bytes = sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_MEMUSED, 0);
    it->second->idle.push_back(Idle{stmt, bytes});
    idle_bytes_ += bytes;
    Evict();
  }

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
  void Evict() {
    while (lru_.size() > 1 && (lru_.size() > kCachedStatements || idle_bytes_ > kCachedBytes)) {
      Slot& last = lru_.back();
      for (const Idle& idle : last.idle) {
        sqlite3_finalize(idle.stmt);
        idle_bytes_ -= idle.bytes;
      }
      index_.erase(last.sql);
      lru_.pop_back();
    }
  }

  sqlite3* db_;
  std::string count_file_;
  int64_t statements_ = 0;
  int64_t idle_bytes_ = 0;  // held by the idle statements of lru_
  std::list<Slot> lru_;     // most recently used first
  std::unordered_map<std::string_view, std::list<Slot>::iterator> index_;
};

// Binds params[0...count) to the marks of `stmt`.
// Binds `params` to `stmt`. With `copied` false the texts are not copied:
// the caller keeps `params` alive and unchanged until the statement is reset
// and its bindings cleared (Release() clears them).
Status Bind(Connection& c, sqlite3_stmt* stmt, const Value* params, size_t count,
            bool copied = true) {
  if (static_cast<int>(count) != sqlite3_bind_parameter_count(stmt)) {
    return SqliteError(SQLITE_RANGE, "the statement takes " +
                                         std::to_string(sqlite3_bind_parameter_count(stmt)) +
                                         " parameters, " + std::to_string(count) + " given");
  }
  for (size_t i = 0; i < count; ++i) {
    const Value& v = params[i];
    int n = static_cast<int>(i + 1);
    int rc = SQLITE_OK;
    switch (v.kind) {
      case Value::Kind::kNull:
        rc = sqlite3_bind_null(stmt, n);
        break;
      case Value::Kind::kInteger:
        rc = sqlite3_bind_int64(stmt, n, v.i);
        break;
      case Value::Kind::kReal:
        rc = sqlite3_bind_double(stmt, n, v.r);
        break;
      case Value::Kind::kText:
        rc = sqlite3_bind_text64(stmt, n, v.s.data(), v.s.size(),
                                 copied ? SQLITE_TRANSIENT : SQLITE_STATIC, SQLITE_UTF8);
        break;
    }
    if (rc != SQLITE_OK) return c.LastError();
  }
  return Status::Ok();
}

Status Bind(Connection& c, sqlite3_stmt* stmt, const std::vector<Value>& params) {
  return Bind(c, stmt, params.data(), params.size());
}

class SqliteRows : public ResultSet {
 public:
  SqliteRows(std::shared_ptr<Connection> c, sqlite3_stmt* stmt) : c_(std::move(c)), stmt_(stmt) {
    int n = sqlite3_column_count(stmt_);
    names_.reserve(n);
    for (int i = 0; i < n; ++i) {
      const char* name = sqlite3_column_name(stmt_, i);
      names_.push_back(AsciiUpper(name != nullptr ? name : ""));
    }
  }
  ~SqliteRows() override { c_->Release(stmt_); }

  // Steps to the first row, so that a failing statement fails in Query().
  Status Start() {
    Step();
    if (stmt_ != nullptr) pending_ = true;
    return status_;
  }

  int ColumnCount() const override { return static_cast<int>(names_.size()); }
  std::string ColumnName(int i) const override { return names_[i]; }

  bool Next() override {
    if (pending_) {
      pending_ = false;
      return true;
    }
    if (stmt_ == nullptr) return false;
    Step();
    return stmt_ != nullptr;
  }

  bool IsNull(int i) const override { return sqlite3_column_type(stmt_, i) == SQLITE_NULL; }
  Value::Kind StoredKind(int i) const override {
    switch (sqlite3_column_type(stmt_, i)) {
      case SQLITE_NULL:
        return Value::Kind::kNull;
      case SQLITE_INTEGER:
        return Value::Kind::kInteger;
      case SQLITE_FLOAT:
        return Value::Kind::kReal;
      default:
        return Value::Kind::kText;
    }
  }
  std::string Text(int i) const override { return std::string(TextView(i)); }
  std::string_view TextView(int i) const override {
    const unsigned char* p = sqlite3_column_text(stmt_, i);
    if (p == nullptr) return {};
    return std::string_view(reinterpret_cast<const char*>(p), sqlite3_column_bytes(stmt_, i));
  }
  double Real(int i) const override { return sqlite3_column_double(stmt_, i); }
  int64_t Integer(int i) const override { return sqlite3_column_int64(stmt_, i); }
  const Status& status() const override { return status_; }

 private:
  // Leaves stmt_ on a row, or gives it back when the rows end or fail.
  void Step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return;
    if (rc != SQLITE_DONE) status_ = c_->LastError();
    c_->Release(stmt_);
    stmt_ = nullptr;
  }

  std::shared_ptr<Connection> c_;
  sqlite3_stmt* stmt_;
  bool pending_ = false;
  std::vector<std::string> names_;
  Status status_;
};

class SqliteEngine : public Engine {
 public:
  explicit SqliteEngine(std::shared_ptr<Connection> c) : c_(std::move(c)) {}

  std::string_view Kind() const override { return "sqlite"; }

  Status Query(std::string_view sql, const std::vector<Value>& params,
               std::unique_ptr<ResultSet>* rows) override {
    rows->reset();
    sqlite3_stmt* stmt = nullptr;
    Status s = Prepare(sql, params, &stmt);
    if (!s.ok()) return s;
    auto result = std::make_unique<SqliteRows>(c_, stmt);
    s = result->Start();
    if (!s.ok()) return s;
    *rows = std::move(result);
    return s;
  }

  Status Exec(std::string_view sql, const std::vector<Value>& params, int64_t* changed) override {
    if (changed != nullptr) *changed = 0;
    sqlite3_stmt* stmt = nullptr;
    Status s = Prepare(sql, params, &stmt);
    if (s.ok()) {
      int rc;
      while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      }
      if (rc != SQLITE_DONE) {
        s = c_->LastError();
      } else if (changed != nullptr) {
        *changed = sqlite3_changes64(c_->db());
      }
    }
    if (stmt != nullptr) c_->Release(stmt);
    return s;
  }

  Status ExecScript(std::string_view script) override {
    char* error = nullptr;
    int rc = sqlite3_exec(c_->db(), std::string(script).c_str(), nullptr, nullptr, &error);
    if (rc == SQLITE_OK) return Status::Ok();
    Status s = SqliteError(sqlite3_extended_errcode(c_->db()),
                           error != nullptr ? error : sqlite3_errstr(rc));
    sqlite3_free(error);
    return s;
  }

  // One prepared single-row INSERT, bound and stepped for each row, under a
  // savepoint that a failure rolls back: faster than a multi-row statement,
  // which SQLite parses and plans anew for each count of rows.
  Status AppendRows(std::string_view table, const std::vector<std::string>& columns,
                    const std::vector<Value>& values, size_t rows) override {
    const size_t width = columns.size();
    if (width == 0 || values.size() != rows * width) {
      return SqliteError(SQLITE_MISUSE, std::to_string(values.size()) + " values for " +
                                            std::to_string(rows) + " rows of " +
                                            std::to_string(width) + " columns");
    }
    if (rows == 0) return Status::Ok();
    const std::string sql = InsertOneRow(table, columns);
    if (rows == 1) return Exec(sql, values, nullptr);
    Status s = Exec("SAVEPOINT tavlo_append", {}, nullptr);
    if (!s.ok()) return s;
    sqlite3_stmt* stmt = nullptr;
    s = c_->Acquire(sql, &stmt);
    for (size_t r = 0; s.ok() && r < rows; ++r) {
      // `values` outlives every step of the loop and Release() clears the
      // bindings, so the texts need no copy.
      s = Bind(*c_, stmt, values.data() + r * width, width, false);
      if (s.ok() && sqlite3_step(stmt) != SQLITE_DONE) s = c_->LastError();
      sqlite3_reset(stmt);
    }
    c_->Release(stmt);
    if (s.ok()) s = Exec("RELEASE tavlo_append", {}, nullptr);
    if (s.ok()) return s;
    // An I/O error or a full disk may have rolled the whole transaction back,
    // and the savepoint with it: then there is nothing left to undo.
    sqlite3_exec(c_->db(), "ROLLBACK TO tavlo_append; RELEASE tavlo_append", nullptr, nullptr,
                 nullptr);
    return s;
  }

  Status Begin() override { return Exec("BEGIN IMMEDIATE", {}, nullptr); }
  Status Commit() override { return Exec("COMMIT", {}, nullptr); }
  Status Rollback() override { return Exec("ROLLBACK", {}, nullptr); }

  std::vector<std::string> Columns(std::string_view table) override {
    std::vector<std::string> out;
    std::unique_ptr<ResultSet> rows;
    Status s = Query("SELECT name FROM pragma_table_info(?)",
                     {Value::TextValue(std::string(table))}, &rows);
    if (!s.ok()) return out;
    while (rows->Next()) out.push_back(AsciiUpper(rows->Text(0)));
    return out;
  }

 private:
  // A statement for `sql` with `params` bound. A statement without parameters
  // whose compared string literals can be lifted runs as the prepared
  // statement of its lifted text; should that not prepare, as written.
  Status Prepare(std::string_view sql, const std::vector<Value>& params, sqlite3_stmt** stmt) {
    *stmt = nullptr;
    if (params.empty() && LiftStringLiterals(sql, &lifted_sql_, &lifted_params_) &&
        c_->Acquire(lifted_sql_, stmt).ok()) {
      Status s = Bind(*c_, *stmt, lifted_params_);
      if (s.ok()) return s;
      c_->Release(*stmt);
      *stmt = nullptr;
    }
    Status s = c_->Acquire(sql, stmt);
    if (!s.ok()) return s;
    s = Bind(*c_, *stmt, params);
    if (!s.ok()) {
      c_->Release(*stmt);
      *stmt = nullptr;
    }
    return s;
  }

  std::shared_ptr<Connection> c_;
  std::string lifted_sql_;
  std::vector<Value> lifted_params_;
};

}  // namespace

std::unique_ptr<Engine> OpenSqlite(std::string_view path, bool create, Status* status,
                                   int busy_timeout_ms) {
  std::string file(path);
  *status = Status::Ok();
  if (file.empty()) {
    *status = Status::Error(Status::Code::kInvalidUse, "no database file given");
    return nullptr;
  }
  struct stat info;
  if (!create && file != ":memory:" && stat(file.c_str(), &info) != 0) {
    *status = Status::Error(Status::Code::kNotFound, "database file " + file + " does not exist",
                            SQLITE_CANTOPEN);
    return nullptr;
  }
  sqlite3* db = nullptr;
  // An engine belongs to one thread: the connection needs no mutex of its own.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    *status = SqliteError(db != nullptr ? sqlite3_extended_errcode(db) : rc,
                          "cannot open database " + file + ": " +
                              (db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
    sqlite3_close_v2(db);
    return nullptr;
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, busy_timeout_ms);
  // A run reads each employee's history once, so a larger cache would only
  // grow with the payroll: 8 MiB holds the indexes' upper levels and the small
  // tables. The file is not mapped either: a mapping's pages count in the
  // process's memory, and the reads it saves are a small part of a run.
  sqlite3_exec(db, "PRAGMA cache_size = -8192", nullptr, nullptr, nullptr);
  auto connection = std::make_shared<Connection>(db);
  if (const char* count = std::getenv("TAVLO_STATEMENT_COUNT"); count != nullptr && *count != 0) {
    connection->CountStatements(count);
  }
  auto engine = std::make_unique<SqliteEngine>(connection);
  std::unique_ptr<ResultSet> rows;
  Status s = engine->Query("SELECT count(*) FROM sqlite_schema", {}, &rows);
  if (!s.ok()) {
    *status =
        Status::Error(s.code(), "cannot open database " + file + ": " + s.message(), s.number());
    return nullptr;
  }
  return engine;
}

}  // namespace tavlo
