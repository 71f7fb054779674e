#include "host/db/sql_lexer.h"

#include <cctype>

namespace tavlo {
namespace {

constexpr size_t kOpen = std::string_view::npos;

// A character of a word as PostgreSQL reads one (a dollar included).
bool IsPgWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// The end of the quoted text that opens at `i` with `quote`; a doubled quote
// stays inside, and with `backslash` so does an escaped one.
size_t QuoteEnd(std::string_view s, size_t i, char quote, bool backslash) {
  for (++i; i < s.size(); ++i) {
    if (backslash && s[i] == '\\') {
      ++i;
    } else if (s[i] == quote) {
      if (i + 1 < s.size() && s[i + 1] == quote) {
        ++i;
      } else {
        return i + 1;
      }
    }
  }
  return kOpen;
}

// The end of the /* comment that opens at `i`.
size_t BlockCommentEnd(std::string_view s, size_t i, bool nested) {
  if (!nested) {
    size_t end = s.find("*/", i + 2);
    return end == std::string_view::npos ? kOpen : end + 2;
  }
  int depth = 0;
  while (i < s.size()) {
    if (s.substr(i, 2) == "/*") {
      ++depth;
      i += 2;
    } else if (s.substr(i, 2) == "*/") {
      i += 2;
      if (--depth == 0) return i;
    } else {
      ++i;
    }
  }
  return kOpen;
}

// The end of the dollar-quoted text that opens at `i`, or `i` when none does.
size_t DollarEnd(std::string_view s, size_t i) {
  size_t j = i + 1;
  if (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) return i;
  while (j < s.size() && s[j] != '$' && IsPgWordChar(s[j])) ++j;
  if (j >= s.size() || s[j] != '$') return i;
  std::string_view tag = s.substr(i, j - i + 1);
  size_t end = s.find(tag, j + 1);
  return end == std::string_view::npos ? kOpen : end + tag.size();
}

}  // namespace

size_t SqlQuotedEnd(std::string_view sql, size_t i, SqlDialect dialect) {
  const bool pg = dialect == SqlDialect::kPostgres;
  const char c = sql[i];
  const char next = i + 1 < sql.size() ? sql[i + 1] : '\0';
  if (c == '-' && next == '-') {
    size_t end = sql.find('\n', i);
    return end == std::string_view::npos ? sql.size() : end + 1;
  }
  if (c == '/' && next == '*') return BlockCommentEnd(sql, i, pg);
  if (c == '"') return QuoteEnd(sql, i, '"', false);
  if (c == '\'') {
    const bool escapes = pg && i > 0 && (sql[i - 1] == 'E' || sql[i - 1] == 'e') &&
                         (i < 2 || !IsPgWordChar(sql[i - 2]));
    return QuoteEnd(sql, i, '\'', escapes);
  }
  if (pg) {
    if (c == '$' && (i == 0 || !IsPgWordChar(sql[i - 1]))) return DollarEnd(sql, i);
    return i;
  }
  if (c == '`') return QuoteEnd(sql, i, '`', false);
  if (c == '[') {
    size_t end = sql.find(']', i);
    return end == std::string_view::npos ? kOpen : end + 1;
  }
  return i;
}

}  // namespace tavlo
