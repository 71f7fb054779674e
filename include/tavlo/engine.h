// A database engine behind one small interface: SQLite (a file path or
// ":memory:") or PostgreSQL (a "postgresql://" URL).
//
// Statements are sent as written; parameters are written as '?' and bound in
// order (the PostgreSQL engine renumbers them). An engine prepares a statement
// once and reuses it when the same text comes again.
//
// AppendRows() inserts many rows at once, in the way the engine takes them
// fastest: on SQLite one prepared single-row INSERT stepped for each row, on
// PostgreSQL one COPY ... FROM STDIN. Each value is stored as Exec() of an
// INSERT with it bound would store it. It is all or nothing: a failure
// leaves no row of the call in the table, and an open transaction goes on as
// after any failed statement.
//
// Thread safety: an engine and its result sets belong to one thread.
// Failure contract: every call reports failure in its Status, or for a result
// set's Next() in the Found it returns, whose kind the engine sets from its
// own error codes; nothing throws. A caller that stops at a Next() that found
// no row tells the end from a failure by its status.
// A result set stays valid while other statements run on the same engine.
#ifndef TAVLO_ENGINE_H_
#define TAVLO_ENGINE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tavlo/status.h"

namespace tavlo {

struct Value {
  enum class Kind : uint8_t { kNull, kInteger, kReal, kText };
  Kind kind = Kind::kNull;
  int64_t i = 0;
  double r = 0;
  std::string s;

  static Value Null() { return Value(); }
  static Value Integer(int64_t v) {
    Value x;
    x.kind = Kind::kInteger;
    x.i = v;
    return x;
  }
  static Value RealNumber(double v) {
    Value x;
    x.kind = Kind::kReal;
    x.r = v;
    return x;
  }
  static Value TextValue(std::string v) {
    Value x;
    x.kind = Kind::kText;
    x.s = std::move(v);
    return x;
  }
};

class ResultSet {
 public:
  virtual ~ResultSet() = default;
  virtual int ColumnCount() const = 0;
  // Upper-case column name.
  virtual std::string ColumnName(int i) const = 0;
  // Moves to the next row: found when there is one; not found at the end,
  // with an ok status, or on a failure, with the engine's error, which every
  // later Next() gives again.
  virtual Found Next() = 0;
  // REQUIRES: the last Next() returned true; 0 <= i < ColumnCount().
  virtual bool IsNull(int i) const = 0;
  // The kind of value the engine holds in cell i: kNull for NULL, else on
  // SQLite the stored type of this very value (a REAL column may hold a text,
  // a blob is read as text), on PostgreSQL the type of the column. An engine
  // that cannot tell says kText, and the reader takes the value's text.
  virtual Value::Kind StoredKind(int i) const {
    return IsNull(i) ? Value::Kind::kNull : Value::Kind::kText;
  }
  virtual std::string Text(int i) const = 0;
  // The same text without a copy, valid until the next call on this result
  // set. Engines that can point into their row override it.
  virtual std::string_view TextView(int i) const {
    scratch_ = Text(i);
    return scratch_;
  }
  virtual double Real(int i) const = 0;
  virtual int64_t Integer(int i) const = 0;

 private:
  mutable std::string scratch_;
};

// What an engine tells of its own work to whoever attaches one (a measuring
// aid: the command counts with it when asked to by its environment). The
// engine calls it on its own thread, at the moment of the event; an observer
// does nothing but note it, never calls the engine back, and outlives its
// use by the engine.
class EngineObserver {
 public:
  virtual ~EngineObserver() = default;
  // SQLite: a statement begins its first step (each step of an append's
  // prepared insert is one; a statement of a script is one).
  virtual void StatementBegun() {}
  // PostgreSQL: a message is sent to the server and its answer awaited, or
  // rows are sent by COPY (a statement sent ahead counts as one, the call
  // that takes its answer as none).
  virtual void RoundTrip() {}
};

class Engine {
 public:
  virtual ~Engine() = default;
  // "sqlite" or "postgresql".
  virtual std::string_view Kind() const = 0;
  // A statement that returns rows. On failure *rows is null.
  virtual Status Query(std::string_view sql, const std::vector<Value>& params,
                       std::unique_ptr<ResultSet>* rows) = 0;
  // Says that `sql`, a SELECT, with `params` will soon be asked for by
  // Query(), which gives what it would give without the hint. Nothing is
  // reported. The PostgreSQL engine sends it ahead inside a transaction;
  // SQLite ignores it (the default).
  virtual void Prefetch(std::string_view sql, const std::vector<Value>& params) {
    (void)sql;
    (void)params;
  }
  // A statement without rows; *changed, when given, gets the rows it changed.
  virtual Status Exec(std::string_view sql, const std::vector<Value>& params = {},
                      int64_t* changed = nullptr) = 0;
  // Several statements without parameters (a schema script).
  virtual Status ExecScript(std::string_view script) = 0;
  // Appends `rows` rows to `table`: `values` holds them row after row, one
  // value for each of `columns` (see above).
  // REQUIRES: values.size() == rows * columns.size(), columns not empty.
  virtual Status AppendRows(std::string_view table, const std::vector<std::string>& columns,
                            const std::vector<Value>& values, size_t rows) = 0;
  virtual Status Begin() = 0;
  virtual Status Commit() = 0;
  virtual Status Rollback() = 0;
  // The upper-case column names of a table; empty when there is no such table.
  virtual std::vector<std::string> Columns(std::string_view table) = 0;
  // Tells `observer` (or no one, when null) of the engine's work from now
  // on; an engine with nothing to tell ignores it (the default).
  virtual void SetObserver(EngineObserver* observer) { (void)observer; }
};

// An engine that passes every call on to another, its target, as it is: the
// base of engines that watch, count or fail some calls of another and leave
// the rest alone. A derived engine overrides the calls it is about and calls
// EngineWrapper's own for the rest of the work. Every virtual of Engine is
// forwarded here, the defaulted one too (Prefetch()): a new virtual of
// Engine gets its forward here and its row
// in the table of engine_wrapper_test.cc.
//
// Thread safety: as the target; the wrapper adds no state.
// Failure contract: every outcome is the target's.
// REQUIRES: a target is set before any call, and outlives the wrapper's use.
class EngineWrapper : public Engine {
 public:
  explicit EngineWrapper(Engine* target = nullptr) : target_(target) {}

