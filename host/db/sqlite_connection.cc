/*
 * Prepared statements are kept by their text and lent out one holder at a time, so that repeated
 * SQL skips the parser. Acquire() takes an idle statement out of its slot or prepares a new one,
 * and Release() resets it and puts it back, or finalizes it when there is no room. Bind() fills
 * the marks in between. BulkInsert runs on top of these: Open(), Add() for each row, then Close()
 * even after a failure, since it gives back the statement and ends the savepoint.
 */
#include "host/db/sqlite_connection.h"

#include <cstdio>

#include "host/db/sqlite_status.h"

namespace tavlo::sqlite {
namespace {

constexpr size_t kCachedStatements = 128;
constexpr size_t kIdlePerStatement = 4;
// The most memory the idle statements may hold: a statement with a long list
// of marks is a long program, and a run that sends such lists of many
// lengths would otherwise fill the cache with them, more the longer it runs.
constexpr int64_t kCachedBytes = 2 << 20;

}  // namespace

// Only idle statements are finalized here: one still lent out would put off the real close, as
// sqlite3_close_v2() waits for the last statement.
Connection::~Connection() {
  for (Slot& slot : lru_) {
    for (const Idle& idle : slot.idle) sqlite3_finalize(idle.stmt);
  }
  sqlite3_close_v2(db_);
}

void Connection::SetObserver(EngineObserver* observer) {
  if (observer == nullptr) {
    sqlite3_trace_v2(db_, 0, nullptr, nullptr);
    return;
  }
  sqlite3_trace_v2(
      db_, SQLITE_TRACE_STMT,
      [](unsigned, void* told, void*, void*) {
        static_cast<EngineObserver*>(told)->StatementBegun();
        return 0;
      },
      observer);
}

Status Connection::LastError() const {
  return SqliteError(sqlite3_extended_errcode(db_), sqlite3_errmsg(db_));
}

Status Connection::Failure() {
  Status s = LastError();
  // Autocommit is on only outside a transaction, so finding it on while began_ is set means SQLite
  // has rolled the run back.
  if (began_ && sqlite3_get_autocommit(db_)) ended_ = s;
  return s;
}

Status Connection::Acquire(std::string_view sql, sqlite3_stmt** stmt) {
  *stmt = nullptr;
  auto it = index_.find(sql);
  if (it != index_.end()) {
    // Splicing moves the list node itself, so the iterator and the key in index_ stay valid.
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
  // sqlite3_sql() stops after the first statement: for "SELECT 1; SELECT 2" it gives "SELECT 1;",
  // and Release(), which looks up by it, would never fill a slot under the whole text.
  if (it == index_.end() && std::string_view(sqlite3_sql(*stmt)) == sql) {
    lru_.push_front(Slot{std::string(sql), {}});
    index_.emplace(lru_.front().sql, lru_.begin());
    Evict();
  }
  return Status::Ok();
}

void Connection::Release(sqlite3_stmt* stmt) {
  if (stmt == nullptr) return;
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  auto it = index_.find(std::string_view(sqlite3_sql(stmt)));
  // The slot may have been evicted while the statement was out; a fifth idle one of the same text
  // goes too.
  if (it == index_.end() || it->second->idle.size() >= kIdlePerStatement) {
    sqlite3_finalize(stmt);
    return;
  }
  // The size is stored with the statement so that idle_bytes_ later drops by exactly what it rose.
  int64_t bytes = sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_MEMUSED, 0);
  it->second->idle.push_back(Idle{stmt, bytes});
  idle_bytes_ += bytes;
  Evict();
}

void Connection::Evict() {
  while (lru_.size() > 1 && (lru_.size() > kCachedStatements || idle_bytes_ > kCachedBytes)) {
    Slot& last = lru_.back();
    for (const Idle& idle : last.idle) {
      sqlite3_finalize(idle.stmt);
      idle_bytes_ -= idle.bytes;
    }
    // The key is a view of last.sql, so it must go before the slot does.
    index_.erase(last.sql);
    lru_.pop_back();
  }
}

Status Bind(Connection& c, sqlite3_stmt* stmt, const Value* params, size_t count, bool copied) {
  // SQLite reads an unbound mark as NULL, so a short list would otherwise run unnoticed.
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

Status BulkInsert::Open(Connection& c, std::string_view sql) {
  if (sqlite3_exec(c.db(), "SAVEPOINT tavlo_append", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return c.LastError();
  }
  // Set before Acquire(), so that Close() undoes the savepoint even when the statement does not
  // prepare.
  open_ = true;
  return c.Acquire(sql, &stmt_);
}

Status BulkInsert::Add(Connection& c, const Value* row, size_t width) {
  // Release() clears the bindings, so the texts need no copy.
  Status s = Bind(c, stmt_, row, width, false);
  if (s.ok() && sqlite3_step(stmt_) != SQLITE_DONE) s = c.Failure();
  sqlite3_reset(stmt_);
  return s;
}

void BulkInsert::Close(Connection& c, Status* outcome) {
  c.Release(stmt_);
  stmt_ = nullptr;
  if (!open_) return;
  open_ = false;
  if (outcome->ok() &&
      sqlite3_exec(c.db(), "RELEASE tavlo_append", nullptr, nullptr, nullptr) != SQLITE_OK) {
    *outcome = c.Failure();
  }
  if (outcome->ok() || sqlite3_get_autocommit(c.db())) return;
  // ROLLBACK TO undoes the rows but leaves the savepoint open; the RELEASE after it removes it.
  sqlite3_exec(c.db(), "ROLLBACK TO tavlo_append; RELEASE tavlo_append", nullptr, nullptr, nullptr);
}

}  // namespace tavlo::sqlite
