// The rows of one employee that the procedure reads by statement for each
// employee in turn (the salary history by F_AUMENTO, the earlier spells by
// F_RETIRO), read at once for the block of employees EMP has read ahead.
//
// A table given an EmployeeRows answers the statement "SELECT * FROM T WHERE
// T.EMPLEADO = '<code>' ORDER BY T.<order>" (the text exactly as the rule
// spells it) for the current EMP row from the block: one statement for the
// current employee and every employee read ahead of it, its rows handed out
// employee by employee in the statement's own order, NULLs first. The order
// of rows that tie on the order column is the engine's own choice, which a
// block cannot know: an employee with such rows, any other text, an employee
// that is not the current EMP row, and EMP not reading ahead go to the engine
// as written.
//
// Keyed by the host's attachment and EMP's block of rows (Send() on EMP
// starts a new one): for tables that nothing writes while a run reads its
// employees. Should the block statement fail, the failure is noted as the
// employee's own statement's (a run that met it is never committed) and that
// statement runs and reports its own outcome.
//
// Thread safety: belongs to the table of one host, so to one thread.
// Failure contract: none; a block that cannot be read is not held.
#ifndef TAVLO_HOST_TABLES_EMPLOYEE_ROWS_H_
#define TAVLO_HOST_TABLES_EMPLOYEE_ROWS_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "host/db/held_rows.h"
#include "tavlo/host.h"
#include "tavlo/table.h"

namespace tavlo {

class WatchedEngine;

// How the statement of one employee's rows is spelled, and the order of the
// block that answers it.
struct EmployeeRowsRule {
  std::string_view prefix;  // up to the employee's quoted code
  std::string_view suffix;  // after it
  std::string_view table;
  std::string_view order;  // the block's order within an employee
};

inline constexpr EmployeeRowsRule kSalaryHistoryRule = {
    "SELECT * FROM HSL WHERE HSL.EMPLEADO = ", " ORDER BY HSL.F_AUMENTO", "HSL", "F_AUMENTO"};
inline constexpr EmployeeRowsRule kPriorSpellsRule = {
    "SELECT * FROM EMR WHERE EMR.EMPLEADO   = ", " ORDER BY EMR.F_RETIRO", "EMR",
    "F_RETIRO, F_ANTIGUEDAD"};

// The employee code quoted in `sql` when it is the rule's statement.
bool EmployeeOfStatement(const EmployeeRowsRule& rule, std::string_view sql, std::string* code);

class EmployeeRows : public RowSource {
 public:
  // The block is read through the engine that `watched` watches, so that a
  // failed block is no failure of the run.
  EmployeeRows(Host& h, WatchedEngine* watched, const EmployeeRowsRule& rule)
      : h_(h), watched_(watched), rule_(rule) {}

  bool Answer(Table& table, std::string_view sql, std::unique_ptr<ResultSet>* rows) override;

 private:
  // Reads the rows of the current employee and those read ahead of it.
  bool ReadBlock(Table& table, std::string_view sql, const std::string& code);

  Host& h_;
  WatchedEngine* watched_;
  EmployeeRowsRule rule_;
  uint64_t attachment_ = 0;  // 0: nothing held
  uint64_t emp_block_ = 0;
  std::unordered_map<std::string, HeldRows> by_employee_;
  std::unordered_set<std::string> own_statement_;  // rows that tie on the order
};

}  // namespace tavlo

#endif  // TAVLO_HOST_TABLES_EMPLOYEE_ROWS_H_
