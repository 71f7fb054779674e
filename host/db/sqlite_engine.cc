#include <sqlite3.h>
#include <sys/stat.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/db/spanish_order.h"
#include "host/db/sql_literals.h"
#include "host/db/sqlite_ahead.h"
#include "host/db/sqlite_connection.h"
#include "host/db/sqlite_status.h"
#include "tavlo/ascii.h"
#include "tavlo/engine.h"
#include "tavlo/interrupt.h"

// Each use of the connection runs under its mutex (sqlite_connection.h); the
// statements Prefetch() sends ahead are stepped, and the rows
// AppendRowsAhead() sends inserted, by a second thread (sqlite_ahead.h) on the
// same connection, so that they see the run's own transaction and its
// uncommitted writes and take no lock of their own.

namespace tavlo {
namespace {

// The step of the wait for another process's lock.
constexpr int kBusySliceMs = 10;

using sqlite::Ahead;
using sqlite::Bind;
using sqlite::Connection;

// The leading word of a statement, upper case.
std::string LeadingWord(std::string_view sql) {
  size_t i = 0;
  while (i < sql.size() && (sql[i] == ' ' || (sql[i] >= '\t' && sql[i] <= '\r'))) ++i;
  size_t j = i;
  while (j < sql.size() && ((sql[j] | 0x20) >= 'a' && (sql[j] | 0x20) <= 'z')) ++j;
  return AsciiUpper(sql.substr(i, j - i));
}

// Whether a statement only reads or writes rows: one that may end the
// transaction, set or roll back to a savepoint, or change the schema is not.
bool OnlyRows(std::string_view sql) {
  std::string word = LeadingWord(sql);
  return word == "SELECT" || word == "WITH" || word == "VALUES" || word == "INSERT" ||
         word == "UPDATE" || word == "DELETE" || word == "REPLACE";
}

// A statement's rows. Each row is taken in at once under the connection's
// mutex (its cells' types, texts and numbers), so that reading it does not
// go back to the connection, which the thread of the statements sent ahead
// may be using meanwhile; only a number read from a text, or a whole number
// from a real, asks the statement again (still on that row) for SQLite's own
// conversion.
//
// With `ahead` (given inside the run's transaction on a database file),
// ReadAhead() hands the statement to that thread to step the rows asked for
// while the caller computes (Ahead::SendSteps). The current row is copied
// first, since the statement moves on; the rows then come from the copies
// (`from_`) until the statement is taken back, at the row it was left on.
// The rows asked for that the thread did not step are stepped here together,
// under one hold of the connection instead of one each.
class SqliteRows : public ResultSet {
 public:
  // REQUIRES: c->mu() held.
  SqliteRows(std::shared_ptr<Connection> c, sqlite3_stmt* stmt, std::shared_ptr<Ahead> ahead)
      : c_(std::move(c)), ahead_(std::move(ahead)), stmt_(stmt) {
    int n = sqlite3_column_count(stmt_);
    names_.reserve(n);
    for (int i = 0; i < n; ++i) {
      const char* name = sqlite3_column_name(stmt_, i);
      names_.push_back(AsciiUpper(name != nullptr ? name : ""));
    }
    cells_.resize(n);
  }
  ~SqliteRows() override {
    if (steps_ != nullptr) {
      Status ignored;
      stmt_ = ahead_->TakeSteps(steps_, &from_, &ignored);
    }
    if (stmt_ == nullptr) return;
    Connection::Use use(*c_);
    c_->Release(stmt_);
  }

  // Steps to the first row, so that a failing statement fails in Query().
  // REQUIRES: c->mu() held.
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
    if (asked_ > 0) --asked_;
    if (from_ != nullptr) {
      if (from_->Next()) return true;
      from_.reset();
    }
    if (steps_ != nullptr) {
      stmt_ = ahead_->TakeSteps(steps_, &from_, &failure_);
      steps_.reset();
      if (from_ != nullptr && from_->Next()) return true;
      from_.reset();
    }
    if (stmt_ != nullptr && asked_ > 0) {
      StepAsked();
      if (from_ != nullptr && from_->Next()) return true;
      from_.reset();
    }
    if (stmt_ == nullptr) {
      // A step that failed comes after the rows stepped before it.
      if (!failure_.ok()) status_ = std::move(failure_);
      failure_ = Status::Ok();
      return false;
    }
    Connection::Use use(*c_);
    Step();
    return stmt_ != nullptr;
  }

