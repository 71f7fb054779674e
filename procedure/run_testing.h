// A small company and one run of it done as the `tavlo run` command does it,
// for the tests of whole runs in this folder.
//
// Thread safety: a run works on the calling thread's host.
// Failure contract: SQL errors fail the test.
#ifndef TAVLO_PROCEDURE_RUN_TESTING_H_
#define TAVLO_PROCEDURE_RUN_TESTING_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "procedure/entry.h"
#include "tavlo/calendar.h"
#include "tavlo/engine.h"
#include "tavlo/host.h"
#include "tavlo/routines.h"
#include "tavlo/staging.h"

namespace tavlo {

// Five employees of type QUIN, class 01, in the first semester of 2024, with
// the trace on for all: a fixed contract, an average with absences, one
// without salary, a salary change blended, and one whose earlier spell
// counts. One more is of another class and is left out.
inline constexpr char kCompany[] =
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
  bool fired = false;  // of a faulty engine
  int64_t operations = 0;
};

// Sets on `h` the payroll type QUIN (8 hours a day, 15 days a period), the
// concept PRIM and the period 02 of June 2024 (16th to 30th), class 01, first
// sending; other fields are left as they are.
inline void PositionOnPeriod(Host& h) {
  h.TNM.TIPO_NOM.Set("QUIN");
  h.TNM.HRS_DIA = 8;
  h.TNM.DIAS_P = 15;
  h.CPT.CODIGO.Set("PRIM");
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
}

// The host positioned for the run of kCompany (concept PRIM, period 02,
// class 01), as the command leaves it, with the text file `output`.syt.
inline void PositionForRun(Host& h, const std::string& output) {
  h.run = RunState();
  h.device = DeviceRequest();
  h.device.destination = "Archivo";
  h.device.output = output;
  h.GLO = Glo();
  h.EMP = EmpRecord();
  h.VSY = VsyRecord();
  h.TNM = TnmRecord();
  h.CPT = CptRecord();
  h.CPR = CprRecord();
  PositionOnPeriod(h);
  h.GLO.EMPRESA.Set("Acme");
  h.GLO.USUARIO.Set("nomina");
}

// One run on `db` in one transaction: begin, run, then commit and put the
// outputs in place, or roll back and drop them when the run was stopped or
// the commit failed. `rows_per_append` as RunState's, 0 for the run's own.
inline Outcome RunAsTheCommandDoes(Engine& db, const std::string& output,
                                   size_t rows_per_append = 0) {
  Host& h = ThisHost();
  PositionForRun(h, output);
  h.run.defer_outputs = true;
  h.run.rows_per_append = rows_per_append;
  Outcome out;
  Status st = db.Begin();
  if (!st.ok()) {
    out.message = "cannot begin the run: " + st.message();
    return out;
  }
  h.Attach(&db);
  RunProcedure();
  h.Attach(nullptr);
  if (h.run.stopped) {
    db.Rollback();
    out.message = h.run.stop_message;
    out.clipboard = h.run.clipboard;
  } else if (st = db.Commit(); !st.ok()) {
    db.Rollback();
    out.message = "cannot commit the run: " + st.message();
  } else {
    out.committed = true;
    PublishOutputs(h.run);
  }
  DiscardOutputs(h.run);
  return out;
}

}  // namespace tavlo

#endif  // TAVLO_PROCEDURE_RUN_TESTING_H_
