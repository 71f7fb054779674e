/*
 * Both overloads trim the statement first and share StopAt, so the text sent, the clipboard and
 * the stop message agree.
 */
#include "bonus/statement.h"

#include <string>

#include "host/runtime/runtime.h"

namespace tavlo {

namespace {

void StopAt(std::string_view sql) {
  std::string text(sql);
  SetClipboard(text);
  Stop(text);
}

}  // namespace

void SendOrStop(Table& table, std::string_view statement) {
  std::string_view sql = TrimRight(statement);
  if (!table.Send(sql).ok()) StopAt(sql);
}

void SendOrStop(Host& h, std::string_view statement, bool (*send)(Host&, std::string_view sql)) {
  std::string_view sql = TrimRight(statement);
  // `send` reports a rejection as false, not through a Status.
  if (!send(h, sql)) StopAt(sql);
}

}  // namespace tavlo