  void ReadAhead(size_t rows) override {
    if (ahead_ == nullptr || rows == 0 || stmt_ == nullptr || pending_ || steps_ != nullptr) return;
    {
      Connection::Use use(*c_);
      if (sqlite3_get_autocommit(c_->db()) || !c_->ended().ok() || !sqlite3_stmt_readonly(stmt_)) {
        return;
      }
      if (from_ == nullptr) {
        // The current row, which the statement's next step would overwrite.
        from_ = std::make_unique<sqlite::AheadRows>(stmt_, ahead_->spares(), nullptr);
        from_->AddRow(stmt_);
        from_->Next();
      }
    }
    asked_ = rows;
    steps_ = ahead_->SendSteps(stmt_, rows);
    if (steps_ != nullptr) stmt_ = nullptr;
  }

  bool IsNull(int i) const override {
    if (from_ != nullptr) return from_->IsNull(i);
    return cells_[i].type == SQLITE_NULL;
  }
  Value::Kind StoredKind(int i) const override {
    if (from_ != nullptr) return from_->StoredKind(i);
    switch (cells_[i].type) {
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
    if (from_ != nullptr) return from_->TextView(i);
    const Cell& cell = cells_[i];
    switch (cell.type) {
      case SQLITE_NULL:
        return {};
      case SQLITE_INTEGER:
        return std::string_view(scratch_,
                                std::to_chars(scratch_, scratch_ + sizeof scratch_, cell.i).ptr);
      case SQLITE_FLOAT:
        // As SQLite writes a real as text.
        sqlite3_snprintf(sizeof scratch_, scratch_, "%!.15g", cell.r);
        return scratch_;
      default:
        return std::string_view(cell.text, cell.size);
    }
  }
  double Real(int i) const override {
    if (from_ != nullptr) return from_->Real(i);
    const Cell& cell = cells_[i];
    switch (cell.type) {
      case SQLITE_NULL:
        return 0;
      case SQLITE_INTEGER:
        return static_cast<double>(cell.i);
      case SQLITE_FLOAT:
        return cell.r;
      default: {
        Connection::Use use(*c_);
        return sqlite3_column_double(stmt_, i);
      }
    }
  }
  int64_t Integer(int i) const override {
    if (from_ != nullptr) return from_->Integer(i);
    const Cell& cell = cells_[i];
    switch (cell.type) {
      case SQLITE_NULL:
        return 0;
      case SQLITE_INTEGER:
        return cell.i;
      default: {
        Connection::Use use(*c_);
        return sqlite3_column_int64(stmt_, i);
      }
    }
  }
  const Status& status() const override { return status_; }

 private:
  struct Cell {
    int type = SQLITE_NULL;
    int size = 0;                // of the text
    const char* text = nullptr;  // the statement's own, until the next step
    int64_t i = 0;
    double r = 0;
  };

  // Steps the row to come and the rest of those asked for into from_, until
  // the rows end or fail (the statement goes back, failure_ says why).
  void StepAsked() {
    Connection::Use use(*c_);
    from_ = std::make_unique<sqlite::AheadRows>(stmt_, ahead_->spares(), ahead_->numbers());
    while (from_->rows() <= asked_) {
      int rc = sqlite3_step(stmt_);
      if (rc == SQLITE_ROW) {
        from_->AddRow(stmt_);
        continue;
      }
      if (rc != SQLITE_DONE) failure_ = c_->Failure();
      c_->Release(stmt_);
      stmt_ = nullptr;
      break;
    }
  }

  // Leaves stmt_ on a row, its cells taken in, or gives it back when the rows
  // end or fail. REQUIRES: c->mu() held.
  void Step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
      for (size_t c = 0; c < cells_.size(); ++c) {
        sqlite3_value* value = sqlite3_column_value(stmt_, static_cast<int>(c));
        Cell& cell = cells_[c];
        cell.type = sqlite3_value_type(value);
        switch (cell.type) {
          case SQLITE_NULL:
            break;
          case SQLITE_INTEGER:
            cell.i = sqlite3_value_int64(value);
            break;
          case SQLITE_FLOAT:
            cell.r = sqlite3_value_double(value);
            break;
          default:
            cell.text = reinterpret_cast<const char*>(sqlite3_value_text(value));
            cell.size = cell.text != nullptr ? sqlite3_value_bytes(value) : 0;
            break;
        }
      }
      return;
    }
    if (rc != SQLITE_DONE) status_ = c_->Failure();
    c_->Release(stmt_);
    stmt_ = nullptr;
  }

  std::shared_ptr<Connection> c_;
  std::shared_ptr<Ahead> ahead_;  // null: every row is stepped here
  sqlite3_stmt* stmt_;            // null while the thread steps it, and once the rows end
  Ahead::Steps steps_;            // being stepped by the thread
  std::unique_ptr<sqlite::AheadRows> from_;  // rows stepped ahead; its current one is ours
  Status failure_;                           // of a step ahead of the reader, once from_ is read
  size_t asked_ = 0;                         // rows after the current one that the reader asked for
  bool pending_ = false;
  std::vector<std::string> names_;
  std::vector<Cell> cells_;  // of the current row
  mutable char scratch_[40];
  Status status_;
};

