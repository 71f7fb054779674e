// The record buffers of the host's tables that the tests of tables and
// engines fill (EMP, HSL, CTB, NVN, RRU), each with its Table, for tests that
// drive tables on an engine of their own rather than on the host's.
//
// Thread safety: one thread.
// Failure contract: as Table's.
#ifndef TAVLO_TESTS_TESTING_RECORD_TABLES_H_
#define TAVLO_TESTS_TESTING_RECORD_TABLES_H_

#include "tavlo/engine.h"
#include "tavlo/records.h"
#include "tavlo/table.h"

namespace tavlo::testing {

class RecordTables {
 public:
  RecordTables() = default;
  RecordTables(const RecordTables&) = delete;
  RecordTables& operator=(const RecordTables&) = delete;

  // Points every table at `engine` (not owned); null detaches.
  void AttachTables(Engine* engine) {
    for (Table* t : {&emp_, &hsl_, &ctb_, &nvn_, &rru_}) t->Attach(engine);
  }

  // Named as the host names them.
  EmpRecord EMP;
  HslRecord HSL;
  CtbRecord CTB;
  NvnRecord NVN;
  RruRecord RRU;
  Table emp_{DescOf<EmpRecord>(), &EMP};
  Table hsl_{DescOf<HslRecord>(), &HSL};
  Table ctb_{DescOf<CtbRecord>(), &CTB};
  Table nvn_{DescOf<NvnRecord>(), &NVN};
  Table rru_{DescOf<RruRecord>(), &RRU};
};

}  // namespace tavlo::testing

#endif  // TAVLO_TESTS_TESTING_RECORD_TABLES_H_
