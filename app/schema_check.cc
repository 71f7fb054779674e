/*
 * Compares the table descriptions compiled into the program with what the connected database
 * reports, and turns the differences into one error message; a separate query lists whatever
 * tables and views the database holds.
 */
#include "app/schema_check.h"

#include <algorithm>

#include "app/tr.h"
#include "tavlo/records.h"

namespace tavlo::app {

std::vector<std::string> MissingSchema(Engine& db) {
  std::vector<std::string> missing;
  size_t count = 0;
  const TableDesc* const* tables = AllTables(&count);
  for (size_t t = 0; t < count; ++t) {
    const TableDesc& desc = *tables[t];
    // An empty column list stands for an absent table, so one line replaces a complaint about each
    // of its columns.
    std::vector<std::string> columns = db.Columns(desc.name);
    if (columns.empty()) {
      missing.push_back(Format(Tr("no table %s"), desc.name));
      continue;
    }
    for (size_t f = 0; f < desc.field_count; ++f) {
      const char* column = desc.fields[f].column;
      // The match is exact, so a column name differing only in case counts as missing.
      if (std::find(columns.begin(), columns.end(), column) == columns.end()) {
        missing.push_back(Format(Tr("no column %s.%s"), desc.name, column));
      }
    }
  }
  return missing;
}

Status CheckPayrollSchema(Engine& db, const std::string& shown) {
  std::vector<std::string> missing = MissingSchema(db);
  if (missing.empty()) return Status::Ok();
  std::string list;
  for (const std::string& m : missing) list += (list.empty() ? "" : ", ") + m;
  return Status::Error(Status::Code::kNotFound,
                       Format(Tr("%s is not a payroll database: %s"), shown, list));
}

std::vector<std::string> UserTables(Engine& db, Status* status) {
  std::vector<std::string> names;
  // Any engine kind other than "postgresql" gets the SQLite catalog query.
  const char* sql = db.Kind() == "postgresql"
                        ? "SELECT table_name FROM information_schema.tables"
                          " WHERE table_schema = current_schema() ORDER BY table_name"
                        : "SELECT name FROM sqlite_master WHERE type IN ('table', 'view')"
                          " AND name NOT LIKE 'sqlite_%' ORDER BY name";
  std::unique_ptr<ResultSet> rows;
  *status = db.Query(sql, {}, &rows);
  if (!status->ok()) return names;
  // The loop ends at the last row or at a failure, and only row.status tells which; names read
  // before a failure are still returned.
  Found row;
  while ((row = rows->Next())) names.push_back(rows->Text(0));
  *status = row.status;
  return names;
}

}  // namespace tavlo::app
