/*
 * Looks for a special character first, so a field that needs no quotes is copied in one append.
 */
#include "host/base/csv_field.h"

namespace tavlo {

void AppendCsvField(std::string* out, std::string_view text, std::string_view specials,
                    bool always) {
  if (!always && text.find_first_of(specials) == std::string_view::npos) {
    out->append(text);
    return;
  }
  out->push_back('"');
  for (char c : text) {
    if (c == '"') out->push_back('"');
    out->push_back(c);
  }
  out->push_back('"');
}

}  // namespace tavlo
