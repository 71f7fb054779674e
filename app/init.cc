/*
 * Creates the payroll tables in a new or empty database and, when asked, fills in a demo company.
 * InitCommand parses the options, opens the engine and refuses a database that has tables; Fill
 * then does all its writing in one transaction, and the outcome is printed last.
 */
#include <cinttypes>
#include <cstdio>
#include <filesystem>

#include "app/commands.h"
#include "app/demo.h"
#include "app/engine_counters.h"
#include "app/host_messages.h"
#include "app/options.h"
#include "app/schema_check.h"
#include "app/tr.h"
#include "tavlo/engine.h"
#include "tavlo/schema.h"

namespace tavlo::app {
namespace {

Status Fill(Engine& db, const InitOptions& o, DemoSummary* summary) {
  // Schema and demo rows share this transaction: each step runs only if the one before succeeded,
  // and a failed commit is rolled back too.
  Status st = db.Begin();
  if (!st.ok()) return st;
  st = db.ExecScript(SchemaScript(db.Kind()));
  if (st.ok() && o.demo > 0) st = FillDemo(db, o.demo, o.seed, summary);
  if (st.ok()) st = db.Commit();
  if (!st.ok()) db.Rollback();
  return st;
}

}  // namespace

int InitCommand(const Args& args) {
  InitOptions o;
  if (Status st = ParseInit(args, &o); !st.ok()) return UsageError(st.message());

  bool is_file = !IsPostgresDatabase(o.db);
  std::string shown = ShownDatabase(o.db);
  std::error_code ec;
  // Asked before OpenEngine, which may create the file; afterwards the answer would no longer tell
  // a new file from an old one.
  bool existed = is_file && std::filesystem::exists(o.db, ec);
  Status st;
  std::unique_ptr<Engine> db = OpenEngine(o.db, /*create=*/true, &st, EngineCounters());
  if (db == nullptr) {
    Complain(HostMessage(st.message()));
    return kExitUsage;
  }
  std::vector<std::string> tables = UserTables(*db, &st);
  if (!st.ok()) {
    Complain(Format(Tr("cannot list the tables of %s: %s"), shown, st.message()));
    return kExitUsage;
  }
  if (!tables.empty()) {
    Complain(Format(Tr("%s has tables already; init needs a new or empty database"), shown));
    return kExitUsage;
  }

  DemoSummary summary;
  st = Fill(*db, o, &summary);
  // The engine is destroyed before the file may be removed below, so the removal doesn't meet a
  // database still open here.
  db.reset();
  if (!st.ok()) {
    if (is_file && !existed) std::filesystem::remove(o.db, ec);
    Complain(Format(Tr("init failed: %s"), st.message()));
    return kExitUsage;
  }
  std::fputs(Format(Tr("created the payroll tables in %s\n"), shown).c_str(), stdout);
  if (o.demo > 0) {
    std::fputs(Format(Tr("demo company: %s employees (seed %s), %s pay records; concept %s, "
                         "periods %s\n"),
                      std::to_string(summary.employees), std::to_string(o.seed),
                      std::to_string(summary.pay_records), summary.concept_code, summary.periods)
                   .c_str(),
               stdout);
  }
  return kExitOk;
}

}  // namespace tavlo::app
