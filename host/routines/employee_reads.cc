#include "host/routines/employee_reads.h"

#include <string>

#include "host/db/spanish_order.h"
#include "host/tables/employee_rows.h"
#include "tavlo/host.h"
#include "tavlo/routines.h"

namespace tavlo {
namespace {

// Sends `sql` to `table` with the request of `employee`'s rows made to the
// table's block, if it has one.
bool SendRequest(EmployeeRows* block, Table& table, std::string_view employee,
                 std::string_view sql) {
  if (block == nullptr) return table.Send(sql).ok();
  block->Request(employee);
  bool sent = table.Send(sql).ok();
  block->EndRequest();
  return sent;
}

}  // namespace

std::string EmployeesStatement(std::string_view engine_kind) {
  // Surnames in Spanish order by the collation of that name on both engines
  // (SQLite's registered on the run's connection), NULL first as SQLite
  // places it: the order of EMP's index on PostgreSQL. SQLite's index cannot
  // hold that order, so there the rows are sorted whatever serves the WHERE,
  // and they are read from the table as it lies: through the index each row
  // would be fetched in the index's order, a page of the table a row once
  // the payroll outgrows the page cache, where the table read whole reads
  // each of its pages once.
  return std::string("SELECT * FROM EMP") + (engine_kind == "sqlite" ? " NOT INDEXED" : "") +
         " WHERE TIPO_NOM = ? AND CLASE_NOM = ? AND ESTADO = ? ORDER BY APELLIDO COLLATE \"" +
         std::string(kSpanishCollation) + "\" NULLS FIRST, EMPLEADO NULLS FIRST";
}

bool Employees(Host& h, std::string_view type, std::string_view klass, std::string_view state,
               std::string_view sql) {
  RequestedRows* employees = h.Slot<EmployeesSource>().rows;
  if (employees == nullptr) return h.emp.Send(sql).ok();
  const Engine* engine = h.emp.engine();
  employees->Request(EmployeesStatement(engine != nullptr ? engine->Kind() : std::string()),
                     {Value::TextValue(std::string(type)), Value::TextValue(std::string(klass)),
                      Value::TextValue(std::string(state))});
  bool sent = h.emp.Send(sql).ok();
  employees->EndRequest();
  return sent;
}

bool SalaryHistory(Host& h, std::string_view employee, std::string_view sql) {
  return SendRequest(h.Slot<SalaryHistorySource>().rows, h.hsl, employee, sql);
}

bool PriorSpells(Host& h, std::string_view employee, std::string_view sql) {
  return SendRequest(h.Slot<PriorSpellsSource>().rows, h.emr, employee, sql);
}

}  // namespace tavlo
