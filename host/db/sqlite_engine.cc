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
#include "host/db/sqlite_connection.h"
#include "host/db/sqlite_status.h"
#include "tavlo/ascii.h"
#include "tavlo/engine.h"
#include "tavlo/interrupt.h"

// One thread: every statement is prepared and stepped by the caller, inside
// the caller's transaction.

namespace tavlo {
namespace {

// The step of the wait for another process's lock.
constexpr int kBusySliceMs = 10;

using sqlite::Bind;
using sqlite::Connection;

// A statement's rows. At each step the cells' stored types are noted (and
// their texts and numbers, which SQLite holds until the next step), so that
// a cell read as text, real or integer converts as SQLite would without
// changing what StoredKind() says; only a number read from a text, or a
// whole number from a real, asks the statement for SQLite's own conversion.
class SqliteRows : public ResultSet {
 public:
  SqliteRows(std::shared_ptr<Connection> c, sqlite3_stmt* stmt) : c_(std::move(c)), stmt_(stmt) {
    int n = sqlite3_column_count(stmt_);
    names_.reserve(n);
    for (int i = 0; i < n; ++i) {
      const char* name = sqlite3_column_name(stmt_, i);
      names_.push_back(AsciiUpper(name != nullptr ? name : ""));
    }
    cells_.resize(n);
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

  Found Next() override {
    if (pending_) {
      pending_ = false;
      return Found{true, {}};
    }
    if (stmt_ != nullptr) Step();
    return stmt_ != nullptr ? Found{true, {}} : Found{false, status_};
  }

  bool IsNull(int i) const override { return cells_[i].type == SQLITE_NULL; }
  Value::Kind StoredKind(int i) const override {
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
    const Cell& cell = cells_[i];
    switch (cell.type) {
      case SQLITE_NULL:
        return 0;
      case SQLITE_INTEGER:
        return static_cast<double>(cell.i);
      case SQLITE_FLOAT:
        return cell.r;
      default:
        return sqlite3_column_double(stmt_, i);
    }
  }
  int64_t Integer(int i) const override {
    const Cell& cell = cells_[i];
    switch (cell.type) {
      case SQLITE_NULL:
        return 0;
      case SQLITE_INTEGER:
        return cell.i;
      default:
        return sqlite3_column_int64(stmt_, i);
    }
  }

 private:
  struct Cell {
    int type = SQLITE_NULL;
    int size = 0;                // of the text
    const char* text = nullptr;  // the statement's own, until the next step
    int64_t i = 0;
    double r = 0;
  };

  // Leaves stmt_ on a row, its cells noted, or gives it back when the rows
  // end or fail.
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
  sqlite3_stmt* stmt_;  // null once the rows end
  bool pending_ = false;
  std::vector<std::string> names_;
  std::vector<Cell> cells_;  // of the current row
  mutable char scratch_[40];
  Status status_;
};

class SqliteEngine : public Engine {
 public:
  explicit SqliteEngine(std::shared_ptr<Connection> c) : c_(std::move(c)) {}

  std::string_view Kind() const override { return "sqlite"; }
  void SetObserver(EngineObserver* observer) override { c_->SetObserver(observer); }

  Status Query(std::string_view sql, const std::vector<Value>& params,
               std::unique_ptr<ResultSet>* rows) override {
    rows->reset();
    if (!c_->ended().ok()) return c_->ended();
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
    if (!c_->ended().ok()) return c_->ended();
    return Run(sql, params, changed);
  }

  Status ExecScript(std::string_view script) override {
    if (!c_->ended().ok()) return c_->ended();
    char* error = nullptr;
    int rc = sqlite3_exec(c_->db(), std::string(script).c_str(), nullptr, nullptr, &error);
    if (rc == SQLITE_OK) return Status::Ok();
    Status s = SqliteError(sqlite3_extended_errcode(c_->db()),
                           error != nullptr ? error : sqlite3_errstr(rc));
    sqlite3_free(error);
    return s;
  }

  // One BulkInsert (sqlite_connection.h).
  Status AppendRows(std::string_view table, const std::vector<std::string>& columns,
                    const std::vector<Value>& values, size_t rows) override {
    const size_t width = columns.size();
    if (width == 0 || values.size() != rows * width) {
      return SqliteError(SQLITE_MISUSE, std::to_string(values.size()) + " values for " +
                                            std::to_string(rows) + " rows of " +
                                            std::to_string(width) + " columns");
    }
    if (rows == 0) return Status::Ok();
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

  Status Begin() override {
    c_->set_ended(Status::Ok());
    Status s = Run("BEGIN IMMEDIATE", {}, nullptr);
    c_->set_began(s.ok());
    return s;
  }
  Status Commit() override {
    c_->set_began(false);
    if (!c_->ended().ok()) return c_->ended();
    return Run("COMMIT", {}, nullptr);
  }
  Status Rollback() override {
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
  // Runs a statement without rows.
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
                                   int busy_timeout_ms, EngineObserver* observer) {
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
  // The connection belongs to the engine's one thread, so SQLite need not
  // lock the handle for each call.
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
  // try of each lock (a call with count 0), in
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
  if (observer != nullptr) connection->SetObserver(observer);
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
