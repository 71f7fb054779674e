/*
 * Sends statements, sums pay or hours over whole days, and normalises text and numbers for the
 * steps of one employee's computation.
 */
#include "bonus/common.h"

#include <cmath>

#include "bonus/day_count.h"
#include "tavlo/routines.h"
#include "tavlo/runtime.h"

namespace tavlo {

void SendOrStop(Table& table, std::string_view statement) {
  std::string_view sql = TrimRight(statement);
  if (table.Send(sql)) return;
  std::string text(sql);
  // The clipboard is filled first because Stop() ends the run.
  SetClipboard(text);
  Stop(text);
}

Real SumOf(Frame& f, const Fixed<4>& grouping, Real start, Real end, Byte kind) {
  const EmpRecord& e = f.h.EMP;
  return O_SALPRO(e.SAL_A.View(), e.SAL_B.View(), e.EMPLEADO.View(), grouping.View(),
                  WholeDay(start), WholeDay(end), kind, 0, 0, 0);
}

std::string UpperTrimmed(std::string_view s) {
  std::string out(TrimRight(s));
  for (char& c : out) {
    // Other bytes, such as those of accented letters, pass unchanged.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

Real Shown(Real value) { return std::isfinite(value) ? value : 0; }

}  // namespace tavlo
