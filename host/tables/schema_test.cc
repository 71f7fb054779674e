/*
 * Checks the schema by running statements on each engine that TestEngines() names: query plans,
 * text widths, fallbacks and keys. SetUp() opens a database and lists the tables; the tests of
 * widths, fallbacks and keys then insert through InsertRow(), which builds its statement from the
 * table's description, so a new column needs no change there. Given() returns the same value for a
 * kind on each call, so two plain inserts repeat the key values they give. The width test empties
 * the table between inserts because of that, and the key test relies on it.
 */
#include "tavlo/schema.h"

#include <gtest/gtest.h>

#include <cctype>

#include "tavlo/records.h"
#include "tests/testing/testing.h"

namespace tavlo {
namespace {

using testing::QueryRows;
using testing::TestDatabase;

// A value for a column that every insert must give.
Value Given(const FieldDesc& f) {
  // 'k' is one character, so it fits a text column of any width from 1 up, and the date is a real
  // one, 29 February of a leap year, so a column that takes only real dates accepts it.
  switch (f.kind) {
    case FieldKind::kDate:
      return Value::TextValue("2024-02-29");
    case FieldKind::kText:
    case FieldKind::kFixed:
      return Value::TextValue("k");
    default:
      return Value::RealNumber(1);
  }
}

// Inserts a row into `t` that gives only the columns without a fallback, and
// `extra` (the column and its value) when set.
Status InsertRow(Engine& db, const TableDesc& t, const FieldDesc* extra = nullptr,
                 Value extra_value = Value()) {
  std::string columns, marks;
  std::vector<Value> values;
  auto add = [&](const char* column, Value v) {
    columns += (columns.empty() ? "" : ", ") + std::string(column);
    marks += marks.empty() ? "?" : ", ?";
    values.push_back(std::move(v));
  };
  for (size_t i = 0; i < t.field_count; ++i) {
    const FieldDesc& f = t.fields[i];
    // Matched by address, so `extra` must point into t.fields: a copy of the description would
    // match nothing and its value would be left out. The match comes first, so the value given
    // replaces a fallback too.
    if (&f == extra) {
      add(f.column, extra_value);
    } else if (f.fallback == nullptr && !f.assigned) {
      add(f.column, Given(f));
    }
  }
  std::string sql = std::string("INSERT INTO ") + t.name;
  // SQLite and PostgreSQL refuse an empty list of columns, hence DEFAULT VALUES. For HSL, whose
  // SALARIO has a fallback, the text is INSERT INTO HSL (EMPLEADO, F_AUMENTO) VALUES (?, ?).
  sql += columns.empty() ? " DEFAULT VALUES" : " (" + columns + ") VALUES (" + marks + ")";
  return db.Exec(sql, values);
}

class SchemaTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    db_ = base_.OpenWithSchema();
    ASSERT_NE(db_, nullptr);
    tables_ = AllTables(&count_);
  }

  // Declared before db_, so that the engine is destroyed before the database it was opened from.
  TestDatabase base_{GetParam()};
  std::unique_ptr<Engine> db_;
  const TableDesc* const* tables_ = nullptr;
  size_t count_ = 0;
};

INSTANTIATE_TEST_SUITE_P(Engines, SchemaTest, ::testing::ValuesIn(testing::TestEngines()),
                         [](const auto& info) { return info.param; });

// A block's amounts and salary histories come in the order the run asks
// for from an index on both engines (on PostgreSQL with NULL placed first,
// as SQLite places it). The run's employees: routines_test.cc.
TEST_P(SchemaTest, TheRunsReadsComeInOrderFromAnIndex) {
  struct Read {
    const char* sql;
    const char* index;
    bool sorted_on_sqlite;
  };
  const Read reads[] = {
      {"SELECT EMPLEADO, CONCEPTO, FECHA, VALOR, HORAS FROM ACU WHERE EMPLEADO IN ('A', 'B') "
       "AND FECHA IS NOT NULL ORDER BY EMPLEADO NULLS FIRST, CONCEPTO NULLS FIRST, FECHA NULLS "
       "FIRST, VALOR NULLS FIRST, HORAS NULLS FIRST",
       "ACU_EMPLEADO_CONCEPTO_FECHA_VALOR_HORAS", false},
      {"SELECT * FROM HSL WHERE EMPLEADO IN ('A', 'B') ORDER BY EMPLEADO NULLS FIRST, F_AUMENTO "
       "NULLS FIRST",
       "HSL_EMPLEADO_F_AUMENTO_SALARIO", false},
  };
  // A sort is the planner's last resort: a plan with one has no index to
  // give the order.
  if (GetParam() == "postgresql") testing::Exec(*db_, "SET enable_sort = off");
  for (const Read& read : reads) {
    std::string text;
    const char* explain = GetParam() == "sqlite" ? "EXPLAIN QUERY PLAN " : "EXPLAIN ";
    for (const std::string& row : QueryRows(*db_, explain + std::string(read.sql))) {
      text += row + "\n";
    }
    std::string index = read.index;
    if (GetParam() == "sqlite") {
      EXPECT_NE(text.find(" INDEX " + index), std::string::npos) << text;
      // SQLite shows a sort step as USE TEMP B-TREE FOR ORDER BY; both reads expect none.
      EXPECT_EQ(text.find("TEMP B-TREE") != std::string::npos, read.sorted_on_sqlite) << text;
    } else {
      // PostgreSQL folds unquoted names to lower case, so its plan shows the index that way.
      for (char& c : index) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      EXPECT_NE(text.find(" using " + index), std::string::npos) << text;
      EXPECT_EQ(text.find("Sort"), std::string::npos) << text;
    }
  }
}

