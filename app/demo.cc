/*
 * Fills the payroll tables with an invented company: fixed reference rows first, then employees
 * made one at a time with a seeded generator. FillDemo runs the steps; WriteEmployee spreads each
 * employee over the five batches of EmployeeTables, which hold rows back until a hundred are
 * waiting or Flush is called. The first Status that fails stops the work and is returned. No
 * transaction is opened or rolled back here, so after a failure the caller has to deal with rows
 * already sent.
 */
#include "app/demo.h"

#include "app/demo_people.h"
#include "app/demo_random.h"
#include "tavlo/calendar.h"

namespace tavlo::app {
namespace {

Value T(std::string s) { return Value::TextValue(std::move(s)); }
Value R(double v) { return Value::RealNumber(v); }
// Day 0 stands for no date and is stored as NULL; other days are stored as ISO text.
Value Day(Long day) { return day == 0 ? Value::Null() : Value::TextValue(IsoDate(day)); }

// Runs one statement per row of `rows`, stopping at the first error.
Status InsertAll(Engine& db, const char* sql, const std::vector<std::vector<Value>>& rows) {
  for (const auto& row : rows) {
    Status st = db.Exec(sql, row);
    // The rows before this one have been sent already and are not taken back.
    if (!st.ok()) return st;
  }
  return Status::Ok();
}

const char kCvrSql[] = "INSERT INTO CVR (CONCEPTO, VARIABLE, EMPLEADO, VALOR) VALUES (?, ?, ?, ?)";

// The company, its payroll types, periods, concepts and the bonus variables.
Status WriteCompany(Engine& db) {
  Status st = InsertAll(db, "INSERT INTO VSY (EMPRESA, COD_EXCL) VALUES (?, ?)",
                        {{T("Manufacturas del Valle S.A.S."), T("EXC")}});
  // Each block runs only while st is still good, so the first error skips the rest and reaches the
  // return unchanged.
  if (st.ok()) {
    st = InsertAll(db, "INSERT INTO TNM (TIPO_NOM, NOMBRE, HRS_DIA, DIAS_P) VALUES (?, ?, ?, ?)",
                   {{T("QUIN"), T("Nómina quincenal"), R(8), R(15)},
                    {T("MENS"), T("Nómina mensual"), R(8), R(30)}});
  }
  if (st.ok()) {
    // The second column repeats the payroll types QUIN and MENS written to TNM above; the codes 24
    // and 12 appear again in the summary text of FillDemo.
    st = InsertAll(
        db,
        "INSERT INTO CPR (CODIGO, TIPO_NOM, ANO, MES, PRD, F_INICIAL, F_FINAL)"
        " VALUES (?, ?, ?, ?, ?, ?, ?)",
        {{T("24"), T("QUIN"), T("2026"), T("12"), T("2"), T("2026-12-16"), T("2026-12-31")},
         {T("12"), T("MENS"), T("2026"), T("12"), T("1"), T("2026-12-01"), T("2026-12-31")}});
  }
  if (st.ok()) {
    // These codes are used again in the AGR rows below, and PRIM also in the variables and in
    // WriteEmployee, so a renamed concept must change in all of them.
    st = InsertAll(db, "INSERT INTO CPT (CODIGO, NOMBRE, VALOR) VALUES (?, ?, ?)",
                   {{T("PRIM"), T("Prima de servicios"), R(0)},
                    {T("SBAS"), T("Sueldo básico"), R(0)},
                    {T("HEXD"), T("Horas extra diurnas"), R(1.25)},
                    {T("RNOC"), T("Recargo nocturno"), R(0.35)},
                    {T("COMI"), T("Comisiones"), R(0)},
                    {T("INCA"), T("Incapacidad general"), R(0.6667)},
                    {T("AUSN"), T("Ausencia no remunerada"), R(0)}});
  }
  if (st.ok()) {
    st = InsertAll(db, "INSERT INTO CTB (CTBLLAVE, NOMBRE, FIJO) VALUES (?, ?, ?)",
                   {{T("IND"), T("Término indefinido"), T("N")},
                    {T("FIJ"), T("Término fijo"), T("S")},
                    {T("OBR"), T("Obra o labor"), T("")},
                    {T("APR"), T("Contrato de aprendizaje"), T("S")},
                    {T("PRE"), T("Prestación de servicios"), T("N")}});
  }
  if (st.ok()) {
    st = InsertAll(
        db, "INSERT INTO FAC (CODIGO, FACTOR) VALUES (?, ?)",
        {{T("F100"), R(1)}, {T("F090"), R(0.9)}, {T("F110"), R(1.1)}, {T("F075"), R(0.75)}});
  }
  if (st.ok()) {
    // One row for each pair of group and concept, so a concept may belong to several groups: SBAS
    // is in PBAS, HBAS and PPRY. The five group names must match the values of the Agrup_Cpt_
    // variables below.
    st = InsertAll(db, "INSERT INTO AGR (AGRUPACION, CONCEPTO) VALUES (?, ?)",
                   {{T("PBAS"), T("SBAS")},
                    {T("PBAS"), T("HEXD")},
                    {T("PBAS"), T("RNOC")},
                    {T("PBAS"), T("COMI")},
                    {T("PBAS"), T("INCA")},
                    {T("HBAS"), T("SBAS")},
                    {T("HBAS"), T("HEXD")},
                    {T("HBAS"), T("INCA")},
                    {T("AUSE"), T("AUSN")},
                    {T("PPRY"), T("SBAS")},
                    {T("PPRY"), T("HEXD")},
                    {T("PPRY"), T("COMI")},
                    {T("PPAG"), T("PRIM")}});
  }
  if (st.ok()) {
    std::vector<std::vector<Value>> rows;
    // Numbers and dates are given as text too, since VALOR of CVR is written as text for every
    // variable here.
    for (auto [name, value] :
         std::initializer_list<std::pair<const char*, const char*>>{{"F_IniSem", "2026-07-01"},
                                                                    {"F_FinalSem", "2026-12-31"},
                                                                    {"F_IniAcu", "2026-07-01"},
                                                                    {"F_InicialPr", "2026-12-01"},
                                                                    {"F_FinalPr", "2026-12-30"},
                                                                    {"Dias_Sem", "180"},
                                                                    {"Dias_Pag", "15"},
                                                                    {"Dias_Minimos", "30"},
                                                                    {"Tipo_Sal", "P"},
                                                                    {"PrdPry", "4"},
                                                                    {"Dias_Cambio", "90"},
                                                                    {"Agrup_Cpt_BA", "PBAS"},
                                                                    {"Agrup_Cpt_BH", "HBAS"},
                                                                    {"Agrup_Cpt_AU", "AUSE"},
                                                                    {"Agrup_Cpt_PR", "PPRY"},
                                                                    {"Agrup_Cpt_AC", "PPAG"},
                                                                    {"DEBUG", "0"}}) {
      rows.push_back({T("PRIM"), T(name), T(""), T(value)});
    }
    st = InsertAll(db, kCvrSql, rows);
  }
  return st;
}

// Rows of one table, sent kBatchRows to a statement: on a database server
// one round trip carries many rows. Each table gets its rows in the order
// they are added.
class BatchInsert {
 public:
  // head is the INSERT up to its column list, without VALUES, and columns must equal the number of
  // columns it names, since Flush builds the placeholders from that count. The engine is held by
  // reference and must outlive the batch.
  BatchInsert(Engine& db, std::string head, size_t columns)
      : db_(db), head_(std::move(head)), columns_(columns) {}

