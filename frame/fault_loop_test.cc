// The fault loop: a run on a small company whose database fails the 1st,
// then the 2nd, the 3rd... operation, once and then from that operation on,
// until a run goes through untouched. Every run is done as the command does
// it: begin, run, then commit, or roll back when the run was stopped. After
// each faulty run the database must be exactly as it was, and the run must
// say what failed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/entry.h"
#include "tavlo/calendar.h"
#include "tavlo/host.h"
#include "tavlo/routines.h"
#include "tests/testing/dump.h"
#include "tests/testing/testing.h"

namespace tavlo {
namespace {

using testing::Dump;

// Five employees of type QUIN, class 01, in the first semester of 2024, with
// the trace on for all: a fixed contract, an average with absences, one
// without salary, a salary change blended, and one whose earlier spell
// counts. One more is of another class and is left out.
const char kCompany[] =
    "INSERT INTO VSY (EMPRESA, COD_EXCL) VALUES ('Acme', 'EXC');"
    "INSERT INTO TNM VALUES ('QUIN', 'Quincenal', 8, 15);"
    "INSERT INTO CPT VALUES ('PRIM', 'Prima', 0);"
    "INSERT INTO CPR VALUES ('02', 'QUIN', '2024', '06', '02', '2024-06-16', '2024-06-30');"
    "INSERT INTO CTB VALUES ('FIJ', 'Fijo', 'S'), ('IND', 'Indefinido', 'N');"
    "INSERT INTO AGR VALUES ('BA', 'SAL'), ('BH', 'SAL'), ('AU', 'AUS'), ('AC', 'PRI'),"
    " ('PR', 'SAL');"
    "INSERT INTO FAC VALUES ('F2', 2);"
    "INSERT INTO CVR VALUES ('PRIM', 'F_IniSem', '', '2024-01-01'),"
    " ('PRIM', 'F_FinalSem', '', '2024-06-30'), ('PRIM', 'Dias_Sem', '', '180'),"
    " ('PRIM', 'Dias_Pag', '', '15'), ('PRIM', 'Dias_Minimos', '', '90'),"
    " ('PRIM', 'Tipo_Sal', '', 'P'), ('PRIM', 'Tipo_Sal', 'F1', 'F'),"
    " ('PRIM', 'F_IniAcu', '', '2024-01-01'), ('PRIM', 'F_InicialPr', '', '2024-06-01'),"
    " ('PRIM', 'F_FinalPr', '', '2024-06-30'), ('PRIM', 'PrdPry', '', '2'),"
    " ('PRIM', 'Dias_Cambio', '', '90'), ('PRIM', 'Agrup_Cpt_BA', '', 'BA'),"
    " ('PRIM', 'Agrup_Cpt_BH', '', 'BH'), ('PRIM', 'Agrup_Cpt_AU', '', 'AU'),"
    " ('PRIM', 'Agrup_Cpt_AC', '', 'AC'), ('PRIM', 'Agrup_Cpt_PR', '', 'PR'),"
    " ('PRIM', 'DEBUG', '', '1');"
    "INSERT INTO EMP (EMPLEADO, APELLIDO, NOMBRE, TIPO_NOM, CLASE_NOM, ESTADO, F_ANTIGUEDAD,"
    " F_ULT_SALAR, REL_SINDICAL, CCOSTO, TP_CONTR, COD_2, COD_3, FACTOR) VALUES"
    " ('F1', 'Alba', 'Ana', 'QUIN', '01', ' ', '2024-04-01', NULL, '', 'C1', 'FIJ', 'K', 'L', ''),"
    " ('P2', 'Bernal', 'Luis', 'QUIN', '01', ' ', '2020-01-01', NULL, '', 'C2', 'IND', 'K', 'L',"
    " 'F2'),"
    " ('S5', 'Caro', 'Eva', 'QUIN', '01', ' ', '2021-07-01', NULL, '', 'C1', '', '', '', ''),"
    " ('C3', 'Castro', 'Ivan', 'QUIN', '01', ' ', '2022-03-01', '2024-05-01', '', 'C3', '',"
    " '', '', ''),"
    " ('D4', 'Duque', 'Olga', 'QUIN', '01', ' ', '2024-05-01', NULL, '4', 'C4', '', '', '', ''),"
    " ('X9', 'Zea', 'Ines', 'QUIN', '02', ' ', '2020-01-01', NULL, '', 'C1', '', '', '', '');"
    "INSERT INTO HSL VALUES ('F1', '2023-01-01', 2400000), ('P2', '2023-01-01', 1500000),"
    " ('C3', '2023-01-01', 1200000), ('C3', '2024-05-01', 1800000),"
    " ('D4', '2024-05-01', 1200000), ('X9', '2023-01-01', 1000000);"
    "INSERT INTO EMR VALUES ('D4', '2023-09-01', '2024-02-29');"
    "INSERT INTO ACU VALUES ('P2', 'SAL', '2024-01-31', 1000000, 96),"
    " ('P2', 'SAL', '2024-03-31', 1200000, 96), ('P2', 'SAL', '2024-05-15', 1100000, 88),"
    " ('P2', 'AUS', '2024-02-10', 0, 16), ('D4', 'SAL', '2024-02-15', 500000, 80),"
    " ('D4', 'SAL', '2024-05-15', 600000, 80);"
    // A novelty of another run, which the run must leave alone.
    "INSERT INTO NVN (TIPO_NOM, CLASE_NOM, SECUENCIA, ENVIO, ANO, MES, PRD, EMPLEADO, CONCEPTO,"
    " HORAS, VALOR) VALUES ('QUIN', '01', 1, '1', '2023', '12', '02', 'P2', 'PRIM', 8, 5);"
    "INSERT INTO RRU (LINEA) VALUES ('an earlier line');";

struct Outcome {
  bool committed = false;
  std::string message;  // why the run was not committed
  std::string clipboard;
  bool fired = false;
  int64_t operations = 0;
};

class FaultLoopTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    db_ = database_.OpenWithSchema();
    ASSERT_NE(db_, nullptr);
    testing::Exec(*db_, kCompany);
  }
  void TearDown() override {
    ThisHost().Attach(nullptr);
    db_.reset();
    ResetRoutineCaches();
  }

