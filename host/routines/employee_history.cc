#include "host/tables/employee_rows.h"
#include "tavlo/host.h"
#include "tavlo/routines.h"

namespace tavlo {
namespace {

// Sends `sql` to `table` with the request of `employee`'s rows made to the
// table's block, if it has one.
bool SendRequest(EmployeeRows* block, Table& table, std::string_view employee,
                 std::string_view sql) {
  if (block == nullptr) return table.Send(sql);
  block->Request(employee);
  bool sent = table.Send(sql);
  block->EndRequest();
  return sent;
}

}  // namespace

bool SalaryHistory(Host& h, std::string_view employee, std::string_view sql) {
  return SendRequest(h.Slot<SalaryHistorySource>().rows, h.hsl, employee, sql);
}

bool PriorSpells(Host& h, std::string_view employee, std::string_view sql) {
  return SendRequest(h.Slot<PriorSpellsSource>().rows, h.emr, employee, sql);
}

}  // namespace tavlo
