// Checks the SQL literal of arbitrary texts: FNSQLFMT always gives one string
// literal that SQLite reads back as exactly the text, up to its first zero
// byte.
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tavlo/routines.h"

namespace {

// Stops the run at a broken property, naming its line.
void Check(bool ok, int line = __builtin_LINE()) {
  if (ok) return;
  std::fprintf(stderr, "check failed at line %d\n", line);
  std::abort();
}

sqlite3* Database() {
  static sqlite3* db = [] {
    sqlite3* d = nullptr;
    Check(sqlite3_open(":memory:", &d) == SQLITE_OK);
    return d;
  }();
  return db;
}

// The value SQLite reads from `expr` as the only column of one row; false
// when the statement does not parse as exactly that.
bool ReadBack(const std::string& expr, std::string* value) {
  const std::string sql = "SELECT " + expr;
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(Database(), sql.data(), static_cast<int>(sql.size()), &stmt, &tail);
  bool ok = rc == SQLITE_OK && stmt != nullptr && tail == sql.data() + sql.size() &&
            sqlite3_column_count(stmt) == 1 && sqlite3_step(stmt) == SQLITE_ROW &&
            sqlite3_column_type(stmt, 0) == SQLITE_TEXT;
  if (ok) {
    const char* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    value->assign(p, sqlite3_column_bytes(stmt, 0));
    ok = sqlite3_step(stmt) == SQLITE_DONE;
  }
  sqlite3_finalize(stmt);
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::string_view text = in.substr(0, in.find('\0'));
  const std::string literal = tavlo::FNSQLFMT(in);
  Check(literal.size() >= 2 && literal.front() == '\'' && literal.back() == '\'');
  std::string back;
  Check(ReadBack(literal, &back));
  Check(back == text);
  // The literal ends where it should: an operand beside it changes nothing.
  Check(ReadBack(literal + "||'x'", &back));
  Check(back == std::string(text) + "x");
  return 0;
}
