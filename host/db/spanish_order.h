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
// Statements name it: OrderSurnamesInSpanish() writes "COLLATE "es-x-icu""
// after every ORDER BY key that is the column APELLIDO alone (bare or as
// T.APELLIDO, with or without ASC, DESC or NULLS ...), which each engine
// does to the text of each statement it prepares (not to a script), so what
// the caller traces or shows is the text as written.
//
// Thread safety: OrderSurnamesInSpanish() is a pure function; the
// collation registered is used under the connection's own exclusive use.
// Failure contract: RegisterSpanishOrder() says whether ICU could open its
// Spanish collator; the rewrite never fails.
#ifndef TAVLO_HOST_DB_SPANISH_ORDER_H_
#define TAVLO_HOST_DB_SPANISH_ORDER_H_

#include <string>
#include <string_view>

#include "tavlo/status.h"

struct sqlite3;

namespace tavlo {

// The collation's name on both engines.
inline constexpr std::string_view kSpanishCollation = "es-x-icu";

// Writes into *out `sql` with " COLLATE "es-x-icu"" after every ORDER BY key
// that is the column APELLIDO alone, at any depth (a subquery's, a window's);
// quoted literals, quoted names and comments stay as written. Returns false,
// *out untouched, when no key is such.
bool OrderSurnamesInSpanish(std::string_view sql, std::string* out);

// Registers the collation on `db`, for texts in UTF-8; the collator lives as
// long as the connection.
Status RegisterSpanishOrder(sqlite3* db);

}  // namespace tavlo

#endif  // TAVLO_HOST_DB_SPANISH_ORDER_H_
