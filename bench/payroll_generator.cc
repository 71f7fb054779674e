/*
 * Loads a synthetic payroll inside one transaction: first the company-wide rows, then for each
 * employee a master row, two salary rows, pay and hours for the half months since hiring, and
 * sometimes an earlier spell. One seeded generator supplies every random choice and the dates hang
 * on 2026, so the same seed and employee count give the same rows. Adding, dropping or reordering
 * a draw changes what is drawn after it.
 */
#include "bench/payroll_generator.h"

#include <cstdio>
#include <string>
#include <vector>

#include "tavlo/calendar.h"

namespace tavlo::bench {
namespace {

// SplitMix64: the state moves by a fixed odd step and Next() scrambles a copy of it, so any seed
// works, zero included.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed) {}
  uint64_t Next() {
    uint64_t z = (s_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // Both ends count: Uniform(1, 40) is 1 + Next() % 40, so 1 to 40. hi must not be below lo; lo -
  // 1 would make the divisor zero.
  int Uniform(int lo, int hi) { return lo + static_cast<int>(Next() % (hi - lo + 1)); }

 private:
  uint64_t s_;
};

Value T(const std::string& s) { return Value::TextValue(s); }
Value R(double d) { return Value::RealNumber(d); }

const char* const kSurnames[] = {"Gomez", "Rodriguez", "Lopez",   "Martinez", "Garcia",
                                 "Perez", "Sanchez",   "Ramirez", "Torres",   "Diaz"};
const char* const kNames[] = {"Ana",   "Luis",  "Maria",  "Jorge", "Carmen",
                              "Pedro", "Lucia", "Andres", "Sofia", "Diego"};

// The Agrup_Cpt_ variables hold group codes whose concepts the AGR rows list: BA has SALB, HEXT
// and RECN. These concept codes must match the ones GeneratePayroll() writes to ACU.
Status Fixed(Engine& db) {
  return db.ExecScript(
      "INSERT INTO VSY (EMPRESA, COD_EXCL) VALUES ('Industrias de Prueba S.A.', 'EXC');"
      "INSERT INTO TNM VALUES ('QUIN', 'Quincenal', 8, 15);"
      "INSERT INTO CPT VALUES ('PRIM', 'Prima de servicios', 0);"
      "INSERT INTO CPR VALUES ('24', 'QUIN', '2026', '12', '02', '2026-12-16', '2026-12-31');"
      "INSERT INTO CTB VALUES ('IND', 'Indefinido', 'N');"
      "INSERT INTO CTB VALUES ('FIJ', 'Termino fijo', 'S');"
      "INSERT INTO FAC VALUES ('F1', 1.0);"
      "INSERT INTO AGR VALUES ('BA', 'SALB');"
      "INSERT INTO AGR VALUES ('BA', 'HEXT');"
      "INSERT INTO AGR VALUES ('BA', 'RECN');"
      "INSERT INTO AGR VALUES ('BH', 'SALB');"
      "INSERT INTO AGR VALUES ('BH', 'HEXT');"
      "INSERT INTO AGR VALUES ('AU', 'AUSE');"
      "INSERT INTO AGR VALUES ('PR', 'SALB');"
      "INSERT INTO AGR VALUES ('PR', 'RECN');"
      "INSERT INTO AGR VALUES ('AC', 'PRIA');"
      "INSERT INTO CVR VALUES ('PRIM', 'Agrup_Cpt_BA', '', 'BA');"
      "INSERT INTO CVR VALUES ('PRIM', 'Agrup_Cpt_BH', '', 'BH');"
      "INSERT INTO CVR VALUES ('PRIM', 'Agrup_Cpt_AU', '', 'AU');"
      "INSERT INTO CVR VALUES ('PRIM', 'Agrup_Cpt_PR', '', 'PR');"
      "INSERT INTO CVR VALUES ('PRIM', 'Agrup_Cpt_AC', '', 'AC');"
      "INSERT INTO CVR VALUES ('PRIM', 'F_IniSem', '', '2026-07-01');"
      "INSERT INTO CVR VALUES ('PRIM', 'F_FinalSem', '', '2026-12-31');"
      "INSERT INTO CVR VALUES ('PRIM', 'F_IniAcu', '', '2026-07-01');"
      "INSERT INTO CVR VALUES ('PRIM', 'F_InicialPr', '', '2026-12-16');"
      "INSERT INTO CVR VALUES ('PRIM', 'F_FinalPr', '', '2026-12-30');"
      "INSERT INTO CVR VALUES ('PRIM', 'PrdPry', '', '6');"
      "INSERT INTO CVR VALUES ('PRIM', 'Dias_Cambio', '', '90');"
      "INSERT INTO CVR VALUES ('PRIM', 'Dias_Sem', '', '180');"
      "INSERT INTO CVR VALUES ('PRIM', 'Dias_Pag', '', '15');"
      "INSERT INTO CVR VALUES ('PRIM', 'Dias_Minimos', '', '30');"
      "INSERT INTO CVR VALUES ('PRIM', 'Tipo_Sal', '', 'P');"
      "INSERT INTO CVR VALUES ('PRIM', 'DEBUG', '', '0');");
}

}  // namespace

Status GeneratePayroll(Engine& db, int64_t employees, uint64_t seed) {
  Rng rng(seed);
  Status st = db.Begin();
  if (!st.ok) return st;
  st = Fixed(db);
  if (!st.ok) return st;
  // The ten placeholders are bound by position, so columns and arguments must change together.
  // QUIN and F1 are keys of rows from Fixed().
  const std::string emp_sql =
      "INSERT INTO EMP (EMPLEADO, APELLIDO, NOMBRE, TIPO_NOM, CLASE_NOM, ESTADO, F_ANTIGUEDAD, "
      "F_ULT_SALAR, REL_SINDICAL, CCOSTO, TP_CONTR, COD_2, COD_3, SAL_A, SAL_B, FACTOR, COD_EXCL) "
      "VALUES (?, ?, ?, 'QUIN', '01', ' ', ?, ?, ?, ?, ?, ?, ?, 'A', 'B', 'F1', '')";
  const std::string hsl_sql = "INSERT INTO HSL VALUES (?, ?, ?)";
  const std::string acu_sql = "INSERT INTO ACU VALUES (?, ?, ?, ?, ?)";
  const std::string emr_sql = "INSERT INTO EMR VALUES (?, ?, ?)";
  const Long year_start = DayNumber(2026, 1, 1);
  for (int64_t i = 0; i < employees; ++i) {
    // Room for "B", the 19 digits of the largest int64_t and the terminator.
    char code[21];
    std::snprintf(code, sizeof code, "B%07lld", static_cast<long long>(i + 1));
    // One in ten is hired 150 to 360 days after 1 January 2026, at the latest on 27 December, so
    // even the last hire gets the 28 December pay rows.
    int hired_offset = rng.Uniform(0, 9) == 0 ? rng.Uniform(150, 360) : -rng.Uniform(10, 3000);
    Long hired = year_start + hired_offset;
    Long changed = year_start + rng.Uniform(0, 330);
    if (changed < hired) changed = hired;
    bool union_member = rng.Uniform(0, 9) < 2;
    // Braced items are evaluated left to right, which fixes the order of the draws. The % 10 must
    // match the length of both name arrays.
    st = db.Exec(
        emp_sql,
        {T(code), T(kSurnames[rng.Next() % 10]), T(kNames[rng.Next() % 10]), T(IsoDate(hired)),
         T(IsoDate(changed)), T(union_member ? "1" : "2"),
         T("CC" + std::to_string(rng.Uniform(1, 40))), T(rng.Uniform(0, 4) == 0 ? "FIJ" : "IND"),
         T(std::string("X") + std::to_string(i % 7)), T(std::string("Y") + std::to_string(i % 5))});
    if (!st.ok) return st;
    double salary = 1300000 + 50000.0 * rng.Uniform(0, 100);
    // The old salary, 90% of the new, starts at least 400 days before the year. The change falls
    // within the year, so the two rows of an employee never share a date.
    st =
        db.Exec(hsl_sql, {T(code), T(IsoDate(std::min(hired, year_start - 400))), R(salary * 0.9)});
    if (!st.ok) return st;
    st = db.Exec(hsl_sql, {T(code), T(IsoDate(changed)), R(salary)});
    if (!st.ok) return st;
    for (int period = 0; period < 24; ++period) {
      // Periods 0 and 1 are 15 and 28 January, period 23 is 28 December; day 28 exists in every
      // month.
      CivilDate d{2026, period / 2 + 1, period % 2 == 0 ? 15 : 28};
      Long day = DayNumber(d.year, d.month, d.day);
      // Skipped before the draws below, so a period ahead of hiring uses up no random numbers.
      if (day < hired) continue;
      std::string date = IsoDate(day);
      double half = salary / 2;
      // All five concepts get a row, even at zero. PRIA is paid only in period 11, 28 June; an
      // absence of 8 hours comes up once in 21 draws.
      const struct {
        const char* code;
        double value;
        double hours;
      } rows[] = {{"SALB", half, 120},
                  {"HEXT", rng.Uniform(0, 10) * 9000.0, 1.0 * rng.Uniform(0, 10)},
                  {"RECN", rng.Uniform(0, 5) * 4000.0, 0},
                  {"AUSE", 0, rng.Uniform(0, 20) == 0 ? 8.0 : 0.0},
                  {"PRIA", period == 11 ? half : 0, 0}};
      for (const auto& r : rows) {
        st = db.Exec(acu_sql, {T(code), T(r.code), T(date), R(r.value), R(r.hours)});
        if (!st.ok) return st;
      }
    }
    // About a third of the union members get a spell. It starts 400 to 900 days before hiring and
    // ends 5 to 60 days before, so it never overlaps the current employment.
    if (union_member && rng.Uniform(0, 2) == 0) {
      Long start = hired - rng.Uniform(400, 900);
      st = db.Exec(emr_sql, {T(code), T(IsoDate(start)), T(IsoDate(hired - rng.Uniform(5, 60)))});
      if (!st.ok) return st;
    }
  }
  return db.Commit();
}

}  // namespace tavlo::bench
