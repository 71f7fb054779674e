#include "host/db/postgres_text.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

#include "tavlo/ascii.h"

namespace tavlo::pg {
namespace {

bool IsWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// The end of the quoted text that opens at `i` with `quote`; a doubled quote
// stays inside, and with `backslash` so does an escaped one.
size_t QuotedEnd(std::string_view s, size_t i, char quote, bool backslash) {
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
  return s.size();
}

// The end of the comment that opens at `i`, or `i` when none opens there.
size_t CommentEnd(std::string_view s, size_t i) {
  if (s.substr(i, 2) == "--") {
    size_t end = s.find('\n', i);
    return end == std::string_view::npos ? s.size() : end + 1;
  }
  if (s.substr(i, 2) != "/*") return i;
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
  return s.size();
}

// The end of the dollar-quoted text that opens at `i`, or `i` when none does.
size_t DollarEnd(std::string_view s, size_t i) {
  size_t j = i + 1;
  if (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) return i;
  while (j < s.size() && s[j] != '$' && IsWordChar(s[j])) ++j;
  if (j >= s.size() || s[j] != '$') return i;
  std::string_view tag = s.substr(i, j - i + 1);
  size_t end = s.find(tag, j + 1);
  return end == std::string_view::npos ? s.size() : end + tag.size();
}

// One token of a statement: a word (name, keyword or number), a quoted text
// (literal, quoted name, dollar-quoted text) or any other character.
struct Token {
  enum Kind { kWord, kQuoted, kOther } kind;
  size_t begin;
  size_t end;
};

// The tokens of `sql`; blanks and comments make none.
std::vector<Token> Tokens(std::string_view sql) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < sql.size()) {
    char c = sql[i];
    size_t end = i;
    Token::Kind kind = Token::kOther;
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    } else if ((c == '-' || c == '/') && (end = CommentEnd(sql, i)) != i) {
      i = end;
      continue;
    } else if (c == '\'') {
      kind = Token::kQuoted;
      end = QuotedEnd(sql, i, '\'', false);
    } else if (c == '"') {
      kind = Token::kQuoted;
      end = QuotedEnd(sql, i, '"', false);
    } else if (c == '$' && (end = DollarEnd(sql, i)) != i) {
      kind = Token::kQuoted;
    } else if (IsWordChar(c)) {
      kind = Token::kWord;
      end = i;
      while (end < sql.size() && IsWordChar(sql[end])) ++end;
      if (end == i + 1 && (c == 'E' || c == 'e') && end < sql.size() && sql[end] == '\'') {
        kind = Token::kQuoted;
        end = QuotedEnd(sql, end, '\'', true);
      }
    } else {
      end = i + 1;
    }
    out.push_back({kind, i, end});
    i = end;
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

std::string PercentDecoded(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

struct UrlParts {
  std::string_view head;      // scheme and "://"
  std::string_view user;      // user name, without the password
  std::string_view password;  // as written
  bool has_user = false;
  std::string_view rest;  // host, path and parameters
};

bool SplitUrl(std::string_view url, UrlParts* parts) {
  size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return false;
  parts->head = url.substr(0, scheme + 3);
  std::string_view after = url.substr(scheme + 3);
  size_t authority_end = after.find_first_of("/?");
  std::string_view authority = after.substr(0, authority_end);
  size_t at = authority.rfind('@');
  if (at == std::string_view::npos) {
    parts->rest = after;
    return true;
  }
  parts->has_user = true;
  std::string_view info = authority.substr(0, at);
  size_t colon = info.find(':');
  parts->user = info.substr(0, colon);
  if (colon != std::string_view::npos) parts->password = info.substr(colon + 1);
  parts->rest = after.substr(at + 1);
  return true;
}

bool IsPasswordParam(std::string_view p) {
  return p.substr(0, 9) == "password=" || p.substr(0, 9) == "PASSWORD=";
}

}  // namespace

std::string RenumberParams(std::string_view sql, int* count) {
  std::string out;
  out.reserve(sql.size() + 16);
  int n = 0;
  size_t i = 0;
  while (i < sql.size()) {
    char c = sql[i];
    size_t end = i;
    if (c == '\'') {
      bool escapes =
          i > 0 && (sql[i - 1] == 'E' || sql[i - 1] == 'e') && (i < 2 || !IsWordChar(sql[i - 2]));
      end = QuotedEnd(sql, i, '\'', escapes);
    } else if (c == '"') {
      end = QuotedEnd(sql, i, '"', false);
    } else if (c == '-' || c == '/') {
      end = CommentEnd(sql, i);
    } else if (c == '$' && (i == 0 || !IsWordChar(sql[i - 1]))) {
      end = DollarEnd(sql, i);
    } else if (c == '?') {
      out += '$';
      out += std::to_string(++n);
      ++i;
      continue;
    }
    if (end == i) end = i + 1;
    out.append(sql.substr(i, end - i));
    i = end;
  }
  *count = n;
  return out;
}

std::string NullsAsSmallest(std::string_view sql) {
  // A statement without the word has no order to mend.
  if (AsciiUpper(sql).find("ORDER") == std::string::npos) return std::string(sql);
  std::vector<Token> t = Tokens(sql);
  std::vector<std::pair<size_t, std::string_view>> inserts;  // at an offset of `sql`
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    if (!IsWord(sql, t[i], "ORDER") || !IsWord(sql, t[i + 1], "BY")) continue;
    // The keys, each up to a comma at the list's own level; the list ends at
    // a parenthesis that closes it, a semicolon, a clause word or the end.
    size_t key = i + 2;
    int depth = 0;
    bool placed = false;  // the key says NULLS or USING
    for (size_t j = key; j <= t.size(); ++j) {
      bool end_of_list =
          j == t.size() || (depth == 0 && (IsChar(sql, t[j], ')') || IsChar(sql, t[j], ';') ||
                                           EndsOrderList(sql, t[j])));
      bool end_of_key = end_of_list || (depth == 0 && IsChar(sql, t[j], ','));
      if (end_of_key) {
        if (j > key && !placed) {
          inserts.emplace_back(t[j - 1].end,
                               IsWord(sql, t[j - 1], "DESC") ? " NULLS LAST" : " NULLS FIRST");
        }
        if (end_of_list) break;
        key = j + 1;
        placed = false;
        continue;
      }
      if (IsChar(sql, t[j], '(') || IsChar(sql, t[j], '[')) {
        ++depth;
      } else if (IsChar(sql, t[j], ')') || IsChar(sql, t[j], ']')) {
        --depth;
      } else if (depth == 0 && (IsWord(sql, t[j], "NULLS") || IsWord(sql, t[j], "USING"))) {
        placed = true;
      }
    }
  }
  // A subquery's keys come after the key that holds it, but lie before its end.
  std::stable_sort(inserts.begin(), inserts.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string out;
  out.reserve(sql.size() + inserts.size() * 12);
  size_t from = 0;
  for (const auto& [at, text] : inserts) {
    out.append(sql.substr(from, at - from));
    out.append(text);
    from = at;
  }
  out.append(sql.substr(from));
  return out;
}

std::string ServerText(std::string_view sql, int* count) {
  return RenumberParams(NullsAsSmallest(sql), count);
}

std::string LeadingWord(std::string_view sql) {
  size_t i = 0;
  while (i < sql.size()) {
    if (std::isspace(static_cast<unsigned char>(sql[i])) || sql[i] == '(') {
      ++i;
      continue;
    }
    size_t end = CommentEnd(sql, i);
    if (end == i) break;
    i = end;
  }
  std::string word;
  while (i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i]))) {
    word += AsciiUpper(sql[i++]);
  }
  return word;
}

