/*
 * Wraps an engine so that one chosen call fails. Query, Exec, ExecScript, AppendRows, Begin and
 * Commit first ask Tick(), which does the counting; on true they return Injected() without
 * reaching the inner engine. Query() hands its rows out wrapped, so that fetching them draws on
 * the same counters.
 */
#include "tests/testing/faulty_engine.h"

#include <memory>

namespace tavlo {
namespace {

class FaultyRows : public ResultSetWrapper {
 public:
  FaultyRows(FaultyEngine* engine, std::unique_ptr<ResultSet> inner)
      : ResultSetWrapper(std::move(inner)), engine_(engine) {}

  Found Next() override {
    // After an injected failure, later calls return here and are not counted.
    if (!status_.ok()) return Found{false, status_};
    if (engine_->Tick(FaultyEngine::Op::kNext)) {
      status_ = engine_->Injected();
      return Found{false, status_};
    }
    return target()->Next();
  }

 private:
  // Not owned: the engine must outlive its rows, as each Next() counts on it.
  FaultyEngine* engine_;
  Status status_;
};

}  // namespace

std::array<FaultyEngine::Op, FaultyEngine::kOps> FaultyEngine::AllOps() {
  // Keep in step with Op: a missing entry would compile and become kQuery.
  return {Op::kQuery,      Op::kNext,  Op::kExec,  Op::kExecScript,
          Op::kAppendRows, Op::kBegin, Op::kCommit};
}

std::string_view FaultyEngine::OpName(Op op) {
  switch (op) {
    case Op::kQuery:
      return "Query";
    case Op::kNext:
      return "Next";
    case Op::kExec:
      return "Exec";
    case Op::kExecScript:
      return "ExecScript";
    case Op::kAppendRows:
      return "AppendRows";
    case Op::kBegin:
      return "Begin";
    case Op::kCommit:
      return "Commit";
  }
  return "?";
}

FaultyEngine::FaultyEngine(Engine* inner, int64_t fail_at, bool persistent, Status::Code kind)
    : EngineWrapper(inner), fail_at_(fail_at), persistent_(persistent), kind_(kind) {}

bool FaultyEngine::Tick(Op op) {
  ++operations_;
  const int64_t n = ++by_op_[static_cast<size_t>(op)];
  // Both counters have advanced by now, so operations() includes the kinds that FailOnly() spares.
  if (only_set_ && op != only_) return false;
  const int64_t counted = only_set_ ? n : operations_;
  // With fail_at 2 and FailOnly(kExec), Query, Exec, Exec fails at the third call, where n is 2.
  // Without the test for fail_at_ > 0, a persistent engine given 0 would fail everything.
  if (counted == fail_at_ || (persistent_ && fail_at_ > 0 && counted > fail_at_)) {
    if (!fired_) fired_op_ = op;
    fired_ = true;
    return true;
  }
  return false;
}

Status FaultyEngine::Query(std::string_view sql, const std::vector<Value>& params,
                           std::unique_ptr<ResultSet>* rows) {
  // Leaves the caller null rows on either kind of failure.
  rows->reset();
  if (Tick(Op::kQuery)) return Injected();
  std::unique_ptr<ResultSet> inner;
  Status s = EngineWrapper::Query(sql, params, &inner);
  if (s.ok()) *rows = std::make_unique<FaultyRows>(this, std::move(inner));
  return s;
}

Status FaultyEngine::Exec(std::string_view sql, const std::vector<Value>& params,
                          int64_t* changed) {
  if (Tick(Op::kExec)) {
    if (changed != nullptr) *changed = 0;
    return Injected();
  }
  return EngineWrapper::Exec(sql, params, changed);
}

Status FaultyEngine::ExecScript(std::string_view script) {
  if (Tick(Op::kExecScript)) return Injected();
  return EngineWrapper::ExecScript(script);
}

Status FaultyEngine::AppendRows(std::string_view table, const std::vector<std::string>& columns,
                                const std::vector<Value>& values, size_t rows) {
  if (Tick(Op::kAppendRows)) return Injected();
  return EngineWrapper::AppendRows(table, columns, values, rows);
}

Status FaultyEngine::Begin() {
  if (Tick(Op::kBegin)) return Injected();
  return EngineWrapper::Begin();
}

Status FaultyEngine::Commit() {
  // The inner transaction stays open after this failure, until the caller rolls back.
  if (Tick(Op::kCommit)) return Injected();
  return EngineWrapper::Commit();
}

}  // namespace tavlo
