// Sending a statement of the computation to its table: the employees, their
// salary history and their earlier employment spells.
//
// Thread safety: works on the calling thread's host.
// Failure contract: a statement that the engine rejects stops the run
// (Stop()), with the statement on the clipboard and as the message.
#ifndef TAVLO_BONUS_STATEMENT_H_
#define TAVLO_BONUS_STATEMENT_H_

#include <string_view>

#include "tavlo/host.h"
#include "tavlo/table.h"

namespace tavlo {

// Sends `statement` without its trailing blanks to `table`.
void SendOrStop(Table& table, std::string_view statement);

// Sends `statement` without its trailing blanks by `send`, a request of the
// rows it selects (Employees, SalaryHistory, PriorSpells).
void SendOrStop(Host& h, std::string_view statement, bool (*send)(Host&, std::string_view sql));

}  // namespace tavlo

#endif  // TAVLO_BONUS_STATEMENT_H_