class SqliteEngine : public Engine {
 public:
  explicit SqliteEngine(std::shared_ptr<Connection> c)
      : c_(std::move(c)), ahead_(std::make_shared<Ahead>(c_.get())) {
    const char* file = sqlite3_db_filename(c_->db(), "main");
    file_ = file != nullptr && *file != 0;
  }
  // Result sets that outlive the engine step their own rows.
  ~SqliteEngine() override { ahead_->Stop(); }

  std::string_view Kind() const override { return "sqlite"; }

  Status Query(std::string_view sql, const std::vector<Value>& params,
               std::unique_ptr<ResultSet>* rows) override {
    rows->reset();
    bool taken = !ahead_->empty() && ahead_->Take(sql, params, rows);
    // The caller's own statement sees the rows sent before it.
    if (!taken) ahead_->AwaitRows();
    Connection::Use use(*c_);
    if (!c_->ended().ok()) {
      rows->reset();
      return c_->ended();
    }
    // An answer read in a transaction that a failure has ended since is read
    // again (Commit(), Rollback() and Begin() drop every answer).
    if (taken && !sqlite3_get_autocommit(c_->db())) return Status::Ok();
    rows->reset();
    sqlite3_stmt* stmt = nullptr;
    Status s = Prepare(sql, params, &stmt);
    if (!s.ok()) return s;
    auto result = std::make_unique<SqliteRows>(c_, stmt, c_->began() && file_ ? ahead_ : nullptr);
    s = result->Start();
    if (!s.ok()) return s;
    *rows = std::move(result);
    return s;
  }

  // Only inside the transaction Begin() began, on a database file, and for a
  // statement that only reads; beyond that, as Ahead takes it.
  void Prefetch(std::string_view sql, const std::vector<Value>& params) override {
    if (!c_->began() || !file_ || (LeadingWord(sql) != "SELECT" && LeadingWord(sql) != "WITH"))
      return;
    sqlite3_stmt* stmt = nullptr;
    {
      Connection::Use use(*c_);
      if (sqlite3_get_autocommit(c_->db()) || !c_->ended().ok()) return;
      if (!Prepare(sql, params, &stmt).ok()) return;
      if (!sqlite3_stmt_readonly(stmt)) {
        c_->Release(stmt);
        return;
      }
    }
    if (ahead_->Send(std::string(sql), params, stmt)) return;
    Connection::Use use(*c_);
    c_->Release(stmt);
  }

  Status Exec(std::string_view sql, const std::vector<Value>& params, int64_t* changed) override {
    if (changed != nullptr) *changed = 0;
    ahead_->AwaitRows();
    if (!OnlyRows(sql)) ahead_->Drop();
    Connection::Use use(*c_);
    if (!c_->ended().ok()) return c_->ended();
    return Run(sql, params, changed);
  }

  Status ExecScript(std::string_view script) override {
    ahead_->AwaitRows();
    ahead_->Drop();
    Connection::Use use(*c_);
    if (!c_->ended().ok()) return c_->ended();
    char* error = nullptr;
    int rc = sqlite3_exec(c_->db(), std::string(script).c_str(), nullptr, nullptr, &error);
    if (rc == SQLITE_OK) return Status::Ok();
    Status s = SqliteError(sqlite3_extended_errcode(c_->db()),
                           error != nullptr ? error : sqlite3_errstr(rc));
    sqlite3_free(error);
    return s;
  }

  // One BulkInsert (sqlite_connection.h); statements sent ahead go on
  // meanwhile.
  Status AppendRows(std::string_view table, const std::vector<std::string>& columns,
                    const std::vector<Value>& values, size_t rows) override {
    const size_t width = columns.size();
    if (width == 0 || values.size() != rows * width) {
      return SqliteError(SQLITE_MISUSE, std::to_string(values.size()) + " values for " +
                                            std::to_string(rows) + " rows of " +
                                            std::to_string(width) + " columns");
    }
    if (rows == 0) return Status::Ok();
    ahead_->AwaitRows();
    Connection::Use use(*c_);
    if (!c_->ended().ok()) return c_->ended();
    const std::string sql = InsertOneRow(table, columns);
    if (rows == 1) return Run(sql, values, nullptr);
    sqlite::BulkInsert insert;
    Status s = insert.Open(*c_, sql);
    for (size_t r = 0; s.ok() && r < rows; ++r) {
      s = insert.Add(*c_, values.data() + r * width, width);  // `values` outlives the loop
    }
    insert.Close(*c_, &s);
    return s;
  }

