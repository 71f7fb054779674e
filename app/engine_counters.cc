/*
 * Tallies what the engines tell it and reports the totals through an exit handler. EngineCounters
 * builds one shared observer on its first call and returns that same one afterwards, so the
 * engines it is attached to feed the same two atomic totals.
 */
#include "app/engine_counters.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace tavlo::app {
namespace {

class Counters : public EngineObserver {
 public:
  Counters(std::string count_file, bool round_trips_told)
      : count_file_(std::move(count_file)), round_trips_told_(round_trips_told) {}

  // Relaxed order is enough, since the tally is a lone number and publishes no other data between
  // threads.
  void StatementBegun() override {
    if (!count_file_.empty()) statements_.fetch_add(1, std::memory_order_relaxed);
  }
  void RoundTrip() override {
    if (round_trips_told_) round_trips_.fetch_add(1, std::memory_order_relaxed);
  }

  void Report() const {
    if (int64_t n = statements_.load(); n > 0) {
      if (std::FILE* f = std::fopen(count_file_.c_str(), "a")) {
        std::fprintf(f, "%lld\n", static_cast<long long>(n));
        std::fclose(f);
      }
    }
    if (uint64_t n = round_trips_.load(); n > 0) {
      std::fprintf(stderr, "PostgreSQL round trips: %llu\n", static_cast<unsigned long long>(n));
    }
  }

 private:
  // Empty means statements are not counted: the total then stays 0 and Report opens no file.
  const std::string count_file_;
  const bool round_trips_told_;
  std::atomic<int64_t> statements_{0};
  std::atomic<uint64_t> round_trips_{0};
};

std::string Setting(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

EngineObserver* EngineCounters() {
  // Never destroyed: an engine still open at exit may yet tell it.
  static Counters* const counters = []() -> Counters* {
    std::string file = Setting("TAVLO_STATEMENT_COUNT");
    bool round_trips = !Setting("TAVLO_PG_ROUND_TRIPS").empty();
    if (file.empty() && !round_trips) return nullptr;
    return new Counters(std::move(file), round_trips);
  }();
  // A static initializer runs once, so repeated calls register one handler. It must follow
  // `counters`, which it tests.
  static const bool reported = counters != nullptr && std::atexit([] { counters->Report(); }) == 0;
  (void)reported;
  return counters;
}

}  // namespace tavlo::app