  // The row must hold exactly columns_ values; nothing checks this, and a short row would shift
  // the values of the rows after it. An error returned here belongs to the whole batch, so its
  // cause may be a row added much earlier.
  Status Add(std::vector<Value> row) {
    for (Value& v : row) values_.push_back(std::move(v));
    return ++rows_ == kBatchRows ? Flush() : Status::Ok();
  }

  Status Flush() {
    // An INSERT with no rows after VALUES is not valid SQL. The test also makes it harmless to
    // flush a table that got no rows or was just flushed.
    if (rows_ == 0) return Status::Ok();
    // With 3 columns and 2 rows the statement ends in "VALUES (?, ?, ?), (?, ?, ?)" and takes 6
    // values, in the order they were added.
    std::string one = "(?";
    for (size_t c = 1; c < columns_; ++c) one += ", ?";
    one += ")";
    std::string sql = head_ + " VALUES " + one;
    for (size_t r = 1; r < rows_; ++r) sql += ", " + one;
    Status st = db_.Exec(sql, values_);
    // Emptied even when the statement failed, so a failed batch is dropped and not sent again.
    values_.clear();
    rows_ = 0;
    return st;
  }

 private:
  // Together with the column count this sets how many values one statement binds: 100 rows of the
  // 17 columns of EMP make 1700. Databases limit that number, so check it before raising this.
  static constexpr size_t kBatchRows = 100;
  Engine& db_;
  std::string head_;
  size_t columns_;
  size_t rows_ = 0;
  // The values of the waiting rows laid end to end, rows_ times columns_ of them.
  std::vector<Value> values_;
};

// The employees' tables, filled through batches.
struct EmployeeTables {
  // The number after each column list is its count of columns; change both together, along with
  // the matching Add in WriteEmployee, which gives its values in the same order.
  explicit EmployeeTables(Engine& db)
      : emp(db,
            "INSERT INTO EMP (EMPLEADO, APELLIDO, NOMBRE, TIPO_NOM, CLASE_NOM, ESTADO,"
            " F_ANTIGUEDAD, F_ULT_SALAR, REL_SINDICAL, CCOSTO, TP_CONTR, COD_2, COD_3, SAL_A,"
            " SAL_B, FACTOR, COD_EXCL)",
            17),
        hsl(db, "INSERT INTO HSL (EMPLEADO, F_AUMENTO, SALARIO)", 3),
        emr(db, "INSERT INTO EMR (EMPLEADO, F_ANTIGUEDAD, F_RETIRO)", 3),
        acu(db, "INSERT INTO ACU (EMPLEADO, CONCEPTO, FECHA, VALOR, HORAS)", 5),
        cvr(db, "INSERT INTO CVR (CONCEPTO, VARIABLE, EMPLEADO, VALOR)", 4) {}

