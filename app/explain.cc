#include "app/explain.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/engine_counters.h"
#include "app/library.h"
#include "app/options.h"
#include "app/run_setup.h"
#include "app/schema_check.h"
#include "app/tr.h"
#include "app/variables_check.h"
#include "tavlo/engine.h"
#include "tavlo/explanation.h"
#include "tavlo/host.h"
#include "tavlo/routines.h"
#include "tavlo/staging.h"

namespace tavlo::app {
namespace {

// Whatever the dry run staged goes when the command is done with it, and
// the host keeps no pointer to the explanation.
class DryRunGuard {
 public:
  DryRunGuard(Host& h, Explanation* x) : h_(h) { h_.explanation = x; }
  ~DryRunGuard() {
    h_.explanation = nullptr;
    DiscardOutputs(h_.run);
  }
  DryRunGuard(const DryRunGuard&) = delete;
  DryRunGuard& operator=(const DryRunGuard&) = delete;

 private:
  Host& h_;
};

// Runs the procedure as a dry run: in one transaction that deletes the run's
// recorded novelties first (as --replace does, so that a recorded run is
// explained as it would be computed again) and is rolled back at the end.
// The trace is on for the employees explained and off for the others,
// whatever CVR's DEBUG and DebugEmp say. The outputs go nowhere: the report
// is rendered for the screen of a batch run, which shows and prints nothing.
int DryRun(const ExplainOptions& o, Engine& db, Host& h, ProcedureEntry entry, Explanation* x) {
  DryRunGuard guard(h, x);
  h.run.defer_outputs = true;
  h.device = DeviceRequest();
  h.device.destination = "Pantalla";
  h.trace = TraceRequest();
  h.trace.given = true;
  h.trace.all = x->every || o.employees.size() > 1;
  if (!h.trace.all) h.trace.employee = o.employees.front();
  Status st = db.Begin();
  if (!st.ok()) {
    Complain(Format(Tr("cannot begin the run: %s"), st.message()));
    return kExitStopped;
  }
  RunKey key = NoveltyKey(h);
  st = db.Exec("DELETE FROM NVN" + key.where, key.params, nullptr);
  if (!st.ok()) {
    db.Rollback();
    Complain(Format(Tr("cannot read NVN: %s"), st.message()));
    return kExitStopped;
  }
  entry();
  db.Rollback();
  if (h.run.stopped) {
    Complain(Format(Tr("the run stopped: %s"), h.run.stop_message));
    return kExitStopped;
  }
  return kExitOk;
}

// Why `code` has no explanation: it is no employee of EMP, or one that the
// run does not take.
std::string NotInRun(Engine& db, const Host& h, const std::string& code) {
  std::unique_ptr<ResultSet> rows;
  Status st = db.Query(
      "SELECT EMPLEADO, TIPO_NOM, CLASE_NOM, ESTADO FROM EMP WHERE UPPER(RTRIM(EMPLEADO)) = ? "
      "ORDER BY EMPLEADO",
      {Value::TextValue(Explanation::Key(code))}, &rows);
  if (!st.ok()) return Format(Tr("cannot read EMP: %s"), st.message());
  if (Found row = rows->Next(); !row) {
    return row.status.ok() ? Format(Tr("unknown employee %s: EMP has no such code"), code)
                           : Format(Tr("cannot read EMP: %s"), row.status.message());
  }
  std::string found = std::string(TrimRight(rows->TextView(0)));
  std::string type = std::string(TrimRight(rows->TextView(1)));
  std::string payroll_class = std::string(TrimRight(rows->TextView(2)));
  std::string state = std::string(rows->TextView(3));
  std::string run_type = std::string(TrimRight(h.GLO.TIPO_NOM.View()));
  std::string run_class = std::string(TrimRight(h.GLO.CLASE_NOM.View()));
  return Format(Tr("employee %s is not in the run: the run takes the active employees (state one "
                   "blank) of type %s, class %s; %s is of type %s, class %s, state '%s'"),
                found, run_type, run_class, found, type, payroll_class, state);
}

}  // namespace

int ExplainCommand(const Args& args) {
  ExplainOptions o;
  if (Status st = ParseExplain(args, &o); !st.ok()) return UsageError(st.message());

  std::error_code ec;
  if (!IsPostgresDatabase(o.run.db) && !std::filesystem::exists(o.run.db, ec)) {
    Complain(Format(Tr("database not found: %s"), o.run.db));
    return kExitUsage;
  }
  Status st;
  std::unique_ptr<Engine> db = OpenEngine(o.run.db, /*create=*/false, &st, EngineCounters());
  if (db == nullptr) {
    Complain(st.message());
    return st.IsBusy() ? kExitStopped : kExitUsage;
  }
  std::vector<std::string> missing = MissingSchema(*db);
  for (const std::string& m : missing) Complain(Format(Tr("the database has %s"), m));
  if (!missing.empty()) return kExitUsage;

  Host& h = ThisHost();
  h.Attach(db.get());
  ResetRoutineCaches();
  Explanation x;
  x.wanted = o.employees;
  int status = kExitUsage;
  ProcedureEntry entry = nullptr;
  std::vector<std::string> unfit;
  if (st = PositionRecords(o.run, h); !st.ok()) {
    Complain(st.message());
  } else if (st = CheckVariables(*db, h.CPT.CODIGO.Trimmed(), &unfit); !st.ok()) {
    Complain(Format(Tr("cannot read CVR: %s"), st.message()));
  } else if (!unfit.empty()) {
    for (const std::string& line : unfit) Complain(line);
  } else if (st = LoadProcedure(&entry); !st.ok()) {
    Complain(st.message());
  } else if (st = SetGlobals(o.run, h); !st.ok()) {
    Complain(st.message());
  } else {
    status = DryRun(o, *db, h, entry, &x);
  }
  if (status == kExitOk) {
    bool first = true;
    for (const std::string& code : o.employees) {
      const ExplainedEmployee* found = nullptr;
      for (const ExplainedEmployee& e : x.employees) {
        if (Explanation::Key(e.code) == Explanation::Key(code)) found = &e;
      }
      if (found == nullptr) {
        Complain(NotInRun(*db, h, code));
        status = kExitUsage;
        continue;
      }
      std::string out = o.json ? ExplanationJson(*found) : ExplanationText(*found);
      if (!o.json && !first) out = "\n" + out;
      first = false;
      std::fputs(out.c_str(), stdout);
    }
  }
  h.Attach(nullptr);
  return status;
}

}  // namespace tavlo::app