  // Rows sent ahead: inside the transaction Begin() began and on a database
  // file, the thread of the statements sent ahead inserts them, as
  // AppendRows() would, while the caller goes on (sqlite_ahead.h).
  Status AppendRowsAhead(std::string_view table, const std::vector<std::string>& columns,
                         const std::vector<Value>& values, size_t rows, uint64_t* ticket) override {
    *ticket = 0;
    const size_t width = columns.size();
    if (c_->began() && file_ && rows > 1 && width != 0 && values.size() == rows * width) {
      bool open;
      {
        Connection::Use use(*c_);
        open = !sqlite3_get_autocommit(c_->db()) && c_->ended().ok();
      }
      if (open) *ticket = ahead_->SendRows(InsertOneRow(table, columns), values, width, rows);
      if (*ticket != 0) return Status::Ok();
    }
    return AppendRows(table, columns, values, rows);
  }

  Status RowsOutcome(uint64_t ticket) override { return ahead_->Outcome(ticket); }

  Status Begin() override {
    ahead_->AwaitRows();
    ahead_->Drop();
    Connection::Use use(*c_);
    c_->set_ended(Status::Ok());
    Status s = Run("BEGIN IMMEDIATE", {}, nullptr);
    c_->set_began(s.ok());
    return s;
  }
  // Rows sent ahead whose refusal nobody took are not committed without.
  Status Commit() override {
    ahead_->AwaitRows();
    if (Status refused = ahead_->UntakenFailure(); !refused.ok()) return refused;
    ahead_->Drop();
    Connection::Use use(*c_);
    c_->set_began(false);
    if (!c_->ended().ok()) return c_->ended();
    return Run("COMMIT", {}, nullptr);
  }
  Status Rollback() override {
    ahead_->AwaitRows();
    ahead_->Drop();
    Connection::Use use(*c_);
    c_->set_began(false);
    c_->set_ended(Status::Ok());
    return Run("ROLLBACK", {}, nullptr);
  }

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
  // Runs a statement without rows. REQUIRES: c_->mu() held.
  Status Run(std::string_view sql, const std::vector<Value>& params, int64_t* changed) {
    sqlite3_stmt* stmt = nullptr;
    Status s = Prepare(sql, params, &stmt);
    if (s.ok()) {
      int rc;
      while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      }
      if (rc != SQLITE_DONE) {
        s = c_->Failure();
      } else if (changed != nullptr) {
        *changed = sqlite3_changes64(c_->db());
      }
    }
    if (stmt != nullptr) c_->Release(stmt);
    return s;
  }

  // A statement for `sql` with `params` bound. A statement without parameters
  // whose compared string literals can be lifted runs as the prepared
  // statement of its lifted text; should that not prepare, as written.
  // REQUIRES: c_->mu() held.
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
  // Stopped when the engine goes: no thread outlives it.
  std::shared_ptr<Ahead> ahead_;
  bool file_ = false;  // a database file, not one in memory or a temporary one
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
  // The thread that steps the statements sent ahead shares the connection
  // with the caller's, every call under the connection's own mutex
  // (sqlite_connection.h), so SQLite need not lock the handle for each call.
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
  // A run reads each employee's history once, so a larger cache would only
  // grow with the payroll: 8 MiB holds the indexes' upper levels and the small
  // tables. The file is not mapped either: a mapping's pages count in the
  // process's memory, and the reads it saves are a small part of a run. Set
  // before the wait for locks is: it reads the schema, and on a database
  // that another process holds would wait a second time.
  constexpr char kCacheSize[] = "PRAGMA cache_size = -8192";
  const bool cache_set = sqlite3_exec(db, kCacheSize, nullptr, nullptr, nullptr) == SQLITE_OK;
  // The wait for another process's lock, up to the bound from the first
  // try of each lock (a call with count 0, on the thread that steps), in
  // slices of kBusySliceMs that look at the signals first, so a signal ends
  // it at once.
  sqlite3_busy_handler(
      db,
      [](void* bound, int count) -> int {
        using Clock = std::chrono::steady_clock;
        thread_local Clock::time_point first;
        if (count == 0) first = Clock::now();
        const auto bound_ms = std::chrono::milliseconds(reinterpret_cast<intptr_t>(bound));
        if (PendingInterrupt() != 0 || Clock::now() - first >= bound_ms) return 0;
        sqlite3_sleep(kBusySliceMs);
        return 1;
      },
      reinterpret_cast<void*>(static_cast<intptr_t>(busy_timeout_ms)));
  // The surnames' order, on this connection only: no schema names it.
  if (Status order = RegisterSpanishOrder(db); !order.ok()) {
    *status = Status::Error(order.code(), "cannot open database " + file + ": " + order.message(),
                            order.number());
    sqlite3_close_v2(db);
    return nullptr;
  }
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
  // Set again once the schema is read: a held database refused it above.
  rows.reset();
  if (!cache_set) sqlite3_exec(db, kCacheSize, nullptr, nullptr, nullptr);
  return engine;
}

}  // namespace tavlo
