// A payroll application of its own that runs the service bonus procedure:
// it opens the payroll database with the host library, positions the
// concept, period and payroll type, sets the globals and the output device,
// loads the procedure library and calls its entry TAVLO in one transaction.
//
//   run_bonus PROCEDURE_LIBRARY DB CONCEPT PERIOD CLASS OUTPUT_BASE
//
// The report goes to the text file OUTPUT_BASE.syt. Prints the number of
// novelties written and their totals, as `tavlo run` does; exits 1 when
// anything fails.
#include <dlfcn.h>

#include <cstdio>
#include <memory>
#include <string>

#include "tavlo/engine.h"
#include "tavlo/host.h"
#include "tavlo/routines.h"
#include "tavlo/staging.h"
#include "tavlo/status.h"
#include "tavlo/tavlo.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "run_bonus: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    return Fail("usage: run_bonus PROCEDURE_LIBRARY DB CONCEPT PERIOD CLASS OUTPUT_BASE");
  }
  const std::string library = argv[1], db_name = argv[2], concept_code = argv[3], period = argv[4],
                    class_nom = argv[5], output = argv[6];

  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return Fail(dlerror());
  auto entry = reinterpret_cast<tavlo::ProcedureEntry>(dlsym(handle, "TAVLO"));
  if (entry == nullptr) return Fail(library + " has no entry TAVLO");

  tavlo::Status st;
  std::unique_ptr<tavlo::Engine> db = tavlo::OpenEngine(db_name, /*create=*/false, &st);
  if (db == nullptr) return Fail(st.message());

  tavlo::Host& h = tavlo::ThisHost();
  h.Attach(db.get());
  tavlo::ResetRoutineCaches();

  h.cpt.Clear();
  h.CPT.CODIGO.Set(concept_code);
  if (!h.cpt.Fetch()) return Fail("unknown concept " + concept_code);
  h.cpr.Clear();
  h.CPR.CODIGO.Set(period);
  if (!h.cpr.Fetch()) return Fail("unknown period " + period);
  h.tnm.Clear();
  h.TNM.TIPO_NOM.Set(h.CPR.TIPO_NOM.Trimmed());
  if (!h.tnm.Fetch()) return Fail("unknown payroll type");

  tavlo::Glo& g = h.GLO;
  g.ANO.Set(h.CPR.ANO.Trimmed());
  g.MES.Set(h.CPR.MES.Trimmed());
  g.PRD.Set(h.CPR.PRD.Trimmed());
  g.TIPO_NOM.Set(h.TNM.TIPO_NOM.Trimmed());
  g.CLASE_NOM.Set(class_nom);
  g.ENVIO.Set("1");
  g.USUARIO.Set("run_bonus");
  g.EMPRESA.Set("Example company");

  h.device.destination = "Archivo";
  h.device.output = output;

  // The outputs wait for the commit: published after it, dropped otherwise.
  h.run.defer_outputs = true;
  st = db->Begin();
  if (!st.ok()) return Fail("cannot begin: " + st.message());
  entry();
  if (h.run.stopped) {
    db->Rollback();
    tavlo::DiscardOutputs(h.run);
    return Fail("the run was stopped: " + h.run.stop_message);
  }
  st = db->Commit();
  if (!st.ok()) {
    tavlo::DiscardOutputs(h.run);
    return Fail("cannot commit: " + st.message());
  }
  tavlo::PublishOutputs(h.run);

  std::printf("novelties written: %d\n", static_cast<int>(g.NUMERO));
  std::printf("total value: %.2f\n", g.VALORES);
  std::printf("total hours: %.2f\n", g.HORAS);
  h.Attach(nullptr);
  return h.run.failures.empty() ? 0 : 1;
}
