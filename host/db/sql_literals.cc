/*
 * Scans a statement once from left to right, copying it and putting '?' for string literals that
 * follow a comparison operator, their values gathered in order. SqlQuotedEnd gives the extent of
 * quoted pieces and comments. Leaving the loop early means giving up, and what was gathered by
 * then is thrown away.
 */
#include "host/db/sql_literals.h"

#include "host/db/sql_lexer.h"

namespace tavlo {
namespace {

bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool IsOperatorChar(char c) { return c == '=' || c == '<' || c == '>' || c == '!'; }

// The comparison operator that the text before `end` ends with (blanks
// skipped), or empty.
std::string_view OperatorBefore(std::string_view out) {
  size_t e = out.size();
  while (e > 0 && IsSpace(out[e - 1])) --e;
  // The whole run of operator characters must be one of the eight, so "<<" yields nothing rather
  // than its last "<".
  size_t b = e;
  while (b > 0 && IsOperatorChar(out[b - 1])) --b;
  std::string_view op = out.substr(b, e - b);
  if (op == "=" || op == "==" || op == "<>" || op == "!=" || op == "<" || op == ">" || op == "<=" ||
      op == ">=") {
    return op;
  }
  return {};
}

char NextSignificant(std::string_view sql, size_t i) {
  while (i < sql.size() && IsSpace(sql[i])) ++i;
  return i < sql.size() ? sql[i] : '\0';
}

}  // namespace

bool LiftStringLiterals(std::string_view sql, std::string* text, std::vector<Value>* params) {
  text->clear();
  params->clear();
  text->reserve(sql.size());
  size_t i = 0;
  while (i < sql.size()) {
    char c = sql[i];
    if (c == '?' || c == '$' || c == ':' || c == '@' || c == '\0') break;
    // Quoted names and comments are copied whole; a literal may be lifted.
    size_t end = SqlQuotedEnd(sql, i, SqlDialect::kSqlite);
    if (end == i) end = i + 1;
    if (c == '\'') {
      if (end == std::string_view::npos) break;
      if (i > 0 && (IsWordChar(sql[i - 1]) || sql[i - 1] == '&')) break;
      // A literal with another quote behind it, as in 'x' newline 'y', is copied, since the two
      // may be one value.
      if (NextSignificant(sql, end) != '\'' && !OperatorBefore(*text).empty()) {
        std::string value;
        value.reserve(end - i - 2);
        // Stops short of the closing quote and takes one of each doubled pair: 'O''B' gives O'B.
        for (size_t j = i + 1; j + 1 < end; ++j) {
          value += sql[j];
          if (sql[j] == '\'') ++j;
        }
        params->push_back(Value::TextValue(std::move(value)));
        *text += '?';
        i = end;
        continue;
      }
    }
    if (end == std::string_view::npos) break;
    text->append(sql.substr(i, end - i));
    i = end;
  }
  // After a break i is short of the end, so lifts already made are undone too: A = 'x' AND B = ?
  // returns false.
  if (i < sql.size() || params->empty()) {
    text->clear();
    params->clear();
    return false;
  }
  return true;
}

std::string ParameterMarks(size_t n) {
  std::string out;
  out.reserve(n * 3);
  for (size_t i = 0; i < n; ++i) out += i == 0 ? "?" : ", ?";
  return out;
}

}  // namespace tavlo
