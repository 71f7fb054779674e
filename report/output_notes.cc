/*
 * Appends to the run's lists after a linear search finds no equal string, so a repeated note keeps
 * its first position.
 */
#include "report/output_notes.h"

#include <algorithm>
#include <vector>

namespace tavlo {

void NoteFailure(Host& h, const std::string& what) {
  std::vector<std::string>& v = h.run.failures;
  if (std::find(v.begin(), v.end(), what) == v.end()) v.push_back(what);
}

void NoteOutput(Host& h, const std::string& path) {
  std::vector<std::string>& v = h.run.outputs;
  if (std::find(v.begin(), v.end(), path) == v.end()) v.push_back(path);
}

}  // namespace tavlo
