/*
 * Picks the engine behind a database name: PostgreSQL when the name is a connection string, SQLite
 * otherwise. ShownDatabase() makes the same choice, so only connection strings go through
 * redaction.
 */
#include "tavlo/engine.h"

#include "host/db/postgres_text.h"

namespace tavlo {

std::unique_ptr<Engine> OpenEngine(std::string_view db, bool create, Status* status,
                                   EngineObserver* observer) {
  if (IsPostgresDatabase(db)) {
    return OpenPostgres(db, status, observer);
  }
  return OpenSqlite(db, create, status, kSqliteBusyTimeoutMs, observer);
}

// Names and marks grow in step, one "?" per column: T with A and B gives "INSERT INTO T (A, B)
// VALUES (?, ?)".
std::string InsertOneRow(std::string_view table, const std::vector<std::string>& columns) {
  std::string names, marks;
  for (const std::string& c : columns) {
    if (!names.empty()) {
      names += ", ";
      marks += ", ";
    }
    names += c;
    marks += "?";
  }
  std::string sql = "INSERT INTO ";
  sql.append(table);
  return sql + " (" + names + ") VALUES (" + marks + ")";
}

bool IsPostgresDatabase(std::string_view db) { return pg::IsConnectionString(db); }

std::string ShownDatabase(std::string_view db) {
  return IsPostgresDatabase(db) ? pg::RedactUrl(db) : std::string(db);
}

}  // namespace tavlo
