#include "tavlo/table.h"

#include <gtest/gtest.h>

#include "tavlo/calendar.h"
#include "tests/testing/faulty_engine.h"
#include "tests/testing/record_tables.h"
#include "tests/testing/testing.h"

namespace tavlo {
namespace {

using testing::NewDatabase;
using testing::QueryRows;
using testing::QueryText;

class TableTest : public ::testing::Test, public testing::RecordTables {
 protected:
  void SetUp() override {
    db_ = NewDatabase(":memory:");
    AttachTables(db_.get());
  }

  std::unique_ptr<Engine> db_;
};

TEST_F(TableTest, RowFillsTheBufferByNameCutToEachField) {
  std::string apellido = "a";
  for (int i = 0; i < 31; ++i) apellido += "\xc3\xb1";  // 32 characters, 63 bytes
  EMP.NOMBRE.Set("kept");
  EMP.F_ULT_SALAR = TableDateOf(DayNumber(2020, 5, 5));
  ASSERT_TRUE(emp_.Send("SELECT 'ABCDEFGHIJKLMNOPQRSTUVWXYZ' AS EMPLEADO, '" + apellido +
                        "' AS apellido, ' ' AS Estado, '2024-02-29' AS F_ANTIGUEDAD, "
                        "NULL AS F_ULT_SALAR, 'x' AS NOT_A_FIELD, NULL AS CCOSTO")
                  .ok());
  EMP.CCOSTO.Set("old");
  ASSERT_TRUE(emp_.Next());
  EXPECT_EQ(EMP.EMPLEADO.View(), "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(EMP.APELLIDO.View(), apellido.substr(0, 1 + 29 * 2));  // 30 characters
  EXPECT_EQ(EMP.ESTADO.View(), " ");
  EXPECT_EQ(DayNumberOf(EMP.F_ANTIGUEDAD), DayNumber(2024, 2, 29));
  EXPECT_TRUE(EMP.F_ULT_SALAR.IsZero());
  EXPECT_EQ(EMP.CCOSTO.View(), "");
  EXPECT_EQ(EMP.NOMBRE.View(), "kept");
  Found end = emp_.Next();
  EXPECT_FALSE(end);
  EXPECT_TRUE(end.status.ok());

  // A fixed field comes back blank-padded; a text that is no date is zero.
  ASSERT_TRUE(rru_.Send("SELECT 7 AS ID, 'linea' AS LINEA").ok());
  ASSERT_TRUE(rru_.Next());
  EXPECT_EQ(RRU.ID, 7);
  EXPECT_EQ(RRU.LINEA.View(), "linea" + std::string(1495, ' '));
  EMP.F_ANTIGUEDAD = TableDateOf(1000);
  ASSERT_TRUE(emp_.Send("SELECT 'no date' AS F_ANTIGUEDAD").ok());
  ASSERT_TRUE(emp_.Next());
  EXPECT_TRUE(EMP.F_ANTIGUEDAD.IsZero());
}

TEST_F(TableTest, AppendStoresTrimmedTextsOneBlankStateAndNullZeroDate) {
  emp_.Clear();
  EMP.EMPLEADO.Set("E1   ");
  EMP.APELLIDO.Set("P\xc3\xa9rez  ");
  EMP.ESTADO.Set(" ");
  EMP.F_ANTIGUEDAD = TableDateOf(DayNumber(2019, 3, 1));
  Status appended = emp_.Append();
  ASSERT_TRUE(appended.ok()) << appended.message();
  EXPECT_EQ(QueryRows(*db_,
                      "SELECT EMPLEADO, APELLIDO, '[' || ESTADO || ']', NOMBRE, F_ANTIGUEDAD, "
                      "F_ULT_SALAR FROM EMP"),
            std::vector<std::string>{"E1|P\xc3\xa9rez|[ ]||2019-03-01|NULL"});
  EXPECT_EQ(QueryText(*db_, "SELECT COUNT(*) FROM EMP WHERE ESTADO = ' '"), "1");

  RRU.LINEA.Set("una linea");
  ASSERT_TRUE(rru_.Append().ok());
  RRU.LINEA.Clear();
  ASSERT_TRUE(rru_.Append().ok());
  EXPECT_EQ(QueryRows(*db_, "SELECT ID, '[' || LINEA || ']' FROM RRU ORDER BY ID"),
            (std::vector<std::string>{"1|[una linea]", "2|[]"}));
  EXPECT_EQ(rru_.Records().rows, 2);
}

TEST_F(TableTest, NoveltyRoundTripsThroughItsKey) {
  nvn_.Clear();
  NVN.TIPO_NOM.Set("QUI");
  NVN.CLASE_NOM.Set("NOR");
  NVN.SECUENCIA = 3;
  NVN.ENVIO.Set("1");
  NVN.ANO.Set("2024");
  NVN.MES.Set("06");
  NVN.PRD.Set("2");
  NVN.EMPLEADO.Set("E1");
  NVN.CONCEPTO.Set("PRIM");
  NVN.HORAS = 1.25;
  NVN.VALOR = 123456.5;
  NVN.FECHA = TableDateOf(DayNumber(2024, 6, 30));
  NVN.COD_1.Set("CC1");
  NVN.COD_2.Set("C2");
  NVN.COD_PRD.Set("12");
  NVN.F_GRABACION = TableDateOf(DayNumber(2024, 7, 1));
  NVN.COD_3.Set("C3");
  NvnRecord written = NVN;
  Status appended = nvn_.Append();
  ASSERT_TRUE(appended.ok()) << appended.message();
  Status again = nvn_.Append();
  EXPECT_NE(again.message().find("UNIQUE constraint failed"), std::string::npos);
  EXPECT_TRUE(again.IsConstraint());

  nvn_.Clear();
  std::memcpy(&NVN, &written, sizeof NVN);
  NVN.EMPLEADO.Clear();
  NVN.VALOR = 0;
  NVN.FECHA = TableDate();
  Found fetched = nvn_.Fetch();
  ASSERT_TRUE(fetched) << fetched.status.message();
  EXPECT_TRUE(fetched.status.ok());
  EXPECT_EQ(std::memcmp(&NVN, &written, sizeof NVN), 0);
}

TEST_F(TableTest, FetchByKey) {
  testing::Exec(*db_,
                "INSERT INTO CTB VALUES ('FIJ', 'Fijo', 'S'), ('IND', 'Indefinido', '');"
                "INSERT INTO HSL VALUES ('E1', '2024-01-01', 100), ('E1', '2024-03-01', 200);");
  ctb_.Clear();
  CTB.CTBLLAVE.Set("FIJ");
  ASSERT_TRUE(ctb_.Fetch());
  EXPECT_EQ(CTB.FIJO.View(), "S");
  EXPECT_EQ(CTB.NOMBRE.View(), "Fijo");

  CTB.CTBLLAVE.Set("NONE");
  Found none = ctb_.Fetch();
  EXPECT_FALSE(none);
  EXPECT_TRUE(none.status.ok());
  EXPECT_EQ(CTB.FIJO.View(), "S");

  HSL.EMPLEADO.Set("E1");
  HSL.F_AUMENTO = TableDateOf(DayNumber(2024, 3, 1));
  ASSERT_TRUE(hsl_.Fetch());
  EXPECT_EQ(HSL.SALARIO, 200);
  HSL.F_AUMENTO = TableDateOf(DayNumber(2024, 2, 1));
  EXPECT_FALSE(hsl_.Fetch());
}

TEST_F(TableTest, CachedFetchesAnswerAKeyAsItsFirstFetchDid) {
  testing::Exec(*db_, "INSERT INTO CTB VALUES ('FIJ', 'Fijo', 'S'), ('IND', 'Indefinido', '');");
  FaultyEngine counting(db_.get(), 0, false);
  ctb_.Attach(&counting);
  ctb_.CacheFetches(true);
  for (const char* key : {"FIJ", "NONE", "IND", "FIJ", "NONE", "IND"}) {
    ctb_.Clear();
    CTB.CTBLLAVE.Set(key);
    EXPECT_EQ(static_cast<bool>(ctb_.Fetch()), std::string_view(key) != "NONE") << key;
    EXPECT_EQ(CTB.FIJO.View(), std::string_view(key) == "FIJ" ? "S" : "") << key;
    EXPECT_EQ(CTB.CTBLLAVE.View().substr(0, 3), std::string_view(key).substr(0, 3)) << key;
  }
  EXPECT_EQ(counting.operations(), 6);  // three statements and their first rows

  // Turned off and on again, the cache holds nothing from before.
  testing::Exec(*db_, "UPDATE CTB SET FIJO = 'N' WHERE CTBLLAVE = 'FIJ'");
  ctb_.CacheFetches(false);
  ctb_.CacheFetches(true);
  CTB.CTBLLAVE.Set("FIJ");
  ASSERT_TRUE(ctb_.Fetch());
  EXPECT_EQ(CTB.FIJO.View(), "N");
}

TEST_F(TableTest, TwoWalksAndOtherStatementsAtOnce) {
  testing::Exec(*db_,
                "INSERT INTO EMP (EMPLEADO, APELLIDO, TP_CONTR) VALUES ('E1', 'B', 'FIJ'), "
                "('E2', 'A', 'IND'), ('E3', 'C', 'FIJ');"
                "INSERT INTO CTB VALUES ('FIJ', 'Fijo', 'S'), ('IND', 'Indefinido', '');");
  EmpRecord second;
  Table emp2(DescOf<EmpRecord>(), &second);
  emp2.Attach(db_.get());
  const char* sql = "SELECT * FROM EMP ORDER BY APELLIDO";
  ASSERT_TRUE(emp_.Send(sql).ok());
  std::string seen;
  while (emp_.Next()) {
    seen += EMP.EMPLEADO.Str();
    CTB.CTBLLAVE.Set(EMP.TP_CONTR.View());
    ASSERT_TRUE(ctb_.Fetch());
    seen += CTB.FIJO.Str() + ":";
    ASSERT_TRUE(emp2.Send(sql).ok());
    while (emp2.Next()) seen += second.EMPLEADO.Str();
    RRU.LINEA.Set(EMP.EMPLEADO.View());
    ASSERT_TRUE(rru_.Append().ok());
    seen += ";";
  }
  EXPECT_EQ(seen, "E2:E2E1E3;E1S:E2E1E3;E3S:E2E1E3;");
  EXPECT_EQ(rru_.Records().rows, 3);
}

TEST_F(TableTest, EachCallReturnsTheEngineError) {
  Status sent = emp_.Send("SELECT * FROM NOPE");
  EXPECT_EQ(sent.message(), "no such table: NOPE");
  EXPECT_EQ(sent.code(), Status::Code::kOther);
  Found row = emp_.Next();
  EXPECT_FALSE(row);
  EXPECT_TRUE(row.status.ok());

  FaultyEngine faulty(db_.get(), 2, false);
  emp_.Attach(&faulty);
  testing::Exec(*db_, "INSERT INTO EMP (EMPLEADO) VALUES ('E1')");
  ASSERT_TRUE(emp_.Send("SELECT * FROM EMP").ok());
  row = emp_.Next();
  EXPECT_FALSE(row);
  EXPECT_EQ(row.status.message(), "injected fault");
  Counted count = emp_.Records();
  EXPECT_EQ(count.rows, 1);
  EXPECT_TRUE(count.status.ok());

  Table detached(DescOf<EmpRecord>(), &EMP);
  row = detached.Fetch();
  EXPECT_FALSE(row);
  EXPECT_TRUE(row.status.IsInvalidUse());
  count = detached.Records();
  EXPECT_EQ(count.rows, -1);
  EXPECT_TRUE(count.status.IsInvalidUse());
}

TEST_F(TableTest, KeptAppendsGoInOrderWhenFullOrAtSendKept) {
  auto lines = [&] { return QueryRows(*db_, "SELECT LINEA FROM RRU ORDER BY ID"); };
  rru_.KeepAppends(3);
  for (const char* line : {"a", "b", "c", "d"}) {
    RRU.LINEA.Set(line);
    ASSERT_TRUE(rru_.AppendKept().ok());
  }
  EXPECT_EQ(lines(), (std::vector<std::string>{"a", "b", "c"}));
  RRU.LINEA.Set("e");
  ASSERT_TRUE(rru_.Append().ok());  // the kept row goes first
  RRU.LINEA.Set("f");
  ASSERT_TRUE(rru_.AppendKept().ok());
  EXPECT_EQ(rru_.Records().rows, 6);
  RRU.LINEA.Set("g");
  ASSERT_TRUE(rru_.AppendKept().ok());
  rru_.Close();  // a stopped run drops what it kept
  EXPECT_EQ(lines(), (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));

  // A fault of the statement of the kept rows sends them again one by one.
  FaultyEngine faulty(db_.get(), 1, false);
  rru_.Attach(&faulty);
  rru_.KeepAppends(2);
  RRU.LINEA.Set("h");
  ASSERT_TRUE(rru_.AppendKept().ok());
  RRU.LINEA.Set("i");
  EXPECT_TRUE(rru_.AppendKept().ok());
  EXPECT_TRUE(faulty.fired());
  RRU.LINEA.Set("j");
  ASSERT_TRUE(rru_.AppendKept().ok());
  EXPECT_TRUE(rru_.SendKept().ok());
  rru_.KeepAppends(1);
  RRU.LINEA.Set("k");
  ASSERT_TRUE(rru_.AppendKept().ok());
  EXPECT_EQ(lines(), (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "h", "i", "j", "k"}));
}

// Kept rows whose statement failed for what every row would meet again (a
// busy or locked database, a failed read or write, a lost connection) are not
// sent again row by row; any other failure may be one row's, so the rows go
// one at a time.
TEST_F(TableTest, KeptRowsFailureSharedByEveryRowIsNotSentAgainRowByRow) {
  using Code = Status::Code;
  struct Case {
    Code kind;
    bool every_row;
  } cases[] = {
      {Code::kBusy, true},           {Code::kLocked, true},      {Code::kIOError, true},
      {Code::kConnectionLost, true}, {Code::kConstraint, false}, {Code::kData, false},
      {Code::kNoSpace, false},       {Code::kOther, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    testing::Exec(*db_, "DELETE FROM RRU");
    FaultyEngine faulty(db_.get(), 1, false, c.kind);
    rru_.Attach(&faulty);
    rru_.KeepAppends(2);
    RRU.LINEA.Set("a");
    ASSERT_TRUE(rru_.AppendKept().ok());
    RRU.LINEA.Set("b");
    Status kept = rru_.AppendKept();
    EXPECT_EQ(kept.ok(), !c.every_row);
    ASSERT_TRUE(faulty.fired());
    if (c.every_row) {
      EXPECT_EQ(kept.code(), c.kind);
      EXPECT_EQ(kept.message(), "injected fault");
      EXPECT_EQ(faulty.operations(), 1);
      EXPECT_EQ(RRU.LINEA.View().substr(0, 1), "b");  // the caller's row stays
    } else {
      EXPECT_EQ(faulty.operations(), 3);
    }
    std::vector<std::string> in_table;
    if (!c.every_row) in_table = {"a", "b"};
    EXPECT_EQ(QueryRows(*db_, "SELECT LINEA FROM RRU ORDER BY ID"), in_table);
    rru_.Attach(db_.get());
  }
}

// A row that the table refuses, sent with others, comes back into the buffer
// with its own error; the rows before it are in, the rows after it are not.
TEST_F(TableTest, RefusedKeptRowComesBackIntoTheBuffer) {
  auto novelty = [&](const char* employee, Long sequence) {
    nvn_.Clear();
    NVN.TIPO_NOM.Set("QUIN");
    NVN.CLASE_NOM.Set("01");
    NVN.CONCEPTO.Set("PRIM");
    NVN.SECUENCIA = sequence;
    NVN.EMPLEADO.Set(employee);
    NVN.VALOR = sequence * 1.5;
  };
  novelty("OLD", 3);
  ASSERT_TRUE(nvn_.Append().ok());
  nvn_.KeepAppends(10);
  for (const char* e : {"A", "B", "C", "D"}) {
    novelty(e, static_cast<Long>(e[0] - 'A' + 1));  // C is numbered 3 again
    ASSERT_TRUE(nvn_.AppendKept().ok());
  }
  novelty("E", 5);
  Status refused = nvn_.SendKept();
  EXPECT_FALSE(refused.ok());
  const Long sequence = NVN.SECUENCIA;  // the record's fields are packed
  const Real value = NVN.VALOR;
  EXPECT_EQ(NVN.EMPLEADO.View(), "C");
  EXPECT_EQ(sequence, 3);
  EXPECT_EQ(value, 4.5);
  EXPECT_NE(refused.message().find("UNIQUE"), std::string::npos) << refused.message();
  EXPECT_TRUE(refused.IsConstraint());
  EXPECT_EQ(QueryRows(*db_, "SELECT EMPLEADO FROM NVN ORDER BY SECUENCIA, EMPLEADO"),
            (std::vector<std::string>{"A", "B", "OLD"}));
  EXPECT_TRUE(nvn_.SendKept().ok());  // nothing is kept after a failure

  // A call that sends the kept rows before its own leaves its row alone.
  novelty("F", 6);
  ASSERT_TRUE(nvn_.AppendKept().ok());
  novelty("G", 3);  // refused
  ASSERT_TRUE(nvn_.AppendKept().ok());
  novelty("H", 8);
  EXPECT_TRUE(nvn_.Append().ok());
  EXPECT_EQ(NVN.EMPLEADO.View(), "H");
  EXPECT_EQ(QueryRows(*db_, "SELECT EMPLEADO FROM NVN ORDER BY SECUENCIA, EMPLEADO"),
            (std::vector<std::string>{"A", "B", "OLD", "F", "H"}));
}

// Reading ahead hands out the same rows, values and errors as reading one
// row at a time, and tells which rows come next.
TEST_F(TableTest, ReadAheadHandsOutTheSameRowsAndTellsWhatComes) {
  testing::Exec(*db_,
                "INSERT INTO HSL VALUES ('E1', '2024-01-01', 0.1), ('E2', '2024-02-01', "
                "1e300), ('E3', '2024-03-01', 2.0000000000000004), ('E4', '2024-04-01', 3), "
                "('E5', '2024-05-01', -0.0)");
  const std::string all = "SELECT * FROM HSL ORDER BY EMPLEADO";
  struct Row {
    std::string employee;
    Long day;
    Real salary;
    bool operator==(const Row&) const = default;
  };
  auto walk = [&](size_t ahead, std::vector<std::vector<std::string>>* coming) {
    std::vector<Row> rows;
    hsl_.ReadAhead(ahead);
    EXPECT_TRUE(hsl_.Send(all).ok());
    uint64_t first = hsl_.read_ahead_block();
    std::vector<uint64_t> blocks;
    Found row;
    while ((row = hsl_.Next())) {
      rows.push_back({std::string(HSL.EMPLEADO.View()), DayNumberOf(HSL.F_AUMENTO), HSL.SALARIO});
      if (coming != nullptr) coming->push_back(hsl_.TextsAhead("empleado"));
      blocks.push_back(hsl_.read_ahead_block() - first);
    }
    EXPECT_TRUE(row.status.ok());
    // One block for each `ahead` rows.
    for (size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(blocks[i], i / ahead + 1) << i;
    return rows;
  };
  std::vector<std::vector<std::string>> coming;
  std::vector<Row> one = walk(1, nullptr);
  ASSERT_EQ(one.size(), 5u);
  EXPECT_EQ(walk(2, &coming), one);
  EXPECT_EQ(coming, (std::vector<std::vector<std::string>>{{"E2"}, {}, {"E4"}, {}, {}}));
  coming.clear();
  EXPECT_EQ(walk(10, &coming), one);
  EXPECT_EQ(coming.front(), (std::vector<std::string>{"E2", "E3", "E4", "E5"}));
  EXPECT_EQ(coming.back(), (std::vector<std::string>{}));

  // Turned off mid-walk, reading ahead still hands out what it has read.
  hsl_.ReadAhead(3);
  ASSERT_TRUE(hsl_.Send(all).ok());
  ASSERT_TRUE(hsl_.Next());
  hsl_.ReadAhead(1);
  std::vector<std::string> rest;
  while (hsl_.Next()) rest.emplace_back(HSL.EMPLEADO.View());
  EXPECT_EQ(rest, (std::vector<std::string>{"E2", "E3", "E4", "E5"}));

  // A failure while reading ahead comes after the rows read before it.
  for (int64_t fail_at = 2; fail_at <= 4; ++fail_at) {
    SCOPED_TRACE(fail_at);
    FaultyEngine faulty(db_.get(), fail_at, false);  // operation 1 is the query
    hsl_.Attach(&faulty);
    hsl_.ReadAhead(10);
    ASSERT_TRUE(hsl_.Send(all).ok());
    int rows = 0;
    Found row;
    while ((row = hsl_.Next())) ++rows;
    EXPECT_EQ(rows, fail_at - 2);
    EXPECT_EQ(row.status.message(), "injected fault");
    row = hsl_.Next();
    EXPECT_FALSE(row);
    EXPECT_TRUE(row.status.ok());
  }
  // An error met ahead does not outlive the engine it came from.
  FaultyEngine faulty(db_.get(), 4, false);
  hsl_.Attach(&faulty);
  ASSERT_TRUE(hsl_.Send(all).ok());
  EXPECT_TRUE(hsl_.Next());  // two rows read, then the fault
  hsl_.Attach(db_.get());
  Found after = hsl_.Next();
  EXPECT_FALSE(after);
  EXPECT_TRUE(after.status.ok());

  // A code too wide for its field comes ahead cut as the field holds it.
  std::string wide = "\xc3\xb1" + std::string(20, 'x');  // 21 characters
  emp_.ReadAhead(5);
  ASSERT_TRUE(emp_.Send("SELECT 'A' AS EMPLEADO UNION ALL SELECT '" + wide + "'").ok());
  ASSERT_TRUE(emp_.Next());
  EXPECT_EQ(emp_.TextsAhead("EMPLEADO"), (std::vector<std::string>{wide.substr(0, 21)}));
}

// Reading the next block early, as the block readers do to send its
// statements ahead, changes no row, block or error, and tells that block's
// rows while the current one is handed out.
TEST_F(TableTest, TheNextBlockReadEarlyTellsItsRowsAndChangesNothing) {
  testing::Exec(*db_,
                "INSERT INTO HSL VALUES ('E1', '2024-01-01', 1), ('E2', '2024-02-01', 2), "
                "('E3', '2024-03-01', 3), ('E4', '2024-04-01', 4), ('E5', '2024-05-01', 5)");
  const std::string all = "SELECT * FROM HSL ORDER BY EMPLEADO";
  using Texts = std::vector<std::string>;
  hsl_.ReadAhead(2);
  ASSERT_TRUE(hsl_.Send(all).ok());
  EXPECT_EQ(hsl_.TextsOfNextBlock("EMPLEADO"), Texts{});  // no block yet
  uint64_t first = hsl_.read_ahead_block();
  std::vector<Texts> blocks, nexts;
  std::vector<uint64_t> numbers;
  Texts seen;
  Found row;
  while ((row = hsl_.Next())) {
    seen.emplace_back(HSL.EMPLEADO.View());
    nexts.push_back(hsl_.TextsOfNextBlock("EMPLEADO"));
    blocks.push_back(hsl_.TextsOfBlock("EMPLEADO"));
    numbers.push_back(hsl_.read_ahead_block() - first);
  }
  EXPECT_TRUE(row.status.ok());
  EXPECT_EQ(seen, (Texts{"E1", "E2", "E3", "E4", "E5"}));
  EXPECT_EQ(nexts, (std::vector<Texts>{{"E3", "E4"}, {"E3", "E4"}, {"E5"}, {"E5"}, {}}));
  EXPECT_EQ(blocks,
            (std::vector<Texts>{{"E1", "E2"}, {"E1", "E2"}, {"E3", "E4"}, {"E3", "E4"}, {"E5"}}));
  EXPECT_EQ(numbers, (std::vector<uint64_t>{1, 1, 2, 2, 3}));

  // A failure met while reading the next block early comes after the rows
  // read before it (operation 1 is the query, each row read one more).
  for (int64_t fail_at = 2; fail_at <= 6; ++fail_at) {
    SCOPED_TRACE(fail_at);
    FaultyEngine faulty(db_.get(), fail_at, false);
    hsl_.Attach(&faulty);
    hsl_.ReadAhead(2);
    ASSERT_TRUE(hsl_.Send(all).ok());
    int rows = 0;
    Found row;
    while ((row = hsl_.Next())) {
      ++rows;
      EXPECT_TRUE(row.status.ok());
      hsl_.TextsOfNextBlock("EMPLEADO");
    }
    EXPECT_EQ(rows, fail_at - 2);
    EXPECT_EQ(row.status.message(), "injected fault");
  }
  // Send() drops the next block read early.
  hsl_.Attach(db_.get());
  hsl_.ReadAhead(2);
  ASSERT_TRUE(hsl_.Send(all).ok());
  ASSERT_TRUE(hsl_.Next());
  ASSERT_EQ(hsl_.TextsOfNextBlock("EMPLEADO"), (Texts{"E3", "E4"}));
  ASSERT_TRUE(hsl_.Send("SELECT * FROM HSL WHERE EMPLEADO = 'E5'").ok());
  seen.clear();
  while (hsl_.Next()) seen.emplace_back(HSL.EMPLEADO.View());
  EXPECT_EQ(seen, Texts{"E5"});
}

// A value not of its field's kind is noted with the row's key, whether the
// row is read ahead or not: a text that is not wholly a number in a number
// field, a number that is not finite, a fraction in a whole-number field, a
// NUL byte in a text.
TEST_F(TableTest, AValueNotOfItsFieldsKindIsNoted) {
  const std::string salary = "SELECT 'E1' AS EMPLEADO, '2026-01-01' AS F_AUMENTO, ";
  const std::string of = "HSL.SALARIO of EMPLEADO 'E1', F_AUMENTO '2026-01-01' is ";
  struct Case {
    Table* table;
    std::string select;
    std::string fault;
  } cases[] = {
      {&hsl_, salary + "1234.5 AS SALARIO", ""},
      {&hsl_, salary + "1234 AS SALARIO", ""},
      {&hsl_, salary + "'1234.5' AS SALARIO", ""},
      {&hsl_, salary + "NULL AS SALARIO", ""},
      {&hsl_, salary + "'x1234000' AS SALARIO", of + "'x1234000', not a number"},
      {&hsl_, salary + "'12abc' AS SALARIO", of + "'12abc', not a number"},
      {&hsl_, salary + "'' AS SALARIO", of + "'', not a number"},
      {&hsl_, salary + "9e999 AS SALARIO", of + "'inf', not a finite number"},
      {&hsl_, salary + "'-inf' AS SALARIO", of + "'-inf', not a finite number"},
      {&hsl_, "SELECT 'E' || char(0) || 'X' AS EMPLEADO, '2026-01-01' AS F_AUMENTO",
       "HSL.EMPLEADO of F_AUMENTO '2026-01-01' is 'E\\0X', a text with a NUL byte"},
      {&rru_, "SELECT 7 AS ID, '7' AS LINEA", ""},
      {&rru_, "SELECT '7' AS ID", ""},
      {&rru_, "SELECT 2.5 AS ID", "RRU.ID is '2.5', not a whole number"},
      {&rru_, "SELECT '7x' AS ID", "RRU.ID is '7x', not a number"},
  };
  for (size_t ahead : {1, 3}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.select + ", ahead " + std::to_string(ahead));
      FirstFailure fault;
      c.table->Attach(db_.get(), &fault);
      c.table->ReadAhead(ahead);
      Status sent = c.table->Send(c.select);
      ASSERT_TRUE(sent.ok()) << sent.message();
      ASSERT_TRUE(c.table->Next());
      EXPECT_EQ(fault.Text(), c.fault);
      // An unfit value is a failure of the data, of no statement.
      EXPECT_EQ(fault.status.IsData(), !c.fault.empty());
      EXPECT_EQ(fault.statement, "");
    }
  }
}

// Every text column takes at most its field's width in bytes, and a date
// column only real dates.
TEST_F(TableTest, SchemaRejectsTooWideTextsAndFalseDates) {
  const std::string n10(10, 'n');
  std::string enie20;  // 20 characters, 40 bytes
  for (int i = 0; i < 20; ++i) enie20 += "\xc3\xb1";
  struct Case {
    std::string insert;
    bool ok;
  } cases[] = {
      {"INSERT INTO EMP (EMPLEADO) VALUES ('" + n10 + n10 + "')", true},
      {"INSERT INTO EMP (EMPLEADO) VALUES ('" + n10 + n10 + "x')", false},
      {"INSERT INTO EMP (EMPLEADO) VALUES ('" + enie20 + "')", true},
      {"INSERT INTO EMP (EMPLEADO) VALUES ('" + enie20 + "x')", false},
      {"INSERT INTO EMP (EMPLEADO, ESTADO) VALUES ('E2', 'AB')", false},
      {"INSERT INTO CVR VALUES ('PRIM', 'V', '', '" + std::string(61, 'v') + "')", false},
      {"INSERT INTO RRU (LINEA) VALUES ('" + std::string(1500, 'l') + "')", true},
      {"INSERT INTO RRU (LINEA) VALUES ('" + std::string(1501, 'l') + "')", false},
      {"INSERT INTO HSL VALUES ('E1', '2024-02-29', 1)", true},
      {"INSERT INTO HSL VALUES ('E1', '2023-02-29', 1)", false},
      {"INSERT INTO HSL VALUES ('E1', '2024-04-31', 1)", false},
      {"INSERT INTO HSL VALUES ('E1', '2024-4-30', 1)", false},
      {"INSERT INTO EMR VALUES ('E1', '2020-01-01', NULL)", true},
      {"INSERT INTO ACU VALUES ('E1', 'SAL', '2024-13-01', 1, 0)", false},
  };
  for (const Case& c : cases) {
    Status s = db_->Exec(c.insert, {}, nullptr);
    EXPECT_EQ(s.ok(), c.ok) << c.insert.substr(0, 80) << ": " << s.message();
    if (!c.ok) {
      EXPECT_TRUE(s.IsConstraint()) << c.insert.substr(0, 80);
    }
  }
}

TEST(RecordsTest, EveryTableOfTheSchemaHasItsFields) {
  auto db = NewDatabase(":memory:");
  size_t count = 0;
  const TableDesc* const* all = AllTables(&count);
  ASSERT_EQ(count, 14u);
  for (size_t t = 0; t < count; ++t) {
    std::vector<std::string> columns = db->Columns(all[t]->name);
    std::vector<std::string> fields;
    for (size_t f = 0; f < all[t]->field_count; ++f) fields.push_back(all[t]->fields[f].column);
    EXPECT_EQ(columns, fields) << all[t]->name;
  }
}

}  // namespace
}  // namespace tavlo