  // The host positioned for the run, as the command leaves it.
  void Position(Host& h) {
    h.run = RunState();
    h.device = DeviceRequest();
    h.device.destination = "Archivo";
    h.device.output = database_.File("prima");
    h.GLO = Glo();
    h.EMP = EmpRecord();
    h.VSY = VsyRecord();
    h.TNM = TnmRecord();
    h.TNM.TIPO_NOM.Set("QUIN");
    h.TNM.HRS_DIA = 8;
    h.TNM.DIAS_P = 15;
    h.CPT = CptRecord();
    h.CPT.CODIGO.Set("PRIM");
    h.CPR = CprRecord();
    h.CPR.CODIGO.Set("02");
    h.CPR.F_INICIAL = TableDateOf(DayNumber(2024, 6, 16));
    h.CPR.F_FINAL = TableDateOf(DayNumber(2024, 6, 30));
    Glo& g = h.GLO;
    g.TIPO_NOM.Set("QUIN");
    g.CLASE_NOM.Set("01");
    g.ANO.Set("2024");
    g.MES.Set("06");
    g.PRD.Set("02");
    g.ENVIO.Set("1");
    g.EMPRESA.Set("Acme");
    g.USUARIO.Set("nomina");
  }

  // One run in one transaction on the database failing as asked.
  Outcome Run(int64_t fail_at, bool persistent) {
    Engine& real = *db_;
    FaultyEngine faulty(&real, fail_at, persistent);
    Host& h = ThisHost();
    Position(h);
    Outcome out;
    Status st = faulty.Begin();
    if (!st.ok) {
      out.message = "cannot begin the run: " + st.message;
    } else {
      h.Attach(&faulty);
      ResetRoutineCaches();
      RunProcedure();
      h.Attach(nullptr);
      if (h.run.stopped) {
        faulty.Rollback();
        out.message = h.run.stop_message;
        out.clipboard = h.run.clipboard;
      } else if (st = faulty.Commit(); !st.ok) {
        faulty.Rollback();
        out.message = "cannot commit the run: " + st.message;
      } else {
        out.committed = true;
      }
    }
    out.fired = faulty.fired();
    out.operations = faulty.operations();
    return out;
  }

  testing::TestDatabase database_{GetParam()};
  std::unique_ptr<Engine> db_;
};

TEST_P(FaultLoopTest, EveryFaultLeavesTheDatabaseAsItWas) {
  Engine& db = *db_;
  const std::vector<std::string> before = Dump(db);

  // The run untouched, for the count of its operations and its result.
  Outcome clean = Run(0, false);
  ASSERT_TRUE(clean.committed) << clean.message;
  ASSERT_FALSE(clean.fired);
  const std::vector<std::string> novelties = Dump(db, {"NVN"});
  const std::vector<std::string> trace =
      testing::QueryRows(db, "SELECT LINEA FROM RRU ORDER BY ID");
  ASSERT_EQ(novelties.size(), 1 + 1 + 4u);
  ASSERT_GT(trace.size(), 40u);
  testing::Exec(db,
                "DELETE FROM NVN WHERE ANO = '2024'; DELETE FROM RRU WHERE LINEA <> 'an earlier "
                "line'");
  const std::vector<std::string> nvn_before = Dump(db, {"NVN"});

  for (bool persistent : {false, true}) {
    for (int64_t n = 1;; ++n) {
      SCOPED_TRACE((persistent ? "from operation " : "operation ") + std::to_string(n));
      Outcome out = Run(n, persistent);
      if (!out.fired) {
        // Past the last operation: the run goes through as the clean one.
        ASSERT_TRUE(out.committed) << out.message;
        EXPECT_EQ(n, clean.operations + 1);
        EXPECT_EQ(Dump(db, {"NVN"}), novelties);
        EXPECT_EQ(testing::QueryRows(db, "SELECT LINEA FROM RRU ORDER BY ID"), trace);
        testing::Exec(db,
                      "DELETE FROM NVN WHERE ANO = '2024'; DELETE FROM RRU WHERE LINEA <> 'an "
                      "earlier line'");
        break;
      }
      ASSERT_FALSE(out.committed) << "a run with a failed operation was committed";
      EXPECT_TRUE(out.message.find("injected fault") != std::string::npos ||
                  (!out.clipboard.empty() && out.message == out.clipboard))
          << out.message;
      ASSERT_EQ(Dump(db), before);
      ASSERT_LE(n, clean.operations);
    }
  }
  EXPECT_EQ(Dump(db, {"NVN"}), nvn_before);
}

INSTANTIATE_TEST_SUITE_P(Engines, FaultLoopTest, ::testing::ValuesIn(testing::TestEngines()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace tavlo
