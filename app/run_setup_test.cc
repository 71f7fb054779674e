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
  // The size leaves out the terminating NUL, so the reader meets the end of input right after the
  // typed characters. Mode "r" never writes through the pointer, which makes the const_cast
  // harmless.
  std::FILE* in = fmemopen(const_cast<char*>(typed.data()), typed.size(), "r");
  char* out_buf = nullptr;
  size_t out_size = 0;
  std::FILE* out = open_memstream(&out_buf, &out_size);
  Host h;
  SetDevice(o, /*interactive=*/true, in, out, h);
  std::fclose(in);
  // The buffer and its size are only up to date after a flush or close, so the stream is closed
  // before the prompt is copied.
  std::fclose(out);
  *prompt = std::string(out_buf, out_size);
  // open_memstream allocates the buffer with malloc and leaves it to the caller.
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

  // Two answers in one stream: the first is refused with a message and the question is repeated,
  // the second is accepted in capitals but stored in its canonical spelling.
  d = Ask("Impresora\nMETAFILE\n", &prompt);
  EXPECT_EQ(d.destination, "MetaFile");
  EXPECT_EQ(prompt, kPrompt + "unknown destination Impresora\n" + kPrompt);

  // An empty line, a line of blanks and the end of input without any line must all cancel.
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
    // Null streams prove that nothing is asked: has_destination settles the matter even when
    // interactive is true.
    SetDevice(o, interactive, nullptr, nullptr, h);
    EXPECT_EQ(h.device.destination, "Disco");
    EXPECT_EQ(h.device.copies, 3);
    EXPECT_EQ(h.device.interactive, interactive);
    EXPECT_FALSE(h.device.cancelled);
  }
  Host h;
  // With no destination and nobody to ask, the default destination stands and the run goes on
  // instead of being cancelled.
  SetDevice(RunOptions(), /*interactive=*/false, nullptr, nullptr, h);
  EXPECT_EQ(h.device.destination, "Pantalla");
  EXPECT_FALSE(h.device.cancelled);
}

// The print file of "Disco" is a PDF: the default base gets ".pdf"; a base
// given, and the base of the other destinations, stay as they are.
TEST(SetDeviceTest, ThePrintFileOfDiscoEndsInPdfByDefault) {
  // The second row gives the same text as the default base, "prima", yet gets no suffix: what
  // counts is whether an output was given, not its value.
  struct Case {
    const char* destination;
    const char* output;  // nullptr: no --output
    const char* file;
  } cases[] = {
      {"Disco", nullptr, "prima.pdf"},         {"Disco", "prima", "prima"},
      {"Disco", "/tmp/nomina", "/tmp/nomina"}, {"Archivo", nullptr, "prima"},
      {"MetaFile", nullptr, "prima"},
  };
  for (const Case& c : cases) {
    RunOptions o;
    o.device.destination = c.destination;
    o.has_destination = true;
    if (c.output != nullptr) {
      o.device.output = c.output;
      o.has_output = true;
    }
    Host h;
    SetDevice(o, /*interactive=*/false, nullptr, nullptr, h);
    EXPECT_EQ(h.device.output, c.file) << c.destination << " " << (c.output ? c.output : "-");
  }
  std::string prompt;
  // Here the destination is known only after the answer, so the suffix has to be decided after the
  // question, not before it.
  EXPECT_EQ(Ask("disco\n", &prompt).output, "prima.pdf");
}

