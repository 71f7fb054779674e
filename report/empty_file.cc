/*
 * Empties a file through one TextFile object, closing before each delete or reopen; the last open
 * alone decides success.
 */
#include "report/empty_file.h"

namespace tavlo {

Status MakeEmptyFile(TextFile& file, const std::string& name) {
  file.NAME.Set(name);
  file.Open(FileAccess::kReadWriteDenyWrite);
  file.Close();
  file.Remove();
  Status created = file.Create();
  file.Close();
  Status opened = file.Open(FileAccess::kReadWriteDenyWrite);
  if (opened.ok()) return opened;
  return created.ok() ? opened : created;
}

}  // namespace tavlo
