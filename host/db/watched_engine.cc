/*
 * Forwards calls to the watched engine and passes their outcomes through Note(), which keeps just
 * the first failure. A failure can surface when a call returns, while rows are being read
 * (WatchedRows looks for that), or when an append sent ahead is settled in RowsOutcome(). For the
 * last case ahead_ carries the statement text from AppendRowsAhead() to RowsOutcome(), keyed by
 * ticket.
 */
#include "host/db/watched_engine.h"

namespace tavlo {
namespace {

// Keeps its own copy of the SQL, because the caller's view may be gone by the time a row fails.
// The engine pointer is not owned, so the rows must not outlive the WatchedEngine.
class WatchedRows : public ResultSet {
 public:
  WatchedRows(WatchedEngine* engine, std::string_view sql, std::unique_ptr<ResultSet> inner)
      : engine_(engine), sql_(sql), inner_(std::move(inner)) {}

  int ColumnCount() const override { return inner_->ColumnCount(); }
  std::string ColumnName(int i) const override { return inner_->ColumnName(i); }
  bool Next() override {
    if (inner_->Next()) return true;
    // Next() gives false both after the last row and on a failure; the status tells the two apart.
    if (!inner_->status().ok()) engine_->Note(sql_, inner_->status());
    return false;
  }
  bool IsNull(int i) const override { return inner_->IsNull(i); }
  Value::Kind StoredKind(int i) const override { return inner_->StoredKind(i); }
  std::string Text(int i) const override { return inner_->Text(i); }
  std::string_view TextView(int i) const override { return inner_->TextView(i); }
  double Real(int i) const override { return inner_->Real(i); }
  int64_t Integer(int i) const override { return inner_->Integer(i); }
  const Status& status() const override { return inner_->status(); }
  void ReadAhead(size_t rows) override { inner_->ReadAhead(rows); }

 private:
  WatchedEngine* engine_;
  std::string sql_;
  std::unique_ptr<ResultSet> inner_;
};

}  // namespace

void WatchedEngine::Note(std::string_view sql, const Status& status) {
  // A non-empty `*fault_` is the latch: later failures are dropped until the owner of the string
  // empties it.
  if (status.ok() || !fault_->empty()) return;
  fault_->assign(sql);
  fault_->append(" ");
  fault_->append(status.message());
  reason_->assign(status.message());
}

Status WatchedEngine::Query(std::string_view sql, const std::vector<Value>& params,
                            std::unique_ptr<ResultSet>* rows) {
  std::unique_ptr<ResultSet> inner;
  Status s = inner_->Query(sql, params, &inner);
  Note(sql, s);
  if (s.ok() && inner != nullptr) {
    *rows = std::make_unique<WatchedRows>(this, sql, std::move(inner));
  } else {
    rows->reset();
  }
  return s;
}

Status WatchedEngine::Exec(std::string_view sql, const std::vector<Value>& params,
                           int64_t* changed) {
  Status s = inner_->Exec(sql, params, changed);
  Note(sql, s);
  return s;
}

Status WatchedEngine::ExecScript(std::string_view script) {
  Status s = inner_->ExecScript(script);
  Note(script, s);
  return s;
}

Status WatchedEngine::AppendRows(std::string_view table, const std::vector<std::string>& columns,
                                 const std::vector<Value>& values, size_t rows) {
  Status s = inner_->AppendRows(table, columns, values, rows);
  if (!s.ok()) Note(InsertOneRow(table, columns), s);
  return s;
}

Status WatchedEngine::AppendRowsAhead(std::string_view table,
                                      const std::vector<std::string>& columns,
                                      const std::vector<Value>& values, size_t rows,
                                      uint64_t* ticket) {
  Status s = inner_->AppendRowsAhead(table, columns, values, rows, ticket);
  if (!s.ok()) Note(InsertOneRow(table, columns), s);
  // Ticket 0 is not remembered. For another ticket the INSERT text is kept now, since
  // RowsOutcome() receives only the number.
  if (*ticket != 0) ahead_.emplace_back(*ticket, InsertOneRow(table, columns));
  return s;
}

Status WatchedEngine::RowsOutcome(uint64_t ticket) {
  Status s = inner_->RowsOutcome(ticket);
  for (auto it = ahead_.begin(); it != ahead_.end(); ++it) {
    if (it->first != ticket) continue;
    if (!s.ok()) Note(it->second, s);
    // The entry goes whatever the outcome was, as the append is settled. erase() invalidates `it`,
    // so the loop must end here.
    ahead_.erase(it);
    break;
  }
  return s;
}

Status WatchedEngine::Begin() {
  Status s = inner_->Begin();
  Note("BEGIN", s);
  return s;
}

Status WatchedEngine::Commit() {
  Status s = inner_->Commit();
  Note("COMMIT", s);
  return s;
}

}  // namespace tavlo
