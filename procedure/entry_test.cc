/*
 * Runs the whole procedure against a fresh database and checks what it leaves on the thread's
 * host, in the tables and on disk. The fixture attaches the database and fills the host's buffers;
 * a test then changes one condition, such as a dropped table or a cancelled dialog, and calls
 * RunProcedure. The host outlives a test, so SetUp resets the run state, the device request and
 * GLO before each one. The library test uses no fixture and inspects the exported symbols instead.
 */
#include "procedure/entry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "host/print/text_file.h"
#include "tavlo/calendar.h"
#include "tavlo/host.h"
#include "tests/testing/testing.h"

namespace tavlo {
namespace {

using testing::Exec;
using testing::QueryText;

// A company with one active employee, a concept and a period, ready to run.
class EntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = testing::NewDatabase(dir_.File("t.db"));
    ASSERT_TRUE(db_);
    Exec(*db_,
         "INSERT INTO VSY (EMPRESA, COD_EXCL) VALUES ('Acme', '');"
         "INSERT INTO TNM VALUES ('QUIN', 'Quincenal', 8, 15);"
         "INSERT INTO CPT VALUES ('PRIM', 'Prima', 0);"
         "INSERT INTO CPR VALUES ('02', 'QUIN', '2026', '12', '02', '2026-12-16', "
         "'2026-12-31');");
    Host& h = ThisHost();
    h.Attach(db_.get());
    h.run = RunState();
    h.device = DeviceRequest();
    h.device.destination = "Archivo";
    h.device.output = dir_.File("prima");
    h.GLO = Glo();
    h.CPT.CODIGO.Set("PRIM");
    h.CPT.VALOR = 2.5;
    h.CPR.F_INICIAL = TableDateOf(DayNumber(2026, 12, 16));
    h.CPR.F_FINAL = TableDateOf(DayNumber(2026, 12, 31));
    // Marker values: a run that gets as far as stamping its date and time overwrites them, so a
    // test can tell whether that step was reached.
    h.GLO.FECHA = 77;
    h.GLO.HORA = 88;
  }
  // Detaches before db_ is destroyed, so the thread's host is not left pointing at a dead engine
  // when the next test starts.
  void TearDown() override { ThisHost().Attach(nullptr); }

  void AddEmployee() {
    Exec(*db_,
         "INSERT INTO EMP (EMPLEADO, APELLIDO, NOMBRE, TIPO_NOM, CLASE_NOM, ESTADO, "
         "F_ANTIGUEDAD) VALUES ('E1', 'Paz', 'Ana', 'QUIN', '01', ' ', '2020-01-01');");
  }

  // Declared before db_, so it is destroyed after it: the engine goes while its folder object
  // still exists.
  testing::TempDir dir_;
  std::unique_ptr<Engine> db_;
};

TEST_F(EntryTest, EmptyEmployeeTableShowsOnlyTheMessage) {
  RunProcedure();
  Host& h = ThisHost();
  EXPECT_FALSE(h.run.stopped);
  ASSERT_EQ(h.run.messages.size(), 1u);
  EXPECT_EQ(h.run.messages[0], "NO HAY EMPLEADOS DISPONIBLES");
  // The concept is copied from CPT to the first entry of TAB_C even when there is nobody to pay.
  EXPECT_EQ(h.GLO.TAB_C[0].CODIGO.View(), "PRIM");
  EXPECT_EQ(h.GLO.TAB_C[0].VALOR, 2.5);
  // Zero dates and untouched markers show that the run ended before it took over the period and
  // stamped the time.
  EXPECT_TRUE(h.GLO.F_INICIAL.IsZero());
  EXPECT_TRUE(h.GLO.F_FINAL.IsZero());
  EXPECT_EQ(h.GLO.FECHA, 77);
  EXPECT_EQ(h.GLO.HORA, 88);
  EXPECT_FALSE(h.vsy.is_open());
  EXPECT_TRUE(h.run.outputs.empty());
  EXPECT_FALSE(testing::FileExists(dir_.File("prima.syt")));
}

