#include "app/run_setup.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/testing/faulty_engine.h"
#include "tests/testing/testing.h"

namespace tavlo::app {
namespace {

// The device a person at a terminal ends with after typing `typed`.
DeviceRequest Ask(const std::string& typed, std::string* prompt) {
  RunOptions o;
  std::FILE* in = fmemopen(const_cast<char*>(typed.data()), typed.size(), "r");
  char* out_buf = nullptr;
  size_t out_size = 0;
  std::FILE* out = open_memstream(&out_buf, &out_size);
  Host h;
  SetDevice(o, /*interactive=*/true, in, out, h);
  std::fclose(in);
  std::fclose(out);
  *prompt = std::string(out_buf, out_size);
  free(out_buf);
  return h.device;
}

TEST(SetDeviceTest, APersonAtTheTerminalChoosesOrCancels) {
  const std::string kPrompt = "Destination (Pantalla, Disco, Archivo, MetaFile; empty to cancel): ";
  std::string prompt;
  DeviceRequest d = Ask("archivo\n", &prompt);
  EXPECT_EQ(d.destination, "Archivo");
  EXPECT_FALSE(d.cancelled);
  EXPECT_TRUE(d.interactive);
  EXPECT_EQ(prompt, kPrompt);

  d = Ask("Impresora\nMETAFILE\n", &prompt);
  EXPECT_EQ(d.destination, "MetaFile");
  EXPECT_EQ(prompt, kPrompt + "unknown destination Impresora\n" + kPrompt);

  for (const char* cancel : {"\n", "   \n", ""}) {
    EXPECT_TRUE(Ask(cancel, &prompt).cancelled) << "[" << cancel << "]";
  }
}

TEST(SetDeviceTest, NoQuestionInABatchRunOrWithADestination) {
  RunOptions o;
  o.device.destination = "Disco";
  o.has_destination = true;
  o.device.copies = 3;
  for (bool interactive : {false, true}) {
    Host h;
    SetDevice(o, interactive, nullptr, nullptr, h);
    EXPECT_EQ(h.device.destination, "Disco");
    EXPECT_EQ(h.device.copies, 3);
    EXPECT_EQ(h.device.interactive, interactive);
    EXPECT_FALSE(h.device.cancelled);
  }
  Host h;
  SetDevice(RunOptions(), /*interactive=*/false, nullptr, nullptr, h);
  EXPECT_EQ(h.device.destination, "Pantalla");
  EXPECT_FALSE(h.device.cancelled);
}

TEST(CurrentPrinterTest, ThePrinterVariableComesFirst) {
  setenv("PRINTER", "contabilidad", 1);
  EXPECT_EQ(CurrentPrinter(), "contabilidad");
  unsetenv("PRINTER");
  setenv("LPDEST", "nomina", 1);
  EXPECT_EQ(CurrentPrinter(), "nomina");
  unsetenv("LPDEST");
}

// A record that is not there is not found; a table that cannot be read
// gives its own error, of its own kind, named after the table.
TEST(PositionRecordsTest, MissingRecordOrUnreadableTable) {
  auto db = testing::NewDatabase(":memory:");
  testing::Exec(*db,
                "INSERT INTO CPT (CODIGO) VALUES ('PRIM');"
                "INSERT INTO TNM (TIPO_NOM) VALUES ('QUIN');"
                "INSERT INTO CPR (CODIGO, TIPO_NOM) VALUES ('24', 'QUIN')");
  RunOptions o;
  o.concept_code = "PRIM";
  o.period = "24";
  Host h;
  h.Attach(db.get());
  EXPECT_TRUE(PositionRecords(o, h).ok());

  o.period = "99";
  Status st = PositionRecords(o, h);
  EXPECT_TRUE(st.IsNotFound());
  EXPECT_EQ(st.message(), "unknown period 99");

  FaultyEngine busy(db.get(), 1, false, Status::Code::kBusy);
  h.Attach(&busy);
  st = PositionRecords(o, h);
  EXPECT_TRUE(st.IsBusy());
  EXPECT_EQ(st.message(), "cannot read CPT: injected fault");
  EXPECT_EQ(st.number(), 1);
  h.Attach(nullptr);
}

}  // namespace
}  // namespace tavlo::app
