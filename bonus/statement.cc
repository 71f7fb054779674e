/*
 * Sends the trimmed statement; on rejection the clipboard is filled first, because Stop() throws.
 */
#include "bonus/statement.h"

#include <string>

#include "tavlo/runtime.h"

namespace tavlo {

void SendOrStop(Table& table, std::string_view statement) {
  std::string_view sql = TrimRight(statement);
  if (table.Send(sql)) return;
  std::string text(sql);
  SetClipboard(text);
  Stop(text);
}

}  // namespace tavlo