std::string RedactUrl(std::string_view url) {
  UrlParts parts;
  if (!SplitUrl(url, &parts)) return "(a connection string)";
  std::string out(parts.head);
  if (parts.has_user) {
    out += parts.user;
    out += '@';
  }
  std::string_view rest = parts.rest;
  size_t q = rest.find('?');
  out += rest.substr(0, q);
  if (q == std::string_view::npos) return out;
  std::string_view query = rest.substr(q + 1);
  char joint = '?';
  while (!query.empty()) {
    size_t amp = query.find('&');
    std::string_view p = query.substr(0, amp);
    if (!p.empty() && !IsPasswordParam(p)) {
      out += joint;
      out += p;
      joint = '&';
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return out;
}

std::vector<std::string> PasswordsOf(std::string_view url) {
  std::vector<std::string> out;
  auto add = [&out](std::string_view p) {
    if (p.empty()) return;
    out.emplace_back(p);
    std::string decoded = PercentDecoded(p);
    if (decoded != p) out.push_back(decoded);
  };
  UrlParts parts;
  if (SplitUrl(url, &parts)) add(parts.password);
  size_t at = 0;
  while ((at = url.find("password=", at)) != std::string_view::npos) {
    at += 9;
    size_t end = url.find_first_of("& ", at);
    add(url.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
  }
  return out;
}

std::string CleanMessage(std::string_view text, const std::vector<std::string>& secrets) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  for (const std::string& secret : secrets) {
    if (secret.empty()) continue;
    for (size_t at = 0; (at = out.find(secret, at)) != std::string::npos; at += 3) {
      out.replace(at, secret.size(), "***");
    }
  }
  return out;
}

}  // namespace tavlo::pg
