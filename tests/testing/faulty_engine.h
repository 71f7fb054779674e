// An engine that fails on purpose, for the tests that prove that a failure at
// any moment leaves nothing half-done.
//
// Thread safety: as the engine it wraps.
// Failure contract: the injected failure is a Status of the kind asked for
// (kOther unless told) with the text "injected fault" and the number 1, for
// Next() of a result set in the Found it returns, and every later Next() of
// those rows gives it again; everything else is the inner engine's.
#ifndef TAVLO_TESTS_TESTING_FAULTY_ENGINE_H_
#define TAVLO_TESTS_TESTING_FAULTY_ENGINE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tavlo/engine.h"

namespace tavlo {

// An engine that fails on purpose: every call that can fail counts as one
// operation of its kind (FaultyEngine::Op): Query, Next of its rows, Exec,
// ExecScript, AppendRows, Begin and Commit.
// Operation number `fail_at` (1-based; 0 fails none) fails with the text
// "injected fault", and with `persistent` every one after it too. Counted
// are all operations, or with FailOnly() those of one kind. Used by tests to
// prove that nothing half-done remains.
//
// An injected failure does nothing. Rollback() never fails: it is what
// undoes the damage of a fault. Kind(), Prefetch() and Columns() cannot fail
// and are passed on uncounted (the Query() that follows is counted).
class FaultyEngine : public EngineWrapper {
 public:
  enum class Op : uint8_t {
    kQuery,
    kNext,
    kExec,
    kExecScript,
    kAppendRows,
    kBegin,
    kCommit,
  };
  static constexpr size_t kOps = 7;
  // Every kind, in the order above.
  static std::array<Op, kOps> AllOps();
  // "Query", "Next", ..., as the calls are named.
  static std::string_view OpName(Op op);

  FaultyEngine(Engine* inner, int64_t fail_at, bool persistent,
               Status::Code kind = Status::Code::kOther);

  // `fail_at` counts only the operations of kind `op`; the others all go.
  void FailOnly(Op op) {
    only_ = op;
    only_set_ = true;
  }

  Status Query(std::string_view sql, const std::vector<Value>& params,
               std::unique_ptr<ResultSet>* rows) override;
  Status Exec(std::string_view sql, const std::vector<Value>& params, int64_t* changed) override;
  Status ExecScript(std::string_view script) override;
  // An injected failure appends no row.
  Status AppendRows(std::string_view table, const std::vector<std::string>& columns,
                    const std::vector<Value>& values, size_t rows) override;
  Status Begin() override;
  Status Commit() override;

  // Operations done so far, of every kind and of one; whether a fault was
  // injected, and the kind of the first one.
  int64_t operations() const { return operations_; }
  int64_t operations(Op op) const { return by_op_[static_cast<size_t>(op)]; }
  bool fired() const { return fired_; }
  Op fired_op() const { return fired_op_; }
  // Counts one operation of kind `op`; true when it must fail. Used by
  // result sets.
  bool Tick(Op op);
  // The failure it injects.
  Status Injected() const { return Status::Error(kind_, "injected fault", 1); }

 private:
  int64_t fail_at_;
  bool persistent_;
  Status::Code kind_;
  Op only_ = Op::kQuery;
  bool only_set_ = false;
  int64_t operations_ = 0;
  std::array<int64_t, kOps> by_op_{};
  bool fired_ = false;
  Op fired_op_ = Op::kQuery;
};

}  // namespace tavlo

#endif  // TAVLO_TESTS_TESTING_FAULTY_ENGINE_H_
