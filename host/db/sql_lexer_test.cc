/*
 * Runs a table of texts through SqlQuotedEnd once for each dialect and compares where each says a
 * quote or comment ends. Each row names the offset to ask about, so the opening may lie inside the
 * text.
 */
#include "host/db/sql_lexer.h"

#include <gtest/gtest.h>

namespace tavlo {
namespace {

constexpr size_t kOpen = std::string_view::npos;

TEST(SqlQuotedEndTest, EachDialectReadsItsQuotesAndComments) {
  // For E'a\'b' asked at 1, SQLite stops after the quote behind the backslash, at 5; PostgreSQL
  // skips that escaped quote and ends at 7.
  struct Case {
    std::string_view sql;
    size_t at;
    size_t sqlite, postgres;  // the end each reads; `at`: nothing opens
  } cases[] = {
      {"x = 'it''s' AND", 4, 11, 11},
      {"'open", 0, kOpen, kOpen},
      {"\"a\"\"b\" ,", 0, 6, 6},
      {"-- note\nSELECT", 0, 8, 8},
      {"-- to the end", 0, 13, 13},
      {"/* a /* b */ c */ d", 0, 12, 17},
      {"/* open", 0, kOpen, kOpen},
      {"`name` x", 0, 6, 0},
      {"[name] x", 0, 6, 0},
      {"[open", 0, kOpen, 0},
      {"E'a\\'b' x", 1, 5, 7},
      {"xE'a\\'b' x", 2, 6, 6},
      {"$t$ '?' $t$ x", 0, 0, 11},
      {"$$a$$", 0, 0, 5},
      {"$1 x", 0, 0, 0},
      {"a$b$ x", 1, 1, 1},
      {"- 1", 0, 0, 0},
      {"? x", 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SqlQuotedEnd(c.sql, c.at, SqlDialect::kSqlite), c.sqlite) << c.sql;
    EXPECT_EQ(SqlQuotedEnd(c.sql, c.at, SqlDialect::kPostgres), c.postgres) << c.sql;
  }
}

}  // namespace
}  // namespace tavlo
