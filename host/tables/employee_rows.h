// The rows of one employee that the procedure reads for each employee in
// turn (the salary history by F_AUMENTO, the earlier spells by F_RETIRO),
// read at once for the block of employees EMP has read ahead (a rule that
// few employees ask for, on an engine of no round trips, by each one's own
// statement: EmployeeRowsRule::few_ask).
//
// The procedure asks for them by a typed request (Request(code), then the
// table's Send() of the employee's own statement): the next Send() on the
// table is answered for the current EMP row from the block, one statement for
// every employee of EMP's block (those handed out before the current one
// too, so that the statement is the same whichever asks first), its rows
// handed out employee by employee in the order the rule names, NULLs first.
// The text of the statement is never read: it is what goes to the engine
// when the block does not answer (and, where the order column may hold
// NULL, when the host's own statement of the employee's rows fails), and
// what a failure is noted under. The order of rows that tie on the order
// column is the engine's own choice, which a block cannot know: an employee
// with such rows, an employee that is not the current EMP row, and EMP not
// reading ahead are not answered from the block. A Send() without a request
// goes to the engine as written.
//
// The next block's statement is sent ahead (Engine::Prefetch) as each block
// is read, with the employees of EMP's next block.
//
// Keyed by the host's attachment and EMP's block of rows (Send() on EMP
// starts a new one): for tables that nothing writes while a run reads its
// employees. Should the block statement fail, the failure is noted as the
// employee's own statement's (a run that met it is never committed) and that
// statement runs and reports its own outcome.
//
// RowsOf() hands the held rows of the current employee to a reader of the
// same block that is not the table (O_CNSHSL reads its current salary from
// the salary history), so that one statement serves both.
//
// Thread safety: belongs to the table of one host, so to one thread.
// Failure contract: none; a block that cannot be read is not held.
#ifndef TAVLO_HOST_TABLES_EMPLOYEE_ROWS_H_
#define TAVLO_HOST_TABLES_EMPLOYEE_ROWS_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/db/held_rows.h"
#include "tavlo/host.h"
#include "tavlo/table.h"

namespace tavlo {

class WatchedEngine;

// The rows of one employee a block holds: the table and their order.
struct EmployeeRowsRule {
  std::string_view table;
  std::string_view order;  // the column the procedure asks them by
  std::string_view then;   // the block's order after it ("": none)
  // Whether the order column may hold NULL: an employee the block does not
  // answer then gets its rows from the host's own statement, which places
  // NULL first on every engine, as the block does.
  bool nullable;
  // Whether few employees of a block ask (the earlier spells: those short
  // of the minimum days, under one in a hundred). Where a statement costs
  // no round trip (SQLite), each of them is then answered by the host's own
  // statement (`nullable` is required): the block's statement would look
  // every employee of the block up in the table's index for the few who ask,
  // a page read each once the index outgrows the page cache.
  bool few_ask;
};

inline constexpr EmployeeRowsRule kSalaryHistoryRule = {"HSL", "F_AUMENTO", "", false, false};
inline constexpr EmployeeRowsRule kPriorSpellsRule = {"EMR", "F_RETIRO", "F_ANTIGUEDAD", true,
                                                      true};
static_assert(!kPriorSpellsRule.few_ask || kPriorSpellsRule.nullable);

// The employee codes of EMP's current block and of the block after it (read
// now when not yet read): trimmed, each once, in EMP's order; empty when EMP
// does not read ahead.
std::vector<std::string> CodesOfBlock(const Table& emp);
std::vector<std::string> CodesOfNextBlock(Table& emp);

class EmployeeRows : public RowSource {
 public:
  // The block is read through the engine that `watched` watches, so that a
  // failed block is no failure of the run.
  EmployeeRows(Host& h, WatchedEngine* watched, const EmployeeRowsRule& rule)
      : h_(h), watched_(watched), rule_(rule) {}

  // The next Answer() is for the rows of `code` (whatever its statement's
  // text); an Answer() without a request answers nothing.
  void Request(std::string_view code) {
    request_.assign(code);
    requested_ = true;
  }
  // Drops a request that no Answer() took (the Send() went nowhere).
  void EndRequest() {
    requested_ = false;
    request_.clear();
  }
  bool Answer(Table& table, std::string_view sql, std::unique_ptr<ResultSet>* rows) override;

  // The rows the rule's statement gives for `code`, in its order, as
  // `table` holds them, the block read when it is not held; null where that
  // statement goes to the engine as written. When reading the block failed,
  // *failure says why: the caller notes it as the failure of the statement
  // it then sends in its place (NoteFailure).
  const HeldRows* RowsOf(Table& table, const std::string& code, Status* failure);
  // Notes `status` as the failure of `sql`, unless one is noted already.
  void NoteFailure(std::string_view sql, const Status& status);

 private:
  struct Held {
    std::string code;  // empty: an entry not in use
    HeldRows rows;
    bool tied = false;  // rows that tie on the order: the engine's own choice
  };

  // The rows of `code` alone, in the rule's order and the engine's for
  // rows that tie, a failure noted as one of `sql`; false when they could
  // not be read.
  bool OwnRows(std::string_view sql, const std::string& code, std::unique_ptr<ResultSet>* rows);
  // The block statement of `codes`, and its parameters.
  std::string BlockStatement(const std::vector<std::string>& codes,
                             std::vector<Value>* params) const;
  // Reads the rows of the employees of EMP's current block, and
  // sends the statement of the block after ahead.
  bool ReadBlock(Table& table, const std::string& code, Status* failure);
  // The held entry of `code`, or null.
  Held* Find(std::string_view code);

  Host& h_;
  WatchedEngine* watched_;
  EmployeeRowsRule rule_;
  uint64_t attachment_ = 0;  // 0: nothing held
  uint64_t emp_block_ = 0;
  // The block's employees in EMP's order (the first `held_` entries), and
  // their positions by code.
  std::vector<Held> block_;
  size_t held_ = 0;
  std::vector<std::pair<std::string_view, size_t>> by_code_;
  size_t last_ = 0;  // the entry found last: EMP asks in the block's order
  std::string request_;
  bool requested_ = false;
};

// Answers the next Send() on a table by the host's own statement of the rows
// the procedure asks for by a request (Request()): the text sent is what
// a failure is noted under and, should the host's statement fail, what the
// table then sends to the engine. A Send() without a request is the engine's.
class RequestedRows : public RowSource {
 public:
  explicit RequestedRows(WatchedEngine* watched) : watched_(watched) {}

  void Request(std::string sql, std::vector<Value> params) {
    sql_ = std::move(sql);
    params_ = std::move(params);
    requested_ = true;
  }
  void EndRequest() { requested_ = false; }
  bool Answer(Table& table, std::string_view sql, std::unique_ptr<ResultSet>* rows) override;

 private:
  WatchedEngine* watched_;
  std::string sql_;
  std::vector<Value> params_;
  bool requested_ = false;
};

// Where the host keeps the EmployeeRows that answer HSL's salary-history
// requests and EMR's earlier-spells requests (null: none).
struct SalaryHistorySource {
  EmployeeRows* rows = nullptr;
};
struct PriorSpellsSource {
  EmployeeRows* rows = nullptr;
};
// ... and the RequestedRows that answer EMP's request of the employees.
struct EmployeesSource {
  RequestedRows* rows = nullptr;
};

}  // namespace tavlo

#endif  // TAVLO_HOST_TABLES_EMPLOYEE_ROWS_H_
