// Surnames in Spanish order: the collation through which both engines sort
// the column APELLIDO wherever a statement orders by it.
//
// The order is ICU's for Spanish ("es"): letters first, their accents next,
// their case last, and "ñ" a letter of its own after "n" ("Cárdenas",
// "Cuéllar", "Gómez", "González", "Nuñez", "Ñáñez", "Zuluaga"); two texts
// that ICU holds equal (the same letters in another Unicode form) follow
// their bytes. PostgreSQL has that collation as "es-x-icu" (made by initdb
// from the server's ICU); on SQLite the engine registers one of the same
// name and order on its own connection (RegisterSpanishOrder). No table or
// index of SQLite's schema names it, so the file stays one that any program
// can read and write; PostgreSQL's index in report order does, as every
// client of the server knows it.
//
// A statement names it itself ("ORDER BY APELLIDO COLLATE "es-x-icu""): the
// host's read of a run's employees does (Employees(), routines.h), while the
// procedure's statement, as it traces it, stays as written.
//
// Thread safety: the collation registered is used under the connection's own
// exclusive use.
// Failure contract: RegisterSpanishOrder() says whether ICU could open its
// Spanish collator.
#ifndef TAVLO_HOST_DB_SPANISH_ORDER_H_
#define TAVLO_HOST_DB_SPANISH_ORDER_H_

#include <string_view>

#include "tavlo/status.h"

struct sqlite3;

namespace tavlo {

// The collation's name on both engines.
inline constexpr std::string_view kSpanishCollation = "es-x-icu";

// Registers the collation on `db`, for texts in UTF-8; the collator lives as
// long as the connection.
Status RegisterSpanishOrder(sqlite3* db);

}  // namespace tavlo

#endif  // TAVLO_HOST_DB_SPANISH_ORDER_H_
