#include "host/db/spanish_order.h"

#include <sqlite3.h>
#include <unicode/ucol.h>
#include <unicode/utypes.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "tavlo/ascii.h"

namespace tavlo {
namespace {

bool IsWordChar(char c) {
  auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '_' ||
         u >= 0x80;
}

struct Token {
  enum Kind { kWord, kQuoted, kOther } kind;
  size_t begin, end;
};

// The end of the quoted text that starts at `at` with `quote` (a doubled
// quote stays inside); the end of `sql` when it is not closed.
size_t QuotedEnd(std::string_view sql, size_t at, char quote) {
  for (size_t i = at + 1; i < sql.size(); ++i) {
    if (sql[i] != quote) continue;
    if (i + 1 < sql.size() && sql[i + 1] == quote) {
      ++i;
      continue;
    }
    return i + 1;
  }
  return sql.size();
}

// The statement's words, quoted texts and single characters; blanks and
// comments left out.
std::vector<Token> Tokens(std::string_view sql) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < sql.size()) {
    char c = sql[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      ++i;
      continue;
    }
    if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      size_t end = sql.find('\n', i);
      i = end == std::string_view::npos ? sql.size() : end + 1;
      continue;
    }
    if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      size_t end = sql.find("*/", i + 2);
      i = end == std::string_view::npos ? sql.size() : end + 2;
      continue;
    }
    Token t{Token::kOther, i, i + 1};
    if (c == '\'' || c == '"' || c == '`') {
      t = {Token::kQuoted, i, QuotedEnd(sql, i, c)};
    } else if (c == '[') {
      size_t end = sql.find(']', i);
      t = {Token::kQuoted, i, end == std::string_view::npos ? sql.size() : end + 1};
    } else if (c == '$' && (i == 0 || !IsWordChar(sql[i - 1]))) {
      // A dollar-quoted text ($$...$$, $tag$...$tag$) of PostgreSQL; else a
      // parameter's mark.
      size_t tag = i + 1;
      while (tag < sql.size() && sql[tag] != '$' && IsWordChar(sql[tag])) ++tag;
      if (tag < sql.size() && sql[tag] == '$') {
        size_t close = sql.find(sql.substr(i, tag + 1 - i), tag + 1);
        if (close != std::string_view::npos) t = {Token::kQuoted, i, close + tag + 1 - i};
      }
    } else if (IsWordChar(c)) {
      size_t end = i;
      while (end < sql.size() && IsWordChar(sql[end])) ++end;
      t = {Token::kWord, i, end};
      // A literal with a prefix (E'..', X'..') is one quoted text.
      if (end < sql.size() && sql[end] == '\'') t = {Token::kQuoted, i, QuotedEnd(sql, end, '\'')};
    }
    out.push_back(t);
    i = t.end;
  }
  return out;
}

bool IsWord(std::string_view sql, const Token& t, std::string_view upper) {
  if (t.kind != Token::kWord || t.end - t.begin != upper.size()) return false;
  for (size_t i = 0; i < upper.size(); ++i) {
    if (AsciiUpper(sql[t.begin + i]) != upper[i]) return false;
  }
  return true;
}

bool IsChar(std::string_view sql, const Token& t, char c) {
  return t.kind == Token::kOther && sql[t.begin] == c;
}

// Whether the word `t` ends a list of ORDER BY keys at the list's own level.
bool EndsOrderList(std::string_view sql, const Token& t) {
  for (std::string_view w : {"LIMIT", "OFFSET", "FETCH", "FOR", "UNION", "INTERSECT", "EXCEPT",
                             "ROWS", "RANGE", "GROUPS", "WINDOW", "RETURNING"}) {
    if (IsWord(sql, t, w)) return true;
  }
  return false;
}

// Whether the key of tokens [from, to) is the column APELLIDO alone, maybe
// followed by its direction and placement of NULL; *column gets the index
// of the column's token.
bool IsSurnameKey(std::string_view sql, const std::vector<Token>& t, size_t from, size_t to,
                  size_t* column) {
  size_t at = from;
  if (at + 2 < to && t[at].kind == Token::kWord && IsChar(sql, t[at + 1], '.')) at += 2;
  if (at >= to || !IsWord(sql, t[at], "APELLIDO")) return false;
  *column = at;
  for (size_t i = at + 1; i < to; ++i) {
    if (!IsWord(sql, t[i], "ASC") && !IsWord(sql, t[i], "DESC") && !IsWord(sql, t[i], "NULLS") &&
        !IsWord(sql, t[i], "FIRST") && !IsWord(sql, t[i], "LAST")) {
      return false;
    }
  }
  return true;
}