TEST_P(SchemaTest, EveryTextColumnHoldsItsFieldsWidthInCharacters) {
  // Letters of one to four bytes: the width counts characters, not bytes.
  const char* const letters[] = {"x", "\xc3\xb1", "\xe2\x82\xac", "\xf0\x9d\x84\x9e"};
  for (size_t t = 0; t < count_; ++t) {
    const TableDesc& table = *tables_[t];
    for (size_t i = 0; i < table.field_count; ++i) {
      const FieldDesc& f = table.fields[i];
      size_t width = TextWidth(f);
      if (width == 0) continue;
      std::string what = std::string(table.name) + "." + f.column;
      for (const char* letter : letters) {
        std::string fits;
        for (size_t n = 0; n < width; ++n) fits += letter;
        Status st = InsertRow(*db_, table, &f, Value::TextValue(fits));
        EXPECT_TRUE(st.ok()) << what << ", " << width << " of " << letter << ": " << st.message();
        // The next insert gives the same key values. Were this row left, its key could refuse the
        // wider text, and the check below would pass with no limit on the width.
        testing::Exec(*db_, std::string("DELETE FROM ") + table.name);
        st = InsertRow(*db_, table, &f, Value::TextValue(fits + "x"));
        EXPECT_FALSE(st.ok()) << what << " takes " << width + 1 << " characters";
        testing::Exec(*db_, std::string("DELETE FROM ") + table.name);
      }
    }
  }
}

TEST_P(SchemaTest, ColumnsLeftOutTakeTheirFallbacks) {
  struct Case {
    const char* table;
    // Numbers are compared inside the query, as in FACTOR = 1, so the expected row does not depend
    // on how an engine writes them.
    const char* select;
    const char* row;
  } cases[] = {
      {"EMP", "SELECT EMPLEADO, ESTADO, APELLIDO, F_ANTIGUEDAD IS NULL FROM EMP", "k| ||1"},
      {"FAC", "SELECT CODIGO, FACTOR = 1 FROM FAC", "k|1"},
      {"HSL", "SELECT EMPLEADO, F_AUMENTO, SALARIO = 0 FROM HSL", "k|2024-02-29|1"},
      {"CVR", "SELECT CONCEPTO, VARIABLE, EMPLEADO, VALOR FROM CVR", "k|k||"},
      {"NVN", "SELECT CONCEPTO, SECUENCIA = 0, FECHA IS NULL, LENGTH(COD_3) FROM NVN", "|1|1|0"},
      {"RRU", "SELECT ID > 0, LINEA FROM RRU", "1|"},
  };
  for (const Case& c : cases) {
    const TableDesc* table = nullptr;
    for (size_t t = 0; t < count_; ++t) {
      if (std::string_view(tables_[t]->name) == c.table) table = tables_[t];
    }
    ASSERT_NE(table, nullptr) << c.table;
    Status st = InsertRow(*db_, *table);
    ASSERT_TRUE(st.ok()) << c.table << ": " << st.message();
    // PostgreSQL gives a boolean as t or f.
    std::vector<std::string> rows = QueryRows(*db_, c.select);
    for (std::string& row : rows) {
      // Changes each t of the row, so no expected text may hold that letter; a false stays f and
      // fails the comparison with 1.
      for (char& ch : row) ch = ch == 't' && GetParam() == "postgresql" ? '1' : ch;
    }
    EXPECT_EQ(rows, std::vector<std::string>{c.row}) << c.table;
  }
}

TEST_P(SchemaTest, TheKeyRefusesASecondRowAndATableWithoutOneTakesIt) {
  for (size_t t = 0; t < count_; ++t) {
    const TableDesc& table = *tables_[t];
    bool keyed = table.unique != nullptr;
    for (size_t i = 0; i < table.field_count; ++i) keyed |= table.fields[i].key;
    ASSERT_TRUE(InsertRow(*db_, table).ok()) << table.name;
    // The engine numbers a trace line anew: its key never repeats.
    bool numbered = table.fields[0].assigned;
    // Both inserts give the same values, so only a number assigned by the engine can tell the rows
    // of a keyed table apart.
    EXPECT_EQ(InsertRow(*db_, table).ok(), !keyed || numbered) << table.name;
  }
}

}  // namespace
}  // namespace tavlo
