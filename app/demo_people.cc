#include "app/demo_people.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tavlo/calendar.h"

namespace tavlo::app {
namespace {

Long D(int y, int m, int d) { return DayNumber(y, m, d); }

const Long kYearStart = D(2026, 1, 1);
const Long kSemesterStart = D(2026, 7, 1);
const Long kPayEnd = D(2026, 11, 30);

const char* const kSurnames[] = {
    "García",    "Rodríguez",  "Martínez", "López",    "González", "Hernández", "Pérez",
    "Sánchez",   "Ramírez",    "Torres",   "Flórez",   "Díaz",     "Gómez",     "Muñoz",
    "Rojas",     "Vargas",     "Castro",   "Ortiz",    "Moreno",   "Jiménez",   "Suárez",
    "Restrepo",  "Cárdenas",   "Londoño",  "Quintero", "Ospina",   "Valencia",  "Peña",
    "Castañeda", "Villamizar", "Zuluaga",  "Arango",   "Betancur", "Salazar",   "Mejía",
    "Ríos",      "Navarro",    "Acosta",   "Cuéllar",  "Ibáñez"};
const char* const kGivenNames[] = {
    "Juan",      "María",   "Carlos",    "Ana",     "Luis",  "Laura",  "Andrés", "Paula",
    "Jorge",     "Diana",   "Felipe",    "Camila",  "José",  "Sofía",  "Miguel", "Valentina",
    "Santiago",  "Daniela", "Alejandro", "Natalia", "Óscar", "Lucía",  "Julián", "Mónica",
    "Sebastián", "Ángela",  "Hernán",    "Claudia", "Iván",  "Beatriz"};
const char* const kCentres[] = {"ADM-01", "PRD-01", "PRD-02", "VEN-01", "LOG-01", "MNT-01"};
const char* const kBranches[] = {"BOG", "MED", "CAL", "BAQ", "BUC"};
const double kMonthlySalaries[] = {1423500, 1423500, 1650000, 1900000, 2300000, 2800000,
                                   3400000, 4200000, 5500000, 7800000, 11500000};

double PeriodDays(const DemoEmployee& e) { return e.tipo_nom == "MENS" ? 30 : 15; }

double Round(double v) { return std::round(v); }

// The salary of the period in force on `day` (the first one before any).
double SalaryOn(const DemoEmployee& e, Long day) {
  double s = e.salaries.empty() ? 0 : e.salaries.front().second;
  for (const auto& [from, salary] : e.salaries) {
    if (from <= day) s = salary;
  }
  return s;
}

// Salary history: the monthly salary now, reached through raises on `raises`.
void SetSalaries(DemoEmployee& e, double monthly, Long since, std::vector<Long> raises,
                 DemoRandom& rng) {
  std::sort(raises.begin(), raises.end());
  raises.erase(std::unique(raises.begin(), raises.end()), raises.end());
  double per_period = e.tipo_nom == "MENS" ? monthly : monthly / 2;
  std::vector<double> amounts(raises.size() + 1);
  amounts.back() = Round(per_period);
  for (size_t i = raises.size(); i > 0; --i) {
    amounts[i - 1] = Round(amounts[i] / (1.04 + rng.Below(9) / 100.0) / 100) * 100;
  }
  e.salaries.clear();
  e.salaries.push_back({since, amounts[0]});
  for (size_t i = 0; i < raises.size(); ++i) e.salaries.push_back({raises[i], amounts[i + 1]});
  e.last_raise = raises.empty() ? 0 : raises.back();
}

struct PayStyle {
  int overtime = 25;  // per cent of periods
  int absence = 4;
  int sickness = 3;
  double salary_share = 1.0;  // of the salary history, for earlier spells
};

// Pay and hours of every payroll period of 2026 up to November that overlaps
// `from`..`to`, dated the period's last day (or `to`).
void AddPay(DemoEmployee& e, Long from, Long to, const PayStyle& style, DemoRandom& rng) {
  if (e.salaries.empty()) return;
  from = std::max(from, kYearStart);
  to = std::min(to, kPayEnd);
  bool monthly = e.tipo_nom == "MENS";
  double hours_per_period = PeriodDays(e) * 8;
  for (int month = 1; month <= 11; ++month) {
    Long month_end = D(2026, month, DaysInMonth(2026, month));
    std::vector<std::pair<Long, Long>> periods;
    if (monthly) {
      periods.push_back({D(2026, month, 1), month_end});
    } else {
      periods.push_back({D(2026, month, 1), D(2026, month, 15)});
      periods.push_back({D(2026, month, 16), month_end});
    }
    for (auto [start, end] : periods) {
      Long a = std::max(start, from), b = std::min(end, to);
      if (a > b) continue;
      double share = double(b - a + 1) / double(end - start + 1);
      double salary = SalaryOn(e, b) * style.salary_share;
      double hourly = salary / hours_per_period;
      e.pay.push_back({"SBAS", b, Round(salary * share), hours_per_period * share});
      if (rng.Chance(style.overtime)) {
        double h = double(rng.Between(2, 16));
        e.pay.push_back({"HEXD", b, Round(hourly * 1.25 * h), h});
      }
      if (e.ccosto.starts_with("PRD") && rng.Chance(20)) {
        e.pay.push_back({"RNOC", b, Round(hourly * 0.35 * double(rng.Between(8, 40))), 0});
      }
      if (e.ccosto.starts_with("VEN") && end == month_end) {
        e.pay.push_back({"COMI", b, double(rng.Between(15, 180)) * 10000, 0});
      }
      if (rng.Chance(style.absence)) {
        double h = double(8 * rng.Between(1, 3));
        e.pay.push_back({"AUSN", b, -Round(hourly * h), h});
      }
      if (rng.Chance(style.sickness)) {
        double days = double(rng.Between(1, 5));
        e.pay.push_back({"INCA", b, Round(hourly * 8 * days * 2 / 3), 8 * days});
      }
    }
  }
}

// The first semester's bonus, paid on the 30th of June.
void AddJuneBonus(DemoEmployee& e) {
  Long june = D(2026, 6, 30);
  if (e.hired > june || e.salaries.empty()) return;
  Long from = std::max(e.hired, kYearStart);
  double days = std::min(180.0, double(june - from + 1));
  double monthly = e.tipo_nom == "MENS" ? SalaryOn(e, june) : 2 * SalaryOn(e, june);
  e.pay.push_back({"PRIM", june, Round(monthly / 2 * days / 180), 0});
}

DemoEmployee Base(int64_t index, DemoRandom& rng) {
  DemoEmployee e;
  char code[24];
  std::snprintf(code, sizeof code, "E%06lld", static_cast<long long>(index + 1));
  e.code = code;
  e.apellido = std::string(rng.Pick(kSurnames)) + " " + rng.Pick(kSurnames);
  e.nombre = rng.Pick(kGivenNames);
  if (rng.Chance(40)) e.nombre += std::string(" ") + rng.Pick(kGivenNames);
  e.ccosto = rng.Pick(kCentres);
  e.cod_2 = rng.Pick(kBranches);
  std::snprintf(code, sizeof code, "PRY-%03lld", static_cast<long long>(rng.Between(1, 40)));
  e.cod_3 = code;
  e.sal_a = "SA0" + std::to_string(rng.Between(1, 3));
  e.sal_b = "SB0" + std::to_string(rng.Between(1, 3));
  e.factor = "F100";
  e.rel_sindical.assign(1, '2');
  return e;
}

// A long-standing employee with a full year of pay: the starting point of
// every special case.
DemoEmployee Plain(int64_t index, DemoRandom& rng) {
  DemoEmployee e = Base(index, rng);
  e.hired = D(2015, 3, 2);
  SetSalaries(e, 2400000, e.hired, {D(2025, 1, 1), D(2026, 1, 1)}, rng);
  return e;
}

void FullPay(DemoEmployee& e, DemoRandom& rng) {
  AddPay(e, e.hired, kPayEnd, PayStyle(), rng);
  AddJuneBonus(e);
}

// An earlier spell, with its pay in 2026 when it falls there.
void AddSpell(DemoEmployee& e, Long start, Long end, DemoRandom& rng, bool bonus_paid = false) {
  e.spells.push_back({start, end});
  if (end == 0) return;
  PayStyle style;
  style.salary_share = 0.9;
  AddPay(e, start, end, style, rng);
  if (bonus_paid) {
    double per_period = SalaryOn(e, start) * 0.9;
    e.pay.push_back({"PRIM", end, Round(per_period / 3), 0});
  }
}

DemoEmployee SpecialCase(int64_t index, DemoRandom& rng) {
  DemoEmployee e = Plain(index, rng);
  auto hire = [&](Long day) {
    e.hired = day;
    SetSalaries(e, 2100000, day, {}, rng);
  };
  bool pay = true;
  switch (index) {
    case 0:  // the ordinary case: average salary with projection
      break;
    case 1:  // fixed salary by the employee's own variable
      e.variables.push_back({"Tipo_Sal", "F"});
      break;
    case 2:  // not to be paid in this run
      e.variables.push_back({"NPag", "S"});
      break;
    case 3:  // no salary history at all
      e.salaries.clear();
      e.last_raise = 0;
      pay = false;
      break;
    case 4:  // a salary history that starts only after the period
      SetSalaries(e, 2100000, D(2027, 1, 18), {}, rng);
      e.last_raise = D(2027, 1, 18);
      pay = false;
      break;
    case 5:  // retired
      e.estado.assign(1, 'R');
      break;
    case 6:  // another payroll class
      e.clase_nom = "02";
      break;
    case 7:  // excluded by the company's exclusion code
      e.cod_excl = "EXC";
      break;
    case 8:  // an exclusion code that is not the company's
      e.cod_excl = "OTR";
      break;
    case 9:  // hired late in the semester: too few days, no union relation
      hire(D(2026, 12, 10));
      break;
    case 10:  // hired late on a fixed contract: paid regardless of the days
      hire(D(2026, 12, 10));
      e.tp_contr = "FIJ";
      break;
    case 11:  // union "4": an earlier spell into the semester brings the days up
      hire(D(2026, 12, 5));
      e.rel_sindical.assign(1, '4');
      AddSpell(e, D(2025, 2, 3), D(2026, 9, 30), rng);
      break;
    case 12:  // union "1": the earlier spell had its bonus paid already
      hire(D(2026, 12, 5));
      e.rel_sindical.assign(1, '1');
      AddSpell(e, D(2026, 7, 15), D(2026, 8, 31), rng, /*bonus_paid=*/true);
      break;
    case 13:  // union "1": spells that ended on or before the semester start
      hire(D(2026, 12, 5));
      e.rel_sindical.assign(1, '1');
      AddSpell(e, D(2020, 2, 3), D(2023, 5, 31), rng);
      AddSpell(e, D(2024, 1, 15), D(2026, 7, 1), rng);
      break;
    case 14:  // fixed contract starting after the semester: negative days
      e.hired = D(2027, 1, 11);
      SetSalaries(e, 2600000, D(2026, 12, 15), {}, rng);
      e.tp_contr = "FIJ";
      pay = false;
      break;
    case 15:  // hired on the first day of the semester
      hire(D(2026, 7, 1));
      break;
    case 16:  // hired on a 31st
      hire(D(2026, 8, 31));
      break;
    case 17:  // a recent raise and no pay recorded: fallback with blend
      SetSalaries(e, 2600000, e.hired, {D(2024, 1, 1), D(2026, 11, 1)}, rng);
      pay = false;
      break;
    case 18:  // raised on the last day of the semester, no pay recorded
      SetSalaries(e, 2600000, e.hired, {D(2025, 1, 1), D(2026, 12, 31)}, rng);
      pay = false;
      break;
    case 19:  // only a negative adjustment in the accumulation range
      e.pay.push_back({"SBAS", D(2026, 8, 15), -50000, 0});
      pay = false;
      break;
    case 20:  // a contract type without its row, hired late
      hire(D(2026, 12, 10));
      e.tp_contr = "TEMP";
      break;
    case 21:  // an unknown factor code
      e.factor = "F999";
      break;
    case 22:  // no factor code
      e.factor = "";
      break;
    case 23:  // the monthly payroll
      e.tipo_nom = "MENS";
      SetSalaries(e, 3100000, e.hired, {D(2026, 1, 1)}, rng);
      break;
    case 24:  // hired inside the accumulation range
      hire(D(2026, 9, 15));
      break;
    case 25: {  // long absences in the semester
      FullPay(e, rng);
      for (int month = 7; month <= 11; ++month) {
        e.pay.push_back({"AUSN", D(2026, month, 20), -200000, 40});
      }
      pay = false;
      break;
    }
    case 26:  // "p" in lower case is not the average way
      e.variables.push_back({"Tipo_Sal", "p"});
      break;
    case 27:  // "s" in lower case does not skip
      e.variables.push_back({"NPag", "s"});
      break;
    case 28:  // hired on the 31st of the semester's first month
      hire(D(2026, 7, 31));
      break;
    case 29:  // apprentice: fixed contract type, hired late
      hire(D(2026, 11, 25));
      e.tp_contr = "APR";
      break;
    case 30:  // union "4", too few days and no earlier spell
      hire(D(2026, 12, 5));
      e.rel_sindical.assign(1, '4');
      break;
    case 31:  // union "1": a spell that began before the semester
      hire(D(2026, 12, 16));
      e.rel_sindical.assign(1, '1');
      AddSpell(e, D(2026, 6, 1), D(2026, 7, 20), rng);
      break;
    case 32:  // union "4": two spells inside the semester
      hire(D(2026, 12, 20));
      e.rel_sindical.assign(1, '4');
      AddSpell(e, D(2026, 7, 6), D(2026, 8, 14), rng);
      AddSpell(e, D(2026, 9, 1), D(2026, 10, 31), rng);
      break;
    case 33:  // union "1": a spell without a retirement date
      hire(D(2026, 12, 10));
      e.rel_sindical.assign(1, '1');
      AddSpell(e, D(2019, 4, 1), 0, rng);
      break;
  }
  if (pay) FullPay(e, rng);
  return e;
}

Long RandomHire(DemoRandom& rng) {
  int64_t r = rng.Below(100);
  if (r < 68) return Long(rng.Between(D(2000, 1, 3), D(2025, 12, 31)));
  if (r < 88) return Long(rng.Between(kYearStart, D(2026, 6, 30)));
  if (r < 98) return Long(rng.Between(kSemesterStart, D(2026, 12, 26)));
  return Long(rng.Between(D(2027, 1, 4), D(2027, 1, 29)));
}

DemoEmployee RandomEmployee(int64_t index, DemoRandom& rng) {
  DemoEmployee e = Base(index, rng);
  if (rng.Chance(20)) e.tipo_nom = "MENS";
  if (rng.Chance(4)) e.clase_nom = "02";
  if (rng.Chance(3)) e.estado.assign(1, 'R');
  int64_t r = rng.Below(100);
  e.rel_sindical = std::string(r < 15 ? "1" : r < 25 ? "4" : r < 50 ? "2" : "");
  r = rng.Below(100);
  e.tp_contr = r < 60   ? "IND"
               : r < 78 ? "FIJ"
               : r < 88 ? "OBR"
               : r < 94 ? "APR"
               : r < 97 ? "PRE"
                        : "TEMP";
  r = rng.Below(100);
  e.factor = r < 55   ? "F100"
             : r < 65 ? "F090"
             : r < 75 ? "F110"
             : r < 80 ? "F075"
             : r < 98 ? ""
                      : "F999";
  r = rng.Below(100);
  e.cod_excl = r < 2 ? "EXC" : r < 3 ? "OTR" : "";

  e.hired = RandomHire(rng);
  Long signed_on =
      e.hired > D(2026, 12, 31) ? Long(rng.Between(D(2026, 12, 1), D(2026, 12, 30))) : e.hired;
  double monthly =
      std::round(rng.Pick(kMonthlySalaries) * (1 + rng.Below(15) / 100.0) / 1000) * 1000;
  std::vector<Long> raises;
  for (int year = std::max(Civil(e.hired).year + 1, 2022); year <= 2026; ++year) {
    if (rng.Chance(80)) raises.push_back(D(year, 1, 1));
  }
  if (rng.Chance(12) && e.hired < D(2026, 8, 1)) {
    raises.push_back(Long(rng.Between(std::max(e.hired + 31, D(2026, 9, 1)), D(2026, 12, 31))));
  }
  if (rng.Chance(3)) raises.push_back(D(2027, 1, 1));
  SetSalaries(e, monthly, signed_on, raises, rng);
  if (e.last_raise == D(2027, 1, 1)) {
    e.last_raise = e.salaries.size() > 2 ? e.salaries[e.salaries.size() - 2].first : 0;
  }
  if (rng.Chance(2)) {
    e.salaries.clear();
    e.last_raise = 0;
  }

  bool union_member = e.rel_sindical == "1" || e.rel_sindical == "4";
  if (union_member && e.hired >= kSemesterStart + 20 && e.hired <= D(2026, 12, 31) &&
      rng.Chance(60)) {
    Long end = Long(rng.Between(kSemesterStart + 1, e.hired - 10));
    Long start = end - Long(rng.Between(60, 2000));
    AddSpell(e, start, end, rng, rng.Chance(20));
  } else if (rng.Chance(8) && e.hired > D(2004, 1, 1)) {
    Long end = e.hired - Long(rng.Between(30, 1000));
    AddSpell(e, end - Long(rng.Between(200, 1800)), end, rng);
  }

  if (!e.salaries.empty() && !rng.Chance(3)) {
    PayStyle style;
    style.overtime = int(rng.Between(0, 50));
    AddPay(e, e.hired, kPayEnd, style, rng);
    AddJuneBonus(e);
  }
  if (rng.Chance(5)) e.variables.push_back({"Tipo_Sal", "F"});
  if (rng.Chance(1)) e.variables.push_back({"NPag", "N"});
  return e;
}

}  // namespace

int DemoSpecialCases() { return 34; }

DemoEmployee MakeDemoEmployee(int64_t index, DemoRandom& rng) {
  return index < DemoSpecialCases() ? SpecialCase(index, rng) : RandomEmployee(index, rng);
}

}  // namespace tavlo::app