// Whether `sql` holds the word, in any case: most statements do not.
bool Mentions(std::string_view sql, std::string_view upper) {
  if (sql.size() < upper.size()) return false;
  for (size_t i = 0; i + upper.size() <= sql.size(); ++i) {
    size_t j = 0;
    while (j < upper.size() && AsciiUpper(sql[i + j]) == upper[j]) ++j;
    if (j == upper.size()) return true;
  }
  return false;
}

int CompareSpanish(void* collator, int size_a, const void* a, int size_b, const void* b) {
  UErrorCode status = U_ZERO_ERROR;
  UCollationResult r =
      ucol_strcollUTF8(static_cast<UCollator*>(collator), static_cast<const char*>(a), size_a,
                       static_cast<const char*>(b), size_b, &status);
  if (U_SUCCESS(status) && r != UCOL_EQUAL) return r == UCOL_LESS ? -1 : 1;
  // Texts ICU holds equal follow their bytes, as on PostgreSQL.
  int c = std::memcmp(a, b, static_cast<size_t>(std::min(size_a, size_b)));
  if (c != 0) return c;
  return size_a < size_b ? -1 : size_a > size_b ? 1 : 0;
}

void CloseCollator(void* collator) { ucol_close(static_cast<UCollator*>(collator)); }

}  // namespace

bool OrderSurnamesInSpanish(std::string_view sql, std::string* out) {
  if (!Mentions(sql, "APELLIDO") || !Mentions(sql, "ORDER")) return false;
  std::vector<Token> t = Tokens(sql);
  std::vector<size_t> inserts;  // offsets of `sql` after a surname key's column
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    if (!IsWord(sql, t[i], "ORDER") || !IsWord(sql, t[i + 1], "BY")) continue;
    size_t key = i + 2;
    int depth = 0;
    for (size_t j = key; j <= t.size(); ++j) {
      bool end_of_list =
          j == t.size() || (depth == 0 && (IsChar(sql, t[j], ')') || IsChar(sql, t[j], ';') ||
                                           EndsOrderList(sql, t[j])));
      if (end_of_list || (depth == 0 && IsChar(sql, t[j], ','))) {
        size_t column;
        if (IsSurnameKey(sql, t, key, j, &column)) inserts.push_back(t[column].end);
        if (end_of_list) break;
        key = j + 1;
      } else if (IsChar(sql, t[j], '(') || IsChar(sql, t[j], '[')) {
        ++depth;
      } else if (IsChar(sql, t[j], ')') || IsChar(sql, t[j], ']')) {
        --depth;
      }
    }
  }
  if (inserts.empty()) return false;
  std::sort(inserts.begin(), inserts.end());
  const std::string collate = " COLLATE \"" + std::string(kSpanishCollation) + "\"";
  out->clear();
  out->reserve(sql.size() + inserts.size() * collate.size());
  size_t from = 0;
  for (size_t at : inserts) {
    out->append(sql.substr(from, at - from));
    out->append(collate);
    from = at;
  }
  out->append(sql.substr(from));
  return true;
}

Status RegisterSpanishOrder(sqlite3* db) {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* collator = ucol_open("es", &status);
  // Without ICU's Spanish data the order would be another language's.
  if (U_FAILURE(status) || status == U_USING_DEFAULT_WARNING) {
    ucol_close(collator);
    return Status::Error(std::string("no Spanish collation in ICU: ") + u_errorName(status));
  }
  std::string name(kSpanishCollation);
  // SQLite closes the collator with the connection; when it refuses the
  // collation, the collator is closed here.
  int rc = sqlite3_create_collation_v2(db, name.c_str(), SQLITE_UTF8, collator, CompareSpanish,
                                       CloseCollator);
  if (rc != SQLITE_OK) {
    ucol_close(collator);
    return Status::Error(Status::Code::kOther, sqlite3_errmsg(db), rc);
  }
  return Status::Ok();
}

}  // namespace tavlo
