#include "app/selection_notes.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/testing/testing.h"

namespace tavlo::app {
namespace {

// A company of five employees: three of QUIN, class 01, of whom one is
// retired ('R') and one has an empty state; one of QUIN, class 02; one of
// MENS. E1 and E5 have the exclusion code EXC.
constexpr char kCompany[] =
    "INSERT INTO EMP (EMPLEADO, TIPO_NOM, CLASE_NOM, ESTADO, COD_EXCL) VALUES"
    " ('E1', 'QUIN', '01', ' ', 'EXC'), ('E2', 'QUIN', '01', 'R', ''),"
    " ('E3', 'QUIN', '01', '', ''), ('E4', 'QUIN', '02', ' ', ''),"
    " ('E5', 'MENS', '01', ' ', 'EXC')";

class SelectionNotesTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::Exec(*db_, kCompany); }

  // The notes of a run of `type` and `klass`, the company's code `code`,
  // that wrote `novelties` novelties.
  std::vector<std::string> Notes(const char* type, const char* klass, const char* code = "",
                                 Long novelties = 0) {
    Host h;
    h.GLO.NUMERO = novelties;
    h.GLO.TIPO_NOM.Set(type);
    h.GLO.CLASE_NOM.Set(klass);
    h.VSY.COD_EXCL.Set(code);
    std::vector<std::string> notes = {"stale"};
    Status st = SelectionNotes(*db_, h, &notes);
    EXPECT_TRUE(st.ok()) << st.message();
    return notes;
  }

  std::unique_ptr<Engine> db_ = testing::NewDatabase(":memory:");
};

const char kPassedOverE3[] =
    "1 employee of type QUIN, class 01 was passed over: its state (ESTADO) is empty, not one "
    "blank (active): E3";

// Each condition of the selection, in order, is named when nobody met it;
// a selection that holds employees is named only for its blank states.
TEST_F(SelectionNotesTest, TheFirstConditionThatNobodyMetIsNamed) {
  using List = std::vector<std::string>;
  EXPECT_EQ(Notes("SEMA", "01"),
            List{"no active employee of type SEMA; EMP holds types MENS, QUIN"});
  EXPECT_EQ(Notes("QUIN", "09"),
            List{"no active employee of type QUIN, class 09; EMP holds classes 01, 02 for type "
                 "QUIN"});
  EXPECT_EQ(Notes("MENS", "01"), List{});
  EXPECT_EQ(Notes("QUIN", "02"), List{});
  EXPECT_EQ(Notes("QUIN", "01"), List{kPassedOverE3});

  testing::Exec(*db_, "UPDATE EMP SET ESTADO = 'R' WHERE EMPLEADO = 'E1'");
  EXPECT_EQ(Notes("QUIN", "01"),
            (List{"no active employee of type QUIN, class 01; EMP holds states '', 'R' for type "
                  "QUIN, class 01",
                  kPassedOverE3}));
}

// Only a company with an exclusion code excludes; the note comes when that
// leaves nobody of the selection.
TEST_F(SelectionNotesTest, ASelectionThatTheExclusionCodeEmptiesIsNamed) {
  using List = std::vector<std::string>;
  const char kAllOfMens[] =
      "every active employee of type MENS, class 01 is excluded: each has EMP.COD_EXCL EXC, the "
      "exclusion code of VSY";
  EXPECT_EQ(Notes("MENS", "01", "EXC"), List{kAllOfMens});
  EXPECT_EQ(Notes("MENS", "01", "OTR"), List{});
  EXPECT_EQ(Notes("QUIN", "02", ""), List{});
  // E1 is excluded, E3 is passed over for its state: nobody is left, and
  // the state comes before the exclusion.
  EXPECT_EQ(Notes("QUIN", "01", "EXC"),
            (List{kPassedOverE3,
                  "every active employee of type QUIN, class 01 is excluded: each has "
                  "EMP.COD_EXCL EXC, the exclusion code of VSY"}));
  testing::Exec(*db_,
                "INSERT INTO EMP (EMPLEADO, TIPO_NOM, CLASE_NOM) VALUES ('E6', 'QUIN', '01')");
  EXPECT_EQ(Notes("QUIN", "01", "EXC"), List{kPassedOverE3});
}

// A run that wrote a novelty had somebody to compute: it is noted for its
// blank states alone, and EMP is not read for the rest (here the table says
// otherwise, since it changed under the run).
TEST_F(SelectionNotesTest, ARunThatWroteANoveltyIsNotedForItsBlankStatesAlone) {
  using List = std::vector<std::string>;
  EXPECT_EQ(Notes("QUIN", "01", "EXC", 1), List{kPassedOverE3});
  EXPECT_EQ(Notes("MENS", "01", "EXC", 1), List{});
  EXPECT_EQ(Notes("SEMA", "01", "", 1), List{});
}