  Engine* target() const { return target_; }
  void SetTarget(Engine* target) { target_ = target; }

  std::string_view Kind() const override { return target_->Kind(); }
  Status Query(std::string_view sql, const std::vector<Value>& params,
               std::unique_ptr<ResultSet>* rows) override {
    return target_->Query(sql, params, rows);
  }
  void Prefetch(std::string_view sql, const std::vector<Value>& params) override {
    target_->Prefetch(sql, params);
  }
  Status Exec(std::string_view sql, const std::vector<Value>& params = {},
              int64_t* changed = nullptr) override {
    return target_->Exec(sql, params, changed);
  }
  Status ExecScript(std::string_view script) override { return target_->ExecScript(script); }
  Status AppendRows(std::string_view table, const std::vector<std::string>& columns,
                    const std::vector<Value>& values, size_t rows) override {
    return target_->AppendRows(table, columns, values, rows);
  }
  Status Begin() override { return target_->Begin(); }
  Status Commit() override { return target_->Commit(); }
  Status Rollback() override { return target_->Rollback(); }
  std::vector<std::string> Columns(std::string_view table) override {
    return target_->Columns(table);
  }
  void SetObserver(EngineObserver* observer) override { target_->SetObserver(observer); }

 private:
  Engine* target_;
};

// The same for a result set: it owns its target and passes every call on.
//
// Thread safety: as the target.
// Failure contract: every outcome is the target's.
class ResultSetWrapper : public ResultSet {
 public:
  // REQUIRES: target is not null.
  explicit ResultSetWrapper(std::unique_ptr<ResultSet> target) : target_(std::move(target)) {}

  ResultSet* target() const { return target_.get(); }

  int ColumnCount() const override { return target_->ColumnCount(); }
  std::string ColumnName(int i) const override { return target_->ColumnName(i); }
  Found Next() override { return target_->Next(); }
  bool IsNull(int i) const override { return target_->IsNull(i); }
  Value::Kind StoredKind(int i) const override { return target_->StoredKind(i); }
  std::string Text(int i) const override { return target_->Text(i); }
  std::string_view TextView(int i) const override { return target_->TextView(i); }
  double Real(int i) const override { return target_->Real(i); }
  int64_t Integer(int i) const override { return target_->Integer(i); }

 private:
  std::unique_ptr<ResultSet> target_;
};

// "INSERT INTO table (A, B) VALUES (?, ?)": the statement that appends one
// row of AppendRows(), and what a failed AppendRows() is reported as.
std::string InsertOneRow(std::string_view table, const std::vector<std::string>& columns);

// Opens "postgresql://..." (or "postgres://...", or a "key=value ..."
// connection string that libpq reads) with libpq, anything else as an SQLite
// file. `create` allows SQLite to make a new file.
// On failure returns null and says why in *status, naming the database (never
// a password). `observer`, when given, is attached (SetObserver()) before the
// engine's first statement, so that it is told of the opening's work too.
std::unique_ptr<Engine> OpenEngine(std::string_view db, bool create, Status* status,
                                   EngineObserver* observer = nullptr);

// Whether OpenEngine() takes `db` for a PostgreSQL database.
bool IsPostgresDatabase(std::string_view db);

// `db` as it may be shown to a person: a file as written; a PostgreSQL URL or
// connection string without its secrets, however they are spelled.
std::string ShownDatabase(std::string_view db);

// A second process that holds the database waits up to `busy_timeout_ms`
// before a statement fails with "database is locked". Begin() takes the write
// lock at once, so two runs never deadlock half-way.
inline constexpr int kSqliteBusyTimeoutMs = 5000;
std::unique_ptr<Engine> OpenSqlite(std::string_view path, bool create, Status* status,
                                   int busy_timeout_ms = kSqliteBusyTimeoutMs,
                                   EngineObserver* observer = nullptr);
std::unique_ptr<Engine> OpenPostgres(std::string_view url, Status* status,
                                     EngineObserver* observer = nullptr);

}  // namespace tavlo

#endif  // TAVLO_ENGINE_H_
