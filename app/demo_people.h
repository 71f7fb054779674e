// The employees of the demo company, one at a time: their master record,
// salary history, earlier spells, pay records and own concept variables.
//
// Thread safety: pure, given the generator.
// Failure contract: none.
#ifndef TAVLO_APP_DEMO_PEOPLE_H_
#define TAVLO_APP_DEMO_PEOPLE_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/demo_random.h"
#include "tavlo/types.h"

namespace tavlo::app {

struct DemoPay {
  const char* concept_code;
  Long day;
  double valor;
  double horas;
};

struct DemoSpell {
  Long start = 0;
  Long end = 0;  // 0: no retirement date recorded
};

struct DemoEmployee {
  std::string code, apellido, nombre;
  std::string tipo_nom = "QUIN", clase_nom = "01", estado = " ";
  Long hired = 0;
  Long last_raise = 0;  // 0: none
  std::string rel_sindical, ccosto, tp_contr = "IND", cod_2, cod_3, sal_a, sal_b, factor, cod_excl;
  std::vector<std::pair<Long, double>> salaries;  // HSL: from that day, salary of the period
  std::vector<DemoSpell> spells;
  std::vector<DemoPay> pay;
  std::vector<std::pair<std::string, std::string>> variables;  // CVR rows of the employee
};

// The number of special cases that open the company.
int DemoSpecialCases();

// Employee number `index` (from 0) of the company.
DemoEmployee MakeDemoEmployee(int64_t index, DemoRandom& rng);

}  // namespace tavlo::app

#endif  // TAVLO_APP_DEMO_PEOPLE_H_