  Status Flush() {
    // Sends what is left, EMP first. During the run, however, the batches fill at different
    // speeds: ten employees with ten pay rows each fill a batch of ACU while EMP still holds ten
    // rows. Pay can therefore reach the database before its employee.
    for (BatchInsert* b : {&emp, &hsl, &emr, &acu, &cvr}) {
      Status st = b->Flush();
      if (!st.ok()) return st;
    }
    return Status::Ok();
  }

  BatchInsert emp, hsl, emr, acu, cvr;
};

Status WriteEmployee(EmployeeTables& t, const DemoEmployee& e, int64_t* pay_records) {
  // An employee without a raise has last_raise 0, and the hiring date then takes its place in
  // F_ULT_SALAR.
  Status st = t.emp.Add({T(e.code), T(e.apellido), T(e.nombre), T(e.tipo_nom), T(e.clase_nom),
                         T(e.estado), Day(e.hired), Day(e.last_raise != 0 ? e.last_raise : e.hired),
                         T(e.rel_sindical), T(e.ccosto), T(e.tp_contr), T(e.cod_2), T(e.cod_3),
                         T(e.sal_a), T(e.sal_b), T(e.factor), T(e.cod_excl)});
  for (const auto& [from, salary] : e.salaries) {
    // Tested before each Add, because assigning st again would hide an error from the Add before,
    // including the last one of the previous loop.
    if (!st.ok()) return st;
    st = t.hsl.Add({T(e.code), Day(from), R(salary)});
  }
  for (const DemoSpell& s : e.spells) {
    if (!st.ok()) return st;
    st = t.emr.Add({T(e.code), Day(s.start), Day(s.end)});
  }
  for (const DemoPay& p : e.pay) {
    if (!st.ok()) return st;
    st = t.acu.Add({T(e.code), T(p.concept_code), Day(p.day), R(p.valor), R(p.horas)});
  }
  *pay_records += static_cast<int64_t>(e.pay.size());
  for (const auto& [name, value] : e.variables) {
    if (!st.ok()) return st;
    st = t.cvr.Add({T("PRIM"), T(name), T(e.code), T(value)});
  }
  return st;
}

}  // namespace

// The summary is reset at the start and counts employees and pay records as they are handed to the
// batches, not as they reach the database, so its numbers hold only when the result is Ok. With
// employees at 0 only the company is written.
Status FillDemo(Engine& db, int64_t employees, uint64_t seed, DemoSummary* summary) {
  *summary = DemoSummary();
  summary->concept_code = "PRIM";
  summary->periods = "24 (QUIN), 12 (MENS)";
  Status st = WriteCompany(db);
  DemoRandom rng(seed);
  EmployeeTables tables(db);
  // An error from WriteCompany is still in st here and keeps the loop from starting.
  for (int64_t i = 0; i < employees && st.ok(); ++i) {
    DemoEmployee e = MakeDemoEmployee(i, rng);
    st = WriteEmployee(tables, e, &summary->pay_records);
    if (st.ok()) ++summary->employees;
  }
  // Up to 99 rows a table may still be waiting, and BatchInsert has no destructor that sends them,
  // so without this call they would be lost silently.
  if (st.ok()) st = tables.Flush();
  return st;
}

}  // namespace tavlo::app