// An employee whose payroll type or class differs from the run's in
// trailing blanks alone is of that type and class for every note: it is
// named as passed over for its blanks, and EMP is not said to lack the class.
TEST_F(SelectionNotesTest, CodesThatEndInBlanksAreOfTheRunsTypeAndClass) {
  using List = std::vector<std::string>;
  testing::Exec(
      *db_,
      "INSERT INTO EMP (EMPLEADO, TIPO_NOM, CLASE_NOM, ESTADO) VALUES"
      " ('E7', 'QUIN', '03  ', ' '), ('E8', 'QUIN', '03 ', ' '),"
      " ('E9', 'QUIN', '01 ', ' '), ('E10', 'MENS', '04 ', 'R'), ('E11', 'SEM ', '01', ' ')");
  auto padded = [](int count, const std::string& klass, const std::string& listed,
                   const std::string& type = "QUIN") {
    return std::to_string(count) + (count == 1 ? " employee" : " employees") + " of type " + type +
           ", class " + klass + (count == 1 ? " was" : " were") +
           " passed over: " + (count == 1 ? "its" : "their") +
           " payroll type (TIPO_NOM) or class (CLASE_NOM) has trailing blanks, and the run "
           "selects employees by the exact code: " +
           listed;
  };
  EXPECT_EQ(Notes("QUIN", "03"), List{padded(2, "03", "E7, E8")});
  EXPECT_EQ(Notes("QUIN", "01"), (List{padded(1, "01", "E9"), kPassedOverE3}));
  EXPECT_EQ(Notes("QUIN", "01", "", 1), (List{padded(1, "01", "E9"), kPassedOverE3}));
  EXPECT_EQ(Notes("SEM", "01"), List{padded(1, "01", "E11", "SEM")});
  // A class held only with blanks, by employees who are not active: the
  // states are what nobody met.
  EXPECT_EQ(Notes("MENS", "04"),
            List{"no active employee of type MENS, class 04; EMP holds states 'R' for type MENS, "
                 "class 04"});
  // What EMP holds is listed with the blanks cut, each code once.
  EXPECT_EQ(Notes("QUIN", "09"),
            List{"no active employee of type QUIN, class 09; EMP holds classes 01, 02, 03 for "
                 "type QUIN"});
}

// The employees passed over for their state are all counted, the first ten
// named; a state of two blanks is named as such.
TEST_F(SelectionNotesTest, PassedOverEmployeesAreCountedAndTheFirstTenNamed) {
  std::string sql;
  for (int i = 10; i <= 20; ++i) {
    sql += "INSERT INTO EMP (EMPLEADO, TIPO_NOM, CLASE_NOM, ESTADO) VALUES ('E" +
           std::to_string(i) + "', 'QUIN', '01', '');";
  }
  testing::Exec(*db_, sql);
  EXPECT_EQ(Notes("QUIN", "01"),
            std::vector<std::string>{
                "12 employees of type QUIN, class 01 were passed over: their state (ESTADO) is "
                "empty, not one blank (active): E10, E11, E12, E13, E14, E15, E16, E17, E18, E19 "
                "and 2 more"});

  // A database made elsewhere may hold a state wider than its field.
  testing::Exec(*db_,
                "PRAGMA ignore_check_constraints = ON;"
                "UPDATE EMP SET ESTADO = '  ' WHERE EMPLEADO IN ('E3', 'E10');"
                "DELETE FROM EMP WHERE length(EMPLEADO) = 3 AND EMPLEADO <> 'E10';");
  EXPECT_EQ(Notes("QUIN", "01"),
            std::vector<std::string>{
                "2 employees of type QUIN, class 01 were passed over: their state (ESTADO) is "
                "more than one blank, not one blank (active): E10, E3"});
  testing::Exec(*db_, "UPDATE EMP SET ESTADO = '' WHERE EMPLEADO = 'E3'");
  EXPECT_EQ(Notes("QUIN", "01"),
            std::vector<std::string>{
                "2 employees of type QUIN, class 01 were passed over: their state (ESTADO) is "
                "empty or more than one blank, not one blank (active): E10, E3"});
}

// No notes where the run itself said why it did nothing, and none when EMP
// cannot be read.
TEST_F(SelectionNotesTest, NoNotesForACancelledRunAnEmptyTableOrAnError) {
  Host h;
  h.GLO.TIPO_NOM.Set("SEMA");
  h.GLO.CLASE_NOM.Set("01");
  std::vector<std::string> notes;
  h.device.cancelled = true;
  ASSERT_TRUE(SelectionNotes(*db_, h, &notes).ok());
  EXPECT_TRUE(notes.empty());
  h.device.cancelled = false;

  testing::Exec(*db_, "DELETE FROM EMP");
  ASSERT_TRUE(SelectionNotes(*db_, h, &notes).ok());
  EXPECT_TRUE(notes.empty());

  testing::Exec(*db_, "DROP TABLE EMP");
  notes = {"stale"};
  EXPECT_FALSE(SelectionNotes(*db_, h, &notes).ok());
  EXPECT_TRUE(notes.empty());
}

}  // namespace
}  // namespace tavlo::app
