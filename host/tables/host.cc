/*
 * Wires each table to its record buffer and routes statements through one watching engine, which
 * notes failures in run.fault. Attach() swaps the engine under that watcher and hands the result
 * to the ten tables; ThisHost() gives each thread its own host.
 */
#include "tavlo/host.h"

#include "host/db/watched_engine.h"
#include "host/tables/employee_rows.h"

namespace tavlo {

Host::Host()
    : emp(DescOf<EmpRecord>(), &EMP),
      hsl(DescOf<HslRecord>(), &HSL),
      emr(DescOf<EmrRecord>(), &EMR),
      tnm(DescOf<TnmRecord>(), &TNM),
      cpt(DescOf<CptRecord>(), &CPT),
      cpr(DescOf<CprRecord>(), &CPR),
      ctb(DescOf<CtbRecord>(), &CTB),
      vsy(DescOf<VsyRecord>(), &VSY),
      nvn(DescOf<NvnRecord>(), &NVN),
      rru(DescOf<RruRecord>(), &RRU),
      watched_(std::make_unique<WatchedEngine>(&run.fault)) {
  ClearRecord(DescOf<NvnRecord>(), &NVN);
  auto* watched = static_cast<WatchedEngine*>(watched_.get());
  auto employees = std::make_unique<RequestedRows>(watched);
  // The raw pointer is taken before the move, which leaves `employees` null; the table then owns
  // the source.
  Slot<EmployeesSource>().rows = employees.get();
  emp.AnswerSends(std::move(employees));
  auto history = std::make_unique<EmployeeRows>(*this, watched, kSalaryHistoryRule);
  Slot<SalaryHistorySource>().rows = history.get();
  hsl.AnswerSends(std::move(history));
  auto spells = std::make_unique<EmployeeRows>(*this, watched, kPriorSpellsRule);
  Slot<PriorSpellsSource>().rows = spells.get();
  emr.AnswerSends(std::move(spells));
}

void Host::Attach(Engine* engine) {
  static_cast<WatchedEngine*>(watched_.get())->Watch(engine);
  // Detaching passes null on, not a watcher with nothing behind it.
  engine_ = engine != nullptr ? watched_.get() : nullptr;
  ++attachment_;
  for (Table* t : {&emp, &hsl, &emr, &tnm, &cpt, &cpr, &ctb, &vsy, &nvn, &rru}) {
    t->Attach(engine_, &run.fault);
  }
}

Host& ThisHost() {
  thread_local Host host;
  return host;
}

}  // namespace tavlo
