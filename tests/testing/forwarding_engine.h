// An engine that passes every call on to another, for tests that watch what
// a caller sends: derive from it and override the calls to watch.
//
// Thread safety: as the engine it wraps.
// Failure contract: every outcome is the inner engine's.
#ifndef TAVLO_TESTS_TESTING_FORWARDING_ENGINE_H_
#define TAVLO_TESTS_TESTING_FORWARDING_ENGINE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tavlo/engine.h"

namespace tavlo::testing {

class ForwardingEngine : public Engine {
 public:
  // `inner` must outlive this engine.
  explicit ForwardingEngine(Engine* inner) : inner_(inner) {}

  std::string_view Kind() const override { return inner_->Kind(); }
  Status Query(std::string_view sql, const std::vector<Value>& params,
               std::unique_ptr<ResultSet>* rows) override {
    return inner_->Query(sql, params, rows);
  }
  void Prefetch(std::string_view sql, const std::vector<Value>& params) override {
    inner_->Prefetch(sql, params);
  }
  Status Exec(std::string_view sql, const std::vector<Value>& params, int64_t* changed) override {
    return inner_->Exec(sql, params, changed);
  }
  Status ExecScript(std::string_view script) override { return inner_->ExecScript(script); }
  Status AppendRows(std::string_view table, const std::vector<std::string>& columns,
                    const std::vector<Value>& values, size_t rows) override {
    return inner_->AppendRows(table, columns, values, rows);
  }
  Status Begin() override { return inner_->Begin(); }
  Status Commit() override { return inner_->Commit(); }
  Status Rollback() override { return inner_->Rollback(); }
  std::vector<std::string> Columns(std::string_view table) override {
    return inner_->Columns(table);
  }

 private:
  Engine* inner_;
};

}  // namespace tavlo::testing

#endif  // TAVLO_TESTS_TESTING_FORWARDING_ENGINE_H_
