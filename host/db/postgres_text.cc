#include "host/db/postgres_text.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <string>

#include "host/db/sql_lexer.h"
#include "tavlo/ascii.h"

namespace tavlo::pg {
namespace {

// The end of what opens at `i` as the lexer reads it: `i` when nothing
// does, the end of `s` when it does not close.
size_t LexedEnd(std::string_view s, size_t i) {
  size_t end = SqlQuotedEnd(s, i, SqlDialect::kPostgres);
  return end == std::string_view::npos ? s.size() : end;
}

// `s` percent-encoded for a URL: letters, digits and "/._~-" stay.
std::string Encoded(std::string_view s) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : s) {
    auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || std::string_view("/._~-").find(c) != std::string_view::npos) {
      out += c;
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

// The options that libpq reads from `conninfo`, or null when it cannot read
// it; *error gets libpq's reason then.
using Options = std::unique_ptr<PQconninfoOption, void (*)(PQconninfoOption*)>;
Options Parse(std::string_view conninfo, std::string* error) {
  char* err = nullptr;
  Options options(PQconninfoParse(std::string(conninfo).c_str(), &err), PQconninfoFree);
  if (options == nullptr && error != nullptr) {
    *error = err != nullptr ? err : "out of memory";
  }
  PQfreemem(err);
  return options;
}

bool IsSecret(const PQconninfoOption& o) { return std::string_view(o.dispchar) == "*"; }

// libpq's reason for not reading `url`, cut before the first piece of the
// URL it quotes: a quoted piece may be the password, and the URL may be
// quoted in any language's quotation marks («», "", <<>>, ...). Only the
// words before the first quotation mark or colon stay, and none of them
// when one of four letters or more is found in the URL; "" then.
std::string Unquoted(std::string_view reason, std::string_view url) {
  static constexpr std::string_view kStops[] = {"\"",     "'",      "<",      ":",
                                                "\u00ab", "\u00bb", "\u201c", "\u201d",
                                                "\u201e", "\u2018", "\u2019", "\u300c"};
  size_t end = reason.size();
  for (std::string_view stop : kStops) end = std::min(end, reason.find(stop));
  std::string line = CleanMessage(reason.substr(0, end));
  for (size_t at = 0; at < line.size();) {
    size_t blank = std::min(line.find(' ', at), line.size());
    if (blank - at >= 4 && url.find(line.substr(at, blank - at)) != std::string_view::npos)
      return "";
    at = blank + 1;
  }
  return line;
}

}  // namespace

std::string RenumberParams(std::string_view sql, int* count) {
  std::string out;
  out.reserve(sql.size() + 16);
  int n = 0;
  size_t i = 0;
  while (i < sql.size()) {
    char c = sql[i];
    size_t end = LexedEnd(sql, i);
    if (c == '?') {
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

std::string LeadingWord(std::string_view sql) {
  size_t i = 0;
  while (i < sql.size()) {
    if (std::isspace(static_cast<unsigned char>(sql[i])) || sql[i] == '(') {
      ++i;
      continue;
    }
    size_t end = sql[i] == '-' || sql[i] == '/' ? LexedEnd(sql, i) : i;
    if (end == i) break;
    i = end;
  }
  std::string word;
  while (i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i]))) {
    word += AsciiUpper(sql[i++]);
  }
  return word;
}

bool IsConnectionString(std::string_view db) {
  if (db.starts_with("postgresql://") || db.starts_with("postgres://")) return true;
  // "key=value ...": a word of letters, digits and underscores, blanks, '='.
  size_t i = db.find_first_not_of(" \t\n\r\f\v");
  if (i == std::string_view::npos) return false;
  size_t word = i;
  while (i < db.size() && (std::isalnum(static_cast<unsigned char>(db[i])) || db[i] == '_')) ++i;
  if (i == word) return false;
  while (i < db.size() && std::isspace(static_cast<unsigned char>(db[i]))) ++i;
  return i < db.size() && db[i] == '=';
}

std::string RedactUrl(std::string_view url) {
  std::string reason;
  Options options = Parse(url, &reason);
  if (options == nullptr) return "(a PostgreSQL URL that libpq cannot read)";
  bool secret = false;
  for (const PQconninfoOption* o = options.get(); o->keyword != nullptr; ++o) {
    secret = secret || (o->val != nullptr && IsSecret(*o));
  }
  if (!secret) return std::string(url);
  std::string user, host, port, dbname, query;
  for (const PQconninfoOption* o = options.get(); o->keyword != nullptr; ++o) {
    if (o->val == nullptr || IsSecret(*o)) continue;
    std::string_view key = o->keyword;
    if (key == "user") {
      user = o->val;
    } else if (key == "host") {
      host = o->val;
    } else if (key == "port") {
      port = o->val;
    } else if (key == "dbname") {
      dbname = o->val;
    } else {
      query += (query.empty() ? "" : "&") + std::string(key) + "=" + Encoded(o->val);
    }
  }
  // One host by name or address goes before the path; sockets, lists of
  // hosts and the port of either go to the query.
  bool plain_host = !host.empty() && host.find_first_of(",") == std::string::npos &&
                    host[0] != '/' && host[0] != '@';
  std::string authority = user.empty() ? "" : Encoded(user) + "@";
  std::string head_query;
  if (plain_host) {
    authority += host.find(':') != std::string::npos ? "[" + host + "]" : Encoded(host);
    if (!port.empty() && port.find(',') == std::string::npos) {
      authority += ":" + port;
    } else if (!port.empty()) {
      head_query = "port=" + Encoded(port);
    }
  } else {
    if (!host.empty()) head_query = "host=" + Encoded(host);
    if (!port.empty())
      head_query += std::string(head_query.empty() ? "" : "&") + "port=" + Encoded(port);
  }
  if (!head_query.empty()) query = head_query + (query.empty() ? "" : "&") + query;
  std::string scheme = url.starts_with("postgres://") ? "postgres://" : "postgresql://";
  return scheme + authority + "/" + Encoded(dbname) + (query.empty() ? "" : "?" + query);
}

std::string UnreadableReason(std::string_view url) {
  std::string reason;
  if (Parse(url, &reason) != nullptr) return "";
  std::string shown = Unquoted(reason, url);
  return shown.empty() ? "malformed" : shown;
}

std::string UnreadableShown(std::string_view url) {
  if (url.starts_with("postgresql://") || url.starts_with("postgres://")) {
    return "the connection URL " + std::string(url.substr(0, url.find("//") + 2)) + "\u2026";
  }
  return "the connection string";
}

std::vector<std::string> PasswordsOf(std::string_view url) {
  std::vector<std::string> out;
  Options options = Parse(url, nullptr);
  if (options == nullptr) return out;
  for (const PQconninfoOption* o = options.get(); o->keyword != nullptr; ++o) {
    if (o->val != nullptr && *o->val != '\0' && IsSecret(*o)) out.emplace_back(o->val);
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

double ReadReal(const char* text, size_t size) {
  double d = 0;
  // A number the server wrote is read whole by from_chars(), which rounds
  // as strtod() does; anything else (blanks or a sign before it, a
  // hexadecimal number, one out of range, a text that only starts with a
  // number) goes to strtod() itself.
  auto [end, ec] = std::from_chars(text, text + size, d);
  if (ec == std::errc() && end == text + size) return d;
  return std::strtod(text, nullptr);
}

}  // namespace tavlo::pg
