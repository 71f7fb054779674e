// A small company for the tests of the bonus computation: one payroll type
// of 8 hours a day and 15 days a period, the concept PRIM, the period 02 of
// June 2024 (16th to 30th), the first semester of 2024, and helpers to add
// employees, salaries, spells and pay records and to read back RRU and NVN.
//
// Thread safety: uses the calling thread's host.
// Failure contract: SQL errors fail the test.
#ifndef TAVLO_BONUS_BONUS_TESTING_H_
#define TAVLO_BONUS_BONUS_TESTING_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "procedure/run_testing.h"
#include "report/output.h"
#include "tavlo/calendar.h"
#include "tavlo/host.h"
#include "tavlo/routines.h"
#include "tests/testing/testing.h"

namespace tavlo {

inline Long Day(int y, int m, int d) { return DayNumber(y, m, d); }

class BonusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = testing::NewDatabase(dir_.File("t.db"));
    ASSERT_TRUE(db_);
    Sql("INSERT INTO VSY (EMPRESA, COD_EXCL) VALUES ('Acme', '');"
        "INSERT INTO TNM VALUES ('QUIN', 'Quincenal', 8, 15);"
        "INSERT INTO CPT VALUES ('PRIM', 'Prima', 0);"
        "INSERT INTO CPR VALUES ('02', 'QUIN', '2024', '06', '02', '2024-06-16', '2024-06-30');"
        "INSERT INTO CTB VALUES ('FIJ', 'Fijo', 'S'), ('IND', 'Indefinido', 'N');"
        "INSERT INTO AGR VALUES ('BA', 'SAL'), ('BH', 'SAL'), ('AU', 'AUS'), ('AC', 'PRI'),"
        " ('PR', 'SAL');");
    Host& h = ThisHost();
    h.Attach(db_.get());
    ResetRoutineCaches();
    h.run = RunState();
    h.device = DeviceRequest();
    h.GLO = Glo();
    h.EMP = EmpRecord();
    h.VSY = VsyRecord();
    PositionOnPeriod(h);
    Glo& g = h.GLO;
    g.F_INICIAL = h.CPR.F_INICIAL;
    g.F_FINAL = h.CPR.F_FINAL;
    g.TAB_C[0].CODIGO.Set("PRIM");
    f_ = std::make_unique<Frame>(h);
    Frame& f = *f_;
    f.sql1 = std::make_unique<char[]>(kSqlBufferSize);
    f.sql2 = std::make_unique<char[]>(kSqlBufferSize);
    f.sql1[0] = '\0';
    f.sql2[0] = '\0';
    f.work = std::make_unique<WorkArea>();
    f.progress = std::make_unique<ProgressWindow>();
    f.progress->Prepare(&f.thermometer);
    f.SEC_NOV = 1;
  }

  void TearDown() override {
    f_.reset();
    ThisHost().Attach(nullptr);
    ResetRoutineCaches();
  }

  void Sql(const std::string& sql) { testing::Exec(*db_, sql); }
  std::vector<std::string> Rows(const std::string& sql) { return testing::QueryRows(*db_, sql); }

  // A concept variable of PRIM; `employee` empty for the general value.
  void Var(const std::string& name, const std::string& value, const std::string& employee = "") {
    Sql("INSERT OR REPLACE INTO CVR VALUES ('PRIM', '" + name + "', '" + employee + "', '" + value +
        "');");
  }

  // The first semester of 2024: 15 days paid for 180, at least 90 days,
  // accumulation from January, projection over June, two periods sampled.
  void Semester(const std::string& tipo_sal) {
    Var("F_IniSem", "2024-01-01");
    Var("F_FinalSem", "2024-06-30");
    Var("Dias_Sem", "180");
    Var("Dias_Pag", "15");
    Var("Dias_Minimos", "90");
    Var("Tipo_Sal", tipo_sal);
    Var("F_IniAcu", "2024-01-01");
    Var("F_InicialPr", "2024-06-01");
    Var("F_FinalPr", "2024-06-30");
    Var("PrdPry", "2");
    Var("Dias_Cambio", "90");
    Var("Agrup_Cpt_BA", "BA");
    Var("Agrup_Cpt_BH", "BH");
    Var("Agrup_Cpt_AU", "AU");
    Var("Agrup_Cpt_AC", "AC");
    Var("Agrup_Cpt_PR", "PR");
  }

  // An active employee of the run's type and class.
  void Employee(const std::string& code, const std::string& surname, const std::string& seniority,
                const std::string& more_columns = "", const std::string& more_values = "") {
    Sql("INSERT INTO EMP (EMPLEADO, APELLIDO, NOMBRE, TIPO_NOM, CLASE_NOM, ESTADO, F_ANTIGUEDAD,"
        " CCOSTO, COD_2, COD_3" +
        more_columns + ") VALUES ('" + code + "', '" + surname + "', 'N" + code +
        "', 'QUIN', '01', ' ', '" + seniority + "', 'CC" + code + "', 'K2" + code + "', 'K3" +
        code + "'" + more_values + ");");
  }
  void Salary(const std::string& code, const std::string& date, double amount) {
    Sql("INSERT INTO HSL VALUES ('" + code + "', '" + date + "', " + std::to_string(amount) + ");");
  }
  void Pay(const std::string& code, const std::string& concept_code, const std::string& date,
           double value, double hours) {
    Sql("INSERT INTO ACU VALUES ('" + code + "', '" + concept_code + "', '" + date + "', " +
        std::to_string(value) + ", " + std::to_string(hours) + ");");
  }

  // Makes `code` the current employee, as the employee loop would.
  void Position(const std::string& code) {
    Host& h = ThisHost();
    ASSERT_TRUE(h.emp.Send("SELECT * FROM EMP WHERE EMPLEADO = '" + code + "'").ok());
    ASSERT_TRUE(h.emp.Next()) << code;
    h.emp.Close();  // no statement left open on the database
  }

  std::vector<std::string> Trace() { return Rows("SELECT LINEA FROM RRU ORDER BY ID"); }

  struct Novelty {
    double secuencia;
    std::string empleado;
    double valor;
    double horas;
  };
  std::vector<Novelty> Novelties() {
    std::vector<Novelty> out;
    std::unique_ptr<ResultSet> rows;
    Status s = db_->Query("SELECT SECUENCIA, EMPLEADO, VALOR, HORAS FROM NVN ORDER BY SECUENCIA",
                          {}, &rows);
    EXPECT_TRUE(s.ok()) << s.message();
    if (!s.ok()) return out;
    while (rows->Next()) {
      out.push_back({rows->Real(0), rows->Text(1), rows->Real(2), rows->Real(3)});
    }
    return out;
  }

  Frame& f() { return *f_; }
  WorkArea& w() { return *f_->work; }
  Host& h() { return ThisHost(); }

  testing::TempDir dir_;
  std::unique_ptr<Engine> db_;
  std::unique_ptr<Frame> f_;
};

}  // namespace tavlo

#endif  // TAVLO_BONUS_BONUS_TESTING_H_
