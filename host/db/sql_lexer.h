// The one lexer of statements' texts that both engines use: where a quoted
// literal, a quoted name or a comment that opens at a place ends, as SQLite
// or PostgreSQL reads it. The engines walk a statement with it to find the
// parameter marks and literals outside them.
//
//   both        '...' and "..." (a doubled quote stays inside), -- to the end
//               of the line (the line break included), /* ... */
//   SQLite      `...` (a doubled one stays inside), [...]; comments do not nest
//   PostgreSQL  E'...' (a backslash escapes the next character), $tag$...$tag$
//               (the tag, empty or a word that does not start with a digit);
//               comments nest
//
// Thread safety: pure functions.
// Failure contract: none; an opening that never closes is reported as such.
#ifndef TAVLO_HOST_DB_SQL_LEXER_H_
#define TAVLO_HOST_DB_SQL_LEXER_H_

#include <cstddef>
#include <string_view>

namespace tavlo {

enum class SqlDialect { kSqlite, kPostgres };

// The end (one past) of the quoted text or comment that opens at `i` in
// `sql`; `i` when none opens there; npos when it opens and does not close.
size_t SqlQuotedEnd(std::string_view sql, size_t i, SqlDialect dialect);

}  // namespace tavlo

#endif  // TAVLO_HOST_DB_SQL_LEXER_H_
