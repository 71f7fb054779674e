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
#include <string>
#include <unordered_map>

#include "tavlo/host.h"

namespace tavlo {

struct ConceptVariable {
  bool has_general = false;
  std::string general;
  std::unordered_map<std::string, std::string> by_employee;
};

struct VariableCache {
  uint64_t attachment = 0;  // Host::attachment() when loaded; 0: not loaded
  std::string concept_code;
  // Keyed by the upper-case variable name.
  std::unordered_map<std::string, ConceptVariable> variables;
};

// The host's variable cache.
VariableCache& VariableCacheOf(Host& h);

}  // namespace tavlo

#endif  // TAVLO_HOST_ROUTINES_VARIABLE_CACHE_H_
