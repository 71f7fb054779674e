// The payroll routine library: the calculations the procedure asks of the
// payroll application.
//
//   VARCPTGEN   a concept variable: the current employee's own value over the
//               general one; a date 'YYYY-MM-DD' comes back as its day number
//               in decimal; no row gives the empty text. The variable's name
//               is matched in any case, and trailing blanks of it and of the
//               employee code do not count.
//   O_SALPRO    the pay (kind 0) or hours (kind 1) recorded for an employee in
//               the concepts of a grouping, from `start` to `end` inclusive.
//   O_FACTOR    the employee factor of a code; 1.0 for a blank or unknown code.
//   FNSQLFMT    a text as an SQL string literal.
//   O_CNSHSL    positions HSL on the employee's latest salary on or before
//               GLO.F_FINAL: 0, or 1 when there is none.
//   O_CARGARCPR, O_CARGARCVR, O_CARGARCAD: load the period, the concept
//               variables, the groupings and factors, so that the routines above
//               need no statement per call.
//   O_GETDEV    fills SYF from the device request (Host::device).
//   Employees   sends `sql`, the statement of the employees of a payroll type,
//               class and state by surname and code, to EMP, as Table::Send()
//               does: the rows come from the host's own statement of them,
//               the surnames in Spanish order on every engine (spanish_order.h)
//               and `sql` is what a failure names.
//   SalaryHistory, PriorSpells: send `sql`, the statement of an employee's
//               salary history (its HSL rows by F_AUMENTO) or earlier spells
//               (its EMR rows by F_RETIRO), to HSL or EMR, as Table::Send()
//               does; when the employee is the current EMP row and EMP reads
//               ahead, the rows come from one statement for EMP's block (the
//               earlier spells, which few employees ask for, on PostgreSQL
//               only: on SQLite each employee's own prepared statement). The
//               request is the employee's code, never the statement's text:
//               `sql` is what the engine runs when the block does not answer,
//               and what a failure names.
//
// The loaders cache in the calling thread's Host, for the engine attached at
// the load only (Host::attachment()): a later Host::Attach(), even of the same
// engine, leaves every cache unused until the next load. After O_CARGARCVR,
// VARCPTGEN answers the loaded concept (GLO.TAB_C[0].CODIGO) from memory.
// After O_CARGARCAD, O_FACTOR answers from memory and O_SALPRO reads an
// employee's amounts once, at the first call for that employee, and sums the
// later calls for them from memory: rows written into CVR, AGR, FAC or ACU
// after a load are seen only after the next load, a new attachment or
// ResetRoutineCaches().
//
// Blocks of employees: when the employee asked for is the current EMP row and
// EMP reads ahead (Table::ReadAhead), O_SALPRO reads the amounts of the
// employees of EMP's current block with it, one statement, and O_CNSHSL takes
// their salaries from the salary histories HSL reads for the block (or, where
// a history's dates cannot tell, from one statement of its own); the salaries
// serve until EMP reads its next block, the amounts until an employee outside
// the block is asked for. Without reading ahead O_CNSHSL reads at every call.
//
// Thread safety: each works on the calling thread's Host and the caches it
// keeps.
// Failure contract: none fails; an engine error gives the empty or zero result
// (the procedure tests no routine's result) and leaves nothing cached, so the
// next call reads again.
#ifndef TAVLO_ROUTINES_H_
#define TAVLO_ROUTINES_H_

#include <string>
#include <string_view>

#include "tavlo/types.h"

namespace tavlo {

class Host;

std::string VARCPTGEN(std::string_view name, std::string_view type1, std::string_view type2,
                      std::string_view concept_code, Byte flag = 0);
Real O_SALPRO(std::string_view code_a, std::string_view code_b, std::string_view employee,
              std::string_view grouping, Long start, Long end, Byte kind, Byte flag1 = 0,
              Byte flag2 = 0, Byte flag3 = 0);
Real O_FACTOR(std::string_view code);
std::string FNSQLFMT(std::string_view text);
Byte O_CNSHSL();
void O_CARGARCPR();
void O_CARGARCVR(std::string_view what = "");
void O_CARGARCAD();
void O_GETDEV();
bool Employees(Host& h, std::string_view type, std::string_view klass, std::string_view state,
               std::string_view sql);
bool SalaryHistory(Host& h, std::string_view employee, std::string_view sql);
bool PriorSpells(Host& h, std::string_view employee, std::string_view sql);

// Drops what the loaders and the blocks cached in the calling thread's Host
// (a new run: the tables may have changed since).
void ResetRoutineCaches();

}  // namespace tavlo

#endif  // TAVLO_ROUTINES_H_
