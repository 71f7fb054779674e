// Text work of the PostgreSQL engine: statements' parameter marks numbered
// for the server, connection URLs and messages cleared of passwords (read
// with libpq's own parser, so every spelling libpq takes is found).
//
// Thread safety: pure functions.
// Failure contract: none of these fails; a statement the server will reject
// is sent as it stands and rejected there.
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

// The statement's first word in upper case ("SELECT", "INSERT", ...), after
// blanks, comments and opening parentheses.
std::string LeadingWord(std::string_view sql);

// The real a value's text reads as, the way strtod() reads it (a number at
// its start, blanks before it skipped, 0 when there is none): a text the
// server writes for a number is read without strtod's slower path.
double ReadReal(const char* text, size_t size);

// Whether `db` is meant for PostgreSQL: a postgresql:// or postgres:// URL,
// or a "key=value ..." connection string (its first word followed by '='),
// whether or not libpq can read it. A text that libpq cannot read is refused
// then, never taken for an SQLite file's name; a file whose name starts so
// is named with its folder ("./a=b.db").
bool IsConnectionString(std::string_view db);

// `url` (a URL or a "key=value ..." string) as written when libpq reads no
// secret option (password, sslpassword) in it; otherwise as libpq reads it,
// rebuilt as a URL without the secrets, in whatever way they were spelled:
// user info, a query parameter, a percent-encoded key or value. User, host,
// port and database come first, then the other options in libpq's order. A
// text libpq cannot read shows as a note that says so, and nothing of it.
std::string RedactUrl(std::string_view url);

// Why libpq cannot read `url`, in libpq's words up to the first piece of
// the URL they quote (in any language), and nothing of the URL itself
// ("malformed" when no word is left); empty when libpq can read it.
std::string UnreadableReason(std::string_view url);

// How a message names a `url` that libpq cannot read: "the connection URL
// postgresql://…" (its scheme alone), or "the connection string".
std::string UnreadableShown(std::string_view url);

// `text` on one line: its runs of blanks and line breaks become one blank,
// ends trimmed; every secret of `secrets` in it becomes "***".
std::string CleanMessage(std::string_view text, const std::vector<std::string>& secrets = {});

// The secret values (password, sslpassword) that libpq reads from `url`.
std::vector<std::string> PasswordsOf(std::string_view url);

}  // namespace tavlo::pg

#endif  // TAVLO_HOST_DB_POSTGRES_TEXT_H_
