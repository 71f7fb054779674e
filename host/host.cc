/*
 * Ties each table of a host to that host's own record buffer, and gives every thread a separate
 * host.
 */
#include "tavlo/host.h"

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
      rru(DescOf<RruRecord>(), &RRU) {
  ClearRecord(DescOf<NvnRecord>(), &NVN);
}

void Host::Attach(Engine* engine) {
  engine_ = engine;
  for (Table* t : {&emp, &hsl, &emr, &tnm, &cpt, &cpr, &ctb, &vsy, &nvn, &rru}) t->Attach(engine);
}

Host& ThisHost() {
  // Built on the thread's first call and destroyed when the thread ends, so the reference must not
  // outlive it.
  thread_local Host host;
  return host;
}

}  // namespace tavlo
