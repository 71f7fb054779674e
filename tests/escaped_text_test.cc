// Texts of the data and of files reach the terminal escaped: the values that
// import quotes in its refusals, and the notes of a run on standard error.
// Each control character and each byte that is not UTF-8 shows as \xHH, and
// a long value is cut at 80 characters with "…" (tavlo/shown_text.h). The
// preview's side is in preview_test.cc.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/e2e.h"
#include "tests/testing/testing.h"

namespace tavlo::testing {
namespace {

// Whether `text` holds a control character other than the line break.
bool HoldsControls(const std::string& text) {
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if ((c < 0x20 && c != '\n') || c == 0x7F) return true;
  }
  return false;
}

TEST(EscapedTextTest, ImportQuotesValuesEscapedAndCut) {
  TempDir dir;
  const std::string db = dir.File("nomina.db");
  ASSERT_EQ(RunTavlo({"init", "--db", db}).exit_code, 0);
  const std::string u16 =
      std::string("\xff\xfe") + std::string("E\0M\0P\0L\0E\0A\0D\0O\0,\0A\0\n\0", 22);
  struct Case {
    std::string folder, file, text, err;
  } cases[] = {
      // Latin-1 where UTF-8 belongs.
      {"latin1", "emp.csv",
       "EMPLEADO,APELLIDO\nX1,Jos\xe9 Pe\xf1"
       "a\n",
       "tavlo: emp.csv line 2, column APELLIDO: \"Jos\\xe9 Pe\\xf1a\" is not UTF-8 text\n"},
      // A file in UTF-16: its header names no column.
      {"utf16", "emp.csv", u16,
       "tavlo: emp.csv: no column \\xff\\xfeE\\x00M\\x00P\\x00L\\x00E\\x00A\\x00D\\x00O\\x00 in "
       "table EMP\n"},
      // A megabyte in one field: its first 79 characters and the mark.
      {"long", "hsl.csv",
       "EMPLEADO,F_AUMENTO,SALARIO\nX1,2026-01-01,12" + std::string(1 << 20, 'x') + "\n",
       "tavlo: hsl.csv line 2, column SALARIO: \"12" + std::string(77, 'x') +
           "…\" is not a number (1234567.89)\n"},
      // Controls in a value that is refused, and in a header's name.
      {"controls", "hsl.csv", "EMPLEADO,F_AUMENTO,SALARIO\nX1,2026-01-01,\x1b]2;t\x07\n",
       "tavlo: hsl.csv line 2, column SALARIO: \"\\x1b]2;t\\x07\" is not a number "
       "(1234567.89)\n"},
      {"header", "emp.csv", "EMPLEADO,\x1b[2JAPELLIDO\nX1,A\n",
       "tavlo: emp.csv: no column \\x1b[2JAPELLIDO in table EMP\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    ASSERT_EQ(CaptureCommand("mkdir " + dir.File(c.folder) + " && echo ok"), "ok\n");
    const std::string path = dir.File(c.folder + "/" + c.file);
    std::ofstream(path, std::ios::binary) << c.text;
    CommandResult r = RunTavlo({"import", "--db", db, path});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(HoldsControls(r.err));
  }
}

// A run's notes name what EMP holds: a class made of terminal controls
// shows escaped, in the text and in --json's warnings alike.
TEST(EscapedTextTest, TheNotesOfARunShowTheDataEscaped) {
  TempDir dir;
  const std::string db = dir.File("nomina.db");
  MakeDemo(db, 20, 5);
  {
    std::unique_ptr<Engine> e = OpenFile(db);
    ASSERT_NE(e, nullptr);
    Exec(*e, "UPDATE EMP SET CLASE_NOM = char(27) || '[2J' WHERE CLASE_NOM = '01'");
  }
  for (bool json : {false, true}) {
    std::vector<std::string> args = {
        "run",     "--db", db,         "--concept",   "PRIM",          "--period", "24",
        "--class", "01",   "--output", dir.File("p"), "--destination", "Archivo"};
    if (json) args.push_back("--json");
    CommandResult r = RunTavlo(args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("tavlo: no active employee of type QUIN, class 01; EMP holds classes "),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("\\x1b[2J"), std::string::npos) << r.err;
    EXPECT_FALSE(HoldsControls(r.err)) << r.err;
    if (json) {
      EXPECT_NE(r.out.find("\\\\x1b[2J"), std::string::npos) << r.out;
    }
  }
}

}  // namespace
}  // namespace tavlo::testing
