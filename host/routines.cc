/*
 * Quotes text for SQL, loads HSL and CPR rows into the host, hands the device request to SYF and
 * empties the routine caches. Apart from the quoting and the cache reset, the routines work on the
 * Host of the calling thread.
 */
#include "tavlo/routines.h"

#include <cstring>

#include "routine_caches.h"
#include "tavlo/calendar.h"
#include "tavlo/host.h"

namespace tavlo {

std::string FNSQLFMT(std::string_view text) {
  // Cuts at the first NUL; without one, find gives npos and the whole text stays. A quote is then
  // doubled: a'b becomes 'a''b'.
  text = text.substr(0, std::min(text.size(), text.find('\0')));
  std::string out;
  out.reserve(text.size() + 2);
  out += '\'';
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
  return out;
}

Byte O_CNSHSL() {
  Host& h = ThisHost();
  // Cleared first, so that a return of 1 leaves no earlier employee's row behind.
  h.hsl.Clear();
  if (h.engine() == nullptr) return 1;
  std::vector<Value> params = {Value::TextValue(std::string(h.EMP.EMPLEADO.Trimmed()))};
  // A zero F_FINAL sets no date limit; otherwise the newest row dated up to it is taken.
  Long end = h.GLO.F_FINAL.IsZero() ? 0 : DayNumberOf(h.GLO.F_FINAL);
  std::string sql = "SELECT * FROM HSL WHERE EMPLEADO = ?";
  if (end > 0) {
    sql += " AND F_AUMENTO <= ?";
    params.push_back(Value::TextValue(IsoDate(end)));
  }
  sql += " ORDER BY F_AUMENTO DESC LIMIT 1";
  std::unique_ptr<ResultSet> rows;
  if (!h.engine()->Query(sql, params, &rows).ok || !rows->Next()) return 1;
  h.hsl.Load(*rows);
  return 0;
}

void O_CARGARCPR() {
  Host& h = ThisHost();
  if (h.engine() != nullptr && !h.CPR.CODIGO.Trimmed().empty()) h.cpr.Fetch();
}

void O_GETDEV() {
  Host& h = ThisHost();
  const DeviceRequest& d = h.device;
  Syf& syf = h.SYF;
  syf.DESTINO.Set(d.destination);
  syf.PROCESO.Set(d.cancelled ? "" : "TAVLO");
  syf.TMPFILE.Set(d.output);
  syf.GENPRINT.Set(d.printer.empty() ? h.printer.current : d.printer);
  syf.NCOPIAS = static_cast<Short>(d.copies);
  syf.SLCFONT = d.select_font ? 1 : 0;
  syf.TYPEFACE.Set(d.typeface);
  syf.FONTSIZE = d.font_size;
  syf.FONTCOLOR = d.font_color;
  syf.FONTSTYLE = d.font_style;
  syf.LANDSCAPE = d.landscape ? 1 : 0;
}

void ResetRoutineCaches() {
  // A fresh cache has a null engine, which means not loaded.
  ThreadVariableCache() = VariableCache();
  ThreadGroupingCache() = GroupingCache();
}

}  // namespace tavlo
