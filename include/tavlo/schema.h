// The database schema of the payroll tables, one script per engine, built
// from schema/sqlite.sql and schema/postgresql.sql.
//
// Thread safety: immutable texts.
// Failure contract: an unknown engine kind gives the empty text.
#ifndef TAVLO_SCHEMA_H_
#define TAVLO_SCHEMA_H_

#include <string_view>

namespace tavlo {

// `kind` is Engine::Kind(): "sqlite" or "postgresql".
std::string_view SchemaScript(std::string_view kind);

}  // namespace tavlo

#endif  // TAVLO_SCHEMA_H_
