// What a database lacks of the payroll schema, and whether it holds any table
// at all.
//
// Thread safety: uses only the engine given, which belongs to the caller.
// Failure contract: an engine error while listing counts as a missing table
// (MissingSchema) or is returned in *status (UserTables).
#ifndef TAVLO_APP_SCHEMA_CHECK_H_
#define TAVLO_APP_SCHEMA_CHECK_H_

#include <string>
#include <vector>

#include "tavlo/engine.h"

namespace tavlo::app {

// One line per table of the schema that is missing ("no table VSY") and per
// column missing from a table that is there ("no column EMP.COD_EXCL"), in
// the order of the schema.
std::vector<std::string> MissingSchema(Engine& db);

// Whether `db` (shown to people as `shown`) holds the whole payroll schema;
// if not, an error "SHOWN is not a payroll database: no table ..., ...".
Status CheckPayrollSchema(Engine& db, const std::string& shown);

// The names of the tables in the database (of any schema, ours or not).
std::vector<std::string> UserTables(Engine& db, Status* status);

}  // namespace tavlo::app

#endif  // TAVLO_APP_SCHEMA_CHECK_H_
