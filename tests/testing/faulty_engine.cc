/*
 * Passes database calls to an inner engine but makes a chosen one fail, to exercise callers' error
 * paths. Queries, statements, scripts, appends, begins, commits and row fetches all draw on one
 * counter in the engine, which its result sets reach through a back pointer, so fetches from
 * several open results count together in call order.
 */
#include "tests/testing/faulty_engine.h"

#include <memory>

namespace tavlo {
namespace {

class FaultyRows : public ResultSet {
 public:
  FaultyRows(FaultyEngine* engine, std::unique_ptr<ResultSet> inner)
      : engine_(engine), inner_(std::move(inner)) {}

  int ColumnCount() const override { return inner_->ColumnCount(); }
  std::string ColumnName(int i) const override { return inner_->ColumnName(i); }
  bool Next() override {
    // An injected failure sticks: later calls end here uncounted, so even a one-time fault cannot
    // be read past.
    if (!status_.ok()) return false;
    // Counted before the inner fetch, and the fetch that finds the end counts too: a query read
    // through two rows takes 1 + 3 operations.
    if (engine_->Tick()) {
      status_ = engine_->Injected();
      return false;
    }
    return inner_->Next();
  }
  bool IsNull(int i) const override { return inner_->IsNull(i); }
  Value::Kind StoredKind(int i) const override { return inner_->StoredKind(i); }
  std::string Text(int i) const override { return inner_->Text(i); }
  std::string_view TextView(int i) const override { return inner_->TextView(i); }
  double Real(int i) const override { return inner_->Real(i); }
  int64_t Integer(int i) const override { return inner_->Integer(i); }
  const Status& status() const override { return status_.ok() ? inner_->status() : status_; }
  void ReadAhead(size_t rows) override { inner_->ReadAhead(rows); }

 private:
  // Not owned; must outlive this result set.
  FaultyEngine* engine_;
  std::unique_ptr<ResultSet> inner_;
  Status status_;
};

}  // namespace

FaultyEngine::FaultyEngine(Engine* inner, int64_t fail_at, bool persistent, Status::Code kind)
    : inner_(inner), fail_at_(fail_at), persistent_(persistent), kind_(kind) {}

bool FaultyEngine::Tick() {
  ++operations_;
  // With fail_at_ 3, count 3 fails and 4 passes, unless persistent_ makes 4 and later fail too.
  // The > 0 test keeps a persistent engine with fail_at_ 0 from failing everything.
  if (operations_ == fail_at_ || (persistent_ && fail_at_ > 0 && operations_ > fail_at_)) {
    fired_ = true;
    return true;
  }
  return false;
}

std::string_view FaultyEngine::Kind() const { return inner_->Kind(); }

Status FaultyEngine::Query(std::string_view sql, const std::vector<Value>& params,
                           std::unique_ptr<ResultSet>* rows) {
  // Cleared first, so a failed query leaves no earlier result behind.
  rows->reset();
  if (Tick()) return Injected();
  std::unique_ptr<ResultSet> inner;
  Status s = inner_->Query(sql, params, &inner);
  if (s.ok()) *rows = std::make_unique<FaultyRows>(this, std::move(inner));
  return s;
}

Status FaultyEngine::Exec(std::string_view sql, const std::vector<Value>& params,
                          int64_t* changed) {
  if (Tick()) {
    if (changed != nullptr) *changed = 0;
    return Injected();
  }
  return inner_->Exec(sql, params, changed);
}

Status FaultyEngine::ExecScript(std::string_view script) {
  if (Tick()) return Injected();
  return inner_->ExecScript(script);
}

Status FaultyEngine::AppendRows(std::string_view table, const std::vector<std::string>& columns,
                                const std::vector<Value>& values, size_t rows) {
  if (Tick()) return Injected();
  return inner_->AppendRows(table, columns, values, rows);
}

Status FaultyEngine::Begin() {
  if (Tick()) return Injected();
  return inner_->Begin();
}

Status FaultyEngine::Commit() {
  // An injected failure never reaches the inner commit, so an open transaction stays open until
  // rolled back.
  if (Tick()) return Injected();
  return inner_->Commit();
}

// Never fails: the rollback is what undoes the damage of a fault.
Status FaultyEngine::Rollback() { return inner_->Rollback(); }

// Not counted, so column lookups do not shift which operation fails.
std::vector<std::string> FaultyEngine::Columns(std::string_view table) {
  return inner_->Columns(table);
}

}  // namespace tavlo
