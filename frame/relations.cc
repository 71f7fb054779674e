/*
 * Opens three host relations and fetches the first system-values row; LeaveRun is the matching
 * close.
 */
#include "frame/relations.h"

#include <string>

#include "host/runtime/runtime.h"

namespace tavlo {

void OpenRelations(Frame& f) {
  Host& h = f.h;
  h.emr.Open();
  h.ctb.Open();
  h.vsy.Open();
  SetSql(f.sql1.get(), "SELECT * FROM VSY");
  std::string_view sql = TrimRight(SqlOf(f.sql1.get()));
  Status sent = h.vsy.Send(sql);
  if (!sent.ok()) {
    // The message adds the engine's error text, while the clipboard gets the statement alone.
    std::string message = std::string(sql) + " " + sent.message();
    SetClipboard(sql);
    Stop(message);
  }
  h.vsy.Next();
}

void LeaveRun(Frame& f) {
  f.h.emr.Close();
  f.h.ctb.Close();
  f.h.vsy.Close();
}

}  // namespace tavlo