TEST_F(EntryTest, RejectedSystemValuesStatementStopsTheRun) {
  AddEmployee();
  Exec(*db_, "DROP TABLE VSY;");
  RunProcedure();
  Host& h = ThisHost();
  ASSERT_TRUE(h.run.stopped);
  // The stop message is the statement followed by the engine's own error; the clipboard holds the
  // statement alone.
  EXPECT_EQ(h.run.stop_message, "SELECT * FROM VSY no such table: VSY");
  EXPECT_EQ(h.run.clipboard, "SELECT * FROM VSY");
  EXPECT_EQ(QueryText(*db_, "SELECT COUNT(*) FROM NVN"), "0");
  EXPECT_EQ(QueryText(*db_, "SELECT COUNT(*) FROM RRU"), "0");
}

TEST_F(EntryTest, CancelledDeviceDialogLeavesQuietly) {
  AddEmployee();
  ThisHost().device.cancelled = true;
  RunProcedure();
  Host& h = ThisHost();
  EXPECT_FALSE(h.run.stopped);
  EXPECT_TRUE(h.run.messages.empty());
  // The marker 77 is gone, so the stamping comes before the dialog's cancellation takes effect.
  EXPECT_EQ(h.GLO.FECHA, Today());
  EXPECT_NE(h.GLO.HORA, 88);
  EXPECT_EQ(DayNumberOf(h.GLO.F_FINAL), DayNumber(2026, 12, 31));
  EXPECT_FALSE(h.emr.is_open());
  EXPECT_FALSE(h.ctb.is_open());
  EXPECT_FALSE(h.vsy.is_open());
  // Closing the cursor does not clear the buffer: the row read stays available after the run.
  EXPECT_EQ(h.VSY.EMPRESA.View(), "Acme");
  EXPECT_TRUE(h.run.outputs.empty());
  EXPECT_FALSE(testing::FileExists(dir_.File("prima.syt")));
  EXPECT_EQ(QueryText(*db_, "SELECT COUNT(*) FROM NVN"), "0");
}

TEST_F(EntryTest, SystemValuesWithoutRowsKeepTheBuffer) {
  AddEmployee();
  Exec(*db_, "DELETE FROM VSY;");
  ThisHost().VSY.EMPRESA.Set("Antes");
  // Cancelling ends the run early without a stop, which is enough to see what reading the empty
  // table did to the buffer.
  ThisHost().device.cancelled = true;
  RunProcedure();
  EXPECT_FALSE(ThisHost().run.stopped);
  EXPECT_EQ(ThisHost().VSY.EMPRESA.View(), "Antes");
}

TEST_F(EntryTest, StoppedRunLeavesThePrinterAndTextFileAsBefore) {
  AddEmployee();
  Exec(*db_, "DROP TABLE HSL;");  // the employee loop's salary statement is rejected
  // Counted after the table is dropped, so that the total includes whatever the database itself
  // keeps in the folder. Comparing totals catches a leftover file under any name.
  const auto entries_before = std::distance(std::filesystem::directory_iterator(dir_.path()),
                                            std::filesystem::directory_iterator());
  for (const char* destination : {"Disco", "Archivo"}) {
    SCOPED_TRACE(destination);
    Host& h = ThisHost();
    h.run = RunState();
    h.device.destination = destination;
    // Differs from the current printer, so a run that switched and did not switch back would show
    // below.
    h.device.printer = "Plotter";
    h.printer = PrinterState();
    h.printer.current = "Oficina";
    // Matches the type and class of the employee inserted above, so that the loop has someone to
    // process and reaches the dropped table.
    h.GLO.TIPO_NOM.Set("QUIN");
    h.GLO.CLASE_NOM.Set("01");
    RunProcedure();
    ASSERT_TRUE(h.run.stopped);
    EXPECT_EQ(h.printer.current, "Oficina");
    EXPECT_FALSE(h.printer.to_file);
    // A stopped run puts no output in place and leaves no temporary file.
    EXPECT_FALSE(testing::FileExists(dir_.File("prima.syt")));
    EXPECT_FALSE(testing::FileExists(dir_.File("prima")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()),
                            std::filesystem::directory_iterator()),
              entries_before);
  }
}

TEST(ProcedureLibrary, ExportsTavloAlone) {
  std::string cmd = std::string("nm -D --defined-only ") + TAVLO_LIBRARY;
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // A nonzero status means that nm failed, for instance because it could not read the library.
  ASSERT_EQ(pclose(p), 0);
  // Dropping the text up to the first space removes the address: "0000000000001139 T TAVLO" leaves
  // "T TAVLO". The whole remainder is compared, so a second exported symbol fails the test.
  EXPECT_EQ(out.substr(out.find(' ') + 1), "T TAVLO\n");
}

}  // namespace
}  // namespace tavlo
