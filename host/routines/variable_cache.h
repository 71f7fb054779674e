// The concept variables that O_CARGARCVR loads, so that VARCPTGEN answers the
// loaded concept from memory.
//
// Keyed by the host's attachment and the concept code it was loaded for
// (GLO.TAB_C[0].CODIGO at the load); replaced by the next O_CARGARCVR,
// dropped by ResetRoutineCaches(), and not used under a later attachment.
//
// Thread safety: one per Host, so one per thread.
// Failure contract: none; a load that fails leaves the cache not loaded.
#ifndef TAVLO_HOST_ROUTINES_VARIABLE_CACHE_H_
#define TAVLO_HOST_ROUTINES_VARIABLE_CACHE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tavlo/host.h"

namespace tavlo {

// Looks texts up by std::string_view, so that a lookup builds no key.
struct TextKeyHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <typename V>
using TextKeyMap = std::unordered_map<std::string, V, TextKeyHash, std::equal_to<>>;

// The values are kept as VARCPTGEN answers them (a date as its day number).
struct ConceptVariable {
  bool has_general = false;
  std::string general;
};

// The values that one employee has of its own: (index of the variable in
// VariableCache::variables, value), a few at most.
using OwnValues = std::vector<std::pair<size_t, std::string>>;

struct VariableCache {
  static constexpr size_t kNone = static_cast<size_t>(-1);

  uint64_t attachment = 0;  // Host::attachment() when loaded; 0: not loaded
  std::string concept_code;
  // The upper-case variable names in order, each with its index in
  // `variables`: a few dozen at most, searched by halves.
  std::vector<std::pair<std::string, size_t>> names;
  std::vector<ConceptVariable> variables;
  // Keyed by the employee code, trailing blanks cut: the index in `own`.
  TextKeyMap<size_t> by_employee;
  std::vector<OwnValues> own;
  // The employee last asked for and its index in `own` (kNone: it has no
  // value of its own), so that the variables asked for one employee after
  // the other look the employee up once.
  std::string last_employee;
  size_t last_own = kNone;
  bool has_last = false;
};

// The host's variable cache.
VariableCache& VariableCacheOf(Host& h);

}  // namespace tavlo

#endif  // TAVLO_HOST_ROUTINES_VARIABLE_CACHE_H_
