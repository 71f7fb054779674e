// The database schema of the payroll tables, one script per engine, made from
// the tables' descriptions (records.h).
//
// Each table's columns come in the order of its record's fields. A text
// column is NOT NULL and checked to hold at most its field's width in bytes
// (UTF-8); a date is a 'YYYY-MM-DD' text checked to be a real date on SQLite,
// a DATE on PostgreSQL, and NULL for the zero date unless it is part of a key;
// money, hours and factors are REAL or DOUBLE PRECISION. On PostgreSQL texts
// compare and sort by their bytes (collation "C"), as they do on SQLite. Every
// statement is CREATE ... IF NOT EXISTS, so the script can be run again.
//
// Thread safety: immutable texts, made on first use.
// Failure contract: an unknown engine kind gives the empty text.
#ifndef TAVLO_SCHEMA_H_
#define TAVLO_SCHEMA_H_

#include <string_view>

namespace tavlo {

// `kind` is Engine::Kind(): "sqlite" or "postgresql".
std::string_view SchemaScript(std::string_view kind);

}  // namespace tavlo

#endif  // TAVLO_SCHEMA_H_