TEST(CurrentPrinterTest, ThePrinterVariableComesFirst) {
  setenv("PRINTER", "contabilidad", 1);
  EXPECT_EQ(CurrentPrinter(), "contabilidad");
  // The environment is shared by the whole process, so each variable is removed after use; PRINTER
  // must be gone before LPDEST can give the answer.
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
  // No type is set, so the period's own type, QUIN, is the one looked up in TNM.
  EXPECT_TRUE(PositionRecords(o, h).ok());

  // The message explains the code's width only when the value cannot fit: "2026-12" has 7
  // characters against 2 and gets the explanation, while "99" fits and gets just the list of known
  // periods.
  struct Case {
    const char* concept_code;
    const char* period;
    const char* type;
    const char* message;
  } cases[] = {
      {"PRIM", "99", "", "unknown period 99; CPR holds periods 24"},
      {"PRIM", "2026-12", "",
       "unknown period 2026-12: a period is a code of CPR, at most 2 characters; CPR holds "
       "periods 24"},
      {"PRIMA", "24", "",
       "unknown concept PRIMA: a concept is a code of CPT, at most 4 characters; CPT holds "
       "concepts PRIM"},
      {"XXXX", "24", "", "unknown concept XXXX; CPT holds concepts PRIM"},
      {"PRIM", "24", "SEMA", "unknown payroll type SEMA; TNM holds payroll types QUIN"},
  };
  // The options are shared by the rows, so each row sets all three fields and nothing carries over
  // from the one before.
  for (const Case& c : cases) {
    o.concept_code = c.concept_code;
    o.period = c.period;
    o.type = c.type;
    Status st = PositionRecords(o, h);
    EXPECT_TRUE(st.IsNotFound());
    EXPECT_EQ(st.message(), c.message);
  }
  // The last row left type SEMA behind. With a working engine these values would report the
  // unknown period 99; the read error expected below has to win over that.
  o.concept_code = "PRIM";
  o.type = "";
  o.period = "99";

  FaultyEngine busy(db.get(), 1, false, Status::Code::kBusy);
  h.Attach(&busy);
  Status st = PositionRecords(o, h);
  EXPECT_TRUE(st.IsBusy());
  EXPECT_EQ(st.message(), "cannot read CPT: injected fault");
  EXPECT_EQ(st.number(), 1);
  // The faulty engine is declared after the Host and so destroyed before it; detaching keeps the
  // Host from holding a dangling pointer.
  h.Attach(nullptr);
}

// The company's name comes from VSY, trimmed, unless the command gives one;
// a VSY that cannot be read, whether its statement or its row fails, stops
// the run with VSY's error rather than leaving the company blank.
TEST(SetGlobalsTest, TheCompanyIsReadOrTheRunStops) {
  auto db = testing::NewDatabase(":memory:");
  testing::Exec(*db, "INSERT INTO VSY (EMPRESA) VALUES ('Acme  ')");
  Host h;
  RunOptions o;
  struct Case {
    bool given;
    int64_t fail_at;  // of the calls of `op`; 0: none fails
    FaultyEngine::Op op;
    const char* company;
    const char* message;
  } cases[] = {
      {false, 0, FaultyEngine::Op::kNext, "Acme", ""},
      {true, 1, FaultyEngine::Op::kNext, "Given", ""},
      {false, 1, FaultyEngine::Op::kQuery, "", "cannot read VSY: injected fault"},
      {false, 1, FaultyEngine::Op::kNext, "", "cannot read VSY: injected fault"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(FaultyEngine::OpName(c.op)) + " " + std::to_string(c.fail_at));
    FaultyEngine faulty(db.get(), c.fail_at, false, Status::Code::kIOError);
    faulty.FailOnly(c.op);
    h.Attach(&faulty);
    h.GLO.EMPRESA.Set("before");
    o.has_company = c.given;
    o.company = c.given ? "Given" : "";
    Status st = SetGlobals(o, h);
    EXPECT_EQ(st.message(), c.message);
    if (st.ok()) {
      EXPECT_EQ(h.GLO.EMPRESA.Trimmed(), c.company);
    } else {
      EXPECT_TRUE(st.IsIOError());
    }
    h.Attach(nullptr);
  }
}

// A list of codes stops at ten; an empty table says it holds none.
TEST(PositionRecordsTest, TheCodesListedAreFew) {
  auto db = testing::NewDatabase(":memory:");
  std::string sql = "INSERT INTO CPT (CODIGO) VALUES ('PRIM');";
  // Thirteen periods, 01 to 13, exceed the limit of ten by three, hence "and 3 more". The buffer
  // holds two digits and the NUL.
  for (int i = 1; i <= 13; ++i) {
    char code[3];
    std::snprintf(code, sizeof code, "%02d", i);
    sql += std::string("INSERT INTO CPR (CODIGO, TIPO_NOM) VALUES ('") + code + "', 'QUIN');";
  }
  testing::Exec(*db, sql);
  RunOptions o;
  o.concept_code = "PRIM";
  o.period = "99";
  Host h;
  h.Attach(db.get());
  EXPECT_EQ(PositionRecords(o, h).message(),
            "unknown period 99; CPR holds periods 01, 02, 03, 04, 05, 06, 07, 08, 09, 10 and 3 "
            "more");
  // Period 01 exists and names type QUIN, but TNM was never filled, so the lookup gets past the
  // period and fails at the type.
  o.period = "01";
  EXPECT_EQ(PositionRecords(o, h).message(),
            "unknown payroll type QUIN; TNM holds no payroll types");
  h.Attach(nullptr);
}

}  // namespace
}  // namespace tavlo::app
