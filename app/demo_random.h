// The demo company's random numbers: splitmix64, so that a seed gives the
// same company on every machine and library version.
//
// Thread safety: one generator per caller.
// Failure contract: none.
#ifndef TAVLO_APP_DEMO_RANDOM_H_
#define TAVLO_APP_DEMO_RANDOM_H_

#include <cstddef>
#include <cstdint>

namespace tavlo::app {

class DemoRandom {
 public:
  explicit DemoRandom(uint64_t seed) : state_(seed) {}

  uint64_t Next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // A whole number from 0 to n - 1. REQUIRES: n > 0.
  int64_t Below(int64_t n) { return static_cast<int64_t>(Next() % static_cast<uint64_t>(n)); }
  // A whole number from lo to hi, both included. REQUIRES: lo <= hi.
  int64_t Between(int64_t lo, int64_t hi) { return lo + Below(hi - lo + 1); }
  // True `percent` times in a hundred.
  bool Chance(int percent) { return Below(100) < percent; }
  template <class T, size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Below(static_cast<int64_t>(N))];
  }

 private:
  uint64_t state_;
};

}  // namespace tavlo::app

#endif  // TAVLO_APP_DEMO_RANDOM_H_
