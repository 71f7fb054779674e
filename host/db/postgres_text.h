// Text work of the PostgreSQL engine: statements rewritten for the server,
// connection URLs and messages cleared of passwords.
//
// Rows come in the same order as on SQLite: SQLite sorts NULL as the smallest
// value, PostgreSQL as the largest, so every ORDER BY key that leaves the
// placement of NULL open is given it (NullsAsSmallest).
//
// Thread safety: pure functions.
// Failure contract: none of these fails; a statement the server will reject
// is rewritten as it stands and rejected there.
#ifndef TAVLO_HOST_DB_POSTGRES_TEXT_H_
#define TAVLO_HOST_DB_POSTGRES_TEXT_H_

#include <string>
#include <string_view>
#include <vector>

namespace tavlo::pg {

// `sql` with each '?' parameter mark renumbered $1, $2, ...; marks inside
// quoted literals, quoted names, dollar-quoted texts and comments stay.
// *count gets the number of marks.
std::string RenumberParams(std::string_view sql, int* count);

// `sql` with every ORDER BY key that does not place NULL itself followed by
// " NULLS FIRST", or by " NULLS LAST" when it sorts DESC: the order of a
// SELECT, a subquery, an aggregate's and a window's. Keys that say NULLS or
// sort USING an operator, and text in quoted literals, quoted names,
// dollar-quoted texts and comments stay as written.
std::string NullsAsSmallest(std::string_view sql);

// The text that the server is sent for `sql`: NullsAsSmallest, then
// RenumberParams (`*count` gets the number of marks).
std::string ServerText(std::string_view sql, int* count);

// The statement's first word in upper case ("SELECT", "INSERT", ...), after
// blanks, comments and opening parentheses.
std::string LeadingWord(std::string_view sql);

// `url` without its password (user info and "password=" parameter).
std::string RedactUrl(std::string_view url);

// `text` on one line: its runs of blanks and line breaks become one blank,
// ends trimmed; every secret of `secrets` in it becomes "***".
std::string CleanMessage(std::string_view text, const std::vector<std::string>& secrets = {});

// The password texts that `url` holds, as written and percent-decoded.
std::vector<std::string> PasswordsOf(std::string_view url);

}  // namespace tavlo::pg

#endif  // TAVLO_HOST_DB_POSTGRES_TEXT_H_
