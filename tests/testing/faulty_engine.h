// An engine that fails on purpose, for the tests that prove that a failure at
// any moment leaves nothing half-done.
//
// Thread safety: as the engine it wraps.
// Failure contract: the injected failure is a Status of the kind asked for
// (kOther unless told) with the text "injected fault" and the number 1;
// everything else is the inner engine's.
#ifndef TAVLO_TESTS_TESTING_FAULTY_ENGINE_H_
#define TAVLO_TESTS_TESTING_FAULTY_ENGINE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tavlo/engine.h"

namespace tavlo {

// An engine that fails on purpose: every call of Query, Exec, ExecScript,
// AppendRows, Begin, Commit and Next counts as one operation; operation number `fail_at`
// (1-based) fails with the text "injected fault", and with `persistent` every
// one after it too. Used by tests to prove that nothing half-done remains.
class FaultyEngine : public Engine {
 public:
  FaultyEngine(Engine* inner, int64_t fail_at, bool persistent,
               Status::Code kind = Status::Code::kOther);
  std::string_view Kind() const override;
  Status Query(std::string_view sql, const std::vector<Value>& params,
               std::unique_ptr<ResultSet>* rows) override;
  // Passed on, not counted: it cannot fail, and the Query() that takes its
  // answer is counted (and may be failed).
  void Prefetch(std::string_view sql, const std::vector<Value>& params) override {
    inner_->Prefetch(sql, params);
  }
  Status Exec(std::string_view sql, const std::vector<Value>& params, int64_t* changed) override;
  Status ExecScript(std::string_view script) override;
  // An injected failure appends no row.
  Status AppendRows(std::string_view table, const std::vector<std::string>& columns,
                    const std::vector<Value>& values, size_t rows) override;
  Status Begin() override;
  Status Commit() override;
  Status Rollback() override;
  std::vector<std::string> Columns(std::string_view table) override;
  // Operations counted so far, and whether a fault was injected.
  int64_t operations() const { return operations_; }
  bool fired() const { return fired_; }
  // Counts one operation; true when it must fail. Used by result sets.
  bool Tick();
  // The failure it injects.
  Status Injected() const { return Status::Error(kind_, "injected fault", 1); }

 private:
  Engine* inner_;
  int64_t fail_at_;
  bool persistent_;
  Status::Code kind_;
  int64_t operations_ = 0;
  bool fired_ = false;
};

}  // namespace tavlo

#endif  // TAVLO_TESTS_TESTING_FAULTY_ENGINE_H_
