// The entry procedure of the service-bonus run.
//
// States of a run and the functions that move it on:
//
//   prepared  --Prepare()-->      the frame, report, progress window, page
//                                 list, previewer and work area exist
//   running   --RunSteps()-->     concept, period, relations, device, output,
//                                 parameters, employee loop, end of report
//   left      --LeaveRun()-->     relations closed
//   released  --Release()-->      everything the run made is freed, in order
//   returned                      back to the host
//
// Two ways lead from running to released without LeaveRun(): the empty
// employee table (a message box, nothing opened) and the stop service
// (Stop() throws RunStopped, caught here; the host rolls the run back).
#include "procedure/entry.h"

#include <exception>
#include <string>

#include "bonus/employee_loop.h"
#include "frame/frame.h"
#include "frame/parameters.h"
#include "frame/relations.h"
#include "host/print/preview.h"
#include "host/print/text_file.h"
#include "host/runtime/runtime.h"
#include "report/output.h"
#include "tavlo/calendar.h"
#include "tavlo/host.h"
#include "tavlo/report_engine.h"
#include "tavlo/routines.h"
#include "tavlo/staging.h"

namespace tavlo {
namespace {

// The trace lines of the employees go to RRU this many to one append.
constexpr size_t kTraceLinesPerInsert = 5000;
// The employees are read this many at a time, so that the host routines can
// read the salaries and amounts of each block of employees at once.
constexpr size_t kEmployeeBlock = 500;

void Prepare(Frame& f) {
  f.sql1 = std::make_unique<char[]>(kSqlBufferSize);
  f.sql2 = std::make_unique<char[]>(kSqlBufferSize);
  f.sql1[0] = '\0';
  f.sql2[0] = '\0';
  f.TBC = Tbc();
  f.RPT = Rpt();
  f.trace = 0;
  PrepareReport(f);
  f.thermometer = 0;
  f.progress = std::make_unique<ProgressWindow>();
  f.progress->Prepare(&f.thermometer);
  f.work = std::make_unique<WorkArea>();
  f.TO_PRIM = 0.0;
  f.SEC_NOV = 0;
}

void CopyConcept(Frame& f) {
  TabCEntry& entry = f.h.GLO.TAB_C[0];
  entry.CODIGO.Set(f.h.CPT.CODIGO.View());
  entry.VALOR = f.h.CPT.VALOR;
}

void OpenProgress(Frame& f) {
  f.RECS_TOTAL = f.h.emp.Records().rows;
  f.RECS_DONE = 0;
  f.progress->Open();
  f.thermometer = 0;
  f.progress->SetTitle("Generando Primas");
  f.progress->SetUserString("");
}

// A failure of the database that the run did not look at (a row source that
// broke off, a routine that read nothing) stops the run before its report is
// finished: what it computed cannot be trusted, and the host rolls it back.
void StopOnFault(Host& h) {
  h.rru.SendKept();
  if (!h.run.fault.ok()) Stop(h.run.fault.Text());
}

// Returns true when the run went on to the end through LeaveRun(), false when
// it ended before opening anything (no employees).
bool RunSteps(Frame& f) {
  Host& h = f.h;
  CopyConcept(f);
  if (h.emp.Records().rows == 0) {
    Message("NO HAY EMPLEADOS DISPONIBLES");
    return false;
  }
  h.GLO.F_INICIAL = h.CPR.F_INICIAL;
  h.GLO.F_FINAL = h.CPR.F_FINAL;
  O_CARGARCPR();
  O_CARGARCVR("");
  O_CARGARCAD();
  h.GLO.GLOBALREQUEST = 0;
  h.GLO.GLOBALRESPONSE = 0;
  OpenRelations(f);
  h.GLO.FECHA = Today();
  h.GLO.HORA = TimeOfDay();
  O_GETDEV();
  if (h.SYF.PROCESO.Trimmed().empty()) {
    LeaveRun(f);
    return true;
  }
  h.GLO.GLOBALREQUEST = 0;
  h.GLO.GLOBALRESPONSE = 0;
  ApplyPrinterSettings(f);
  OpenProgress(f);
  OpenTextFile(f);
  ShowReport(f);
  f.TO_PRIM = 0.0;
  LoadParameters(f);
  h.rru.KeepAppends(h.run.rows_per_append != 0 ? h.run.rows_per_append : kTraceLinesPerInsert);
  h.ctb.CacheFetches(true);
  h.emp.ReadAhead(kEmployeeBlock);
  EmployeeLoop(f);
  StopOnFault(h);
  CompleteProgress(f);
  EndReport(f);
  CloseReport(f);
  f.progress->Close();
  LeaveRun(f);
  return true;
}

// The release steps, in their order.
void Release(Frame& f) {
  f.work.reset();
  f.previewer.reset();
  f.pages.reset();
  f.progress.reset();
  f.report.reset();
  f.second_list.reset();
  f.sql2.reset();
  f.sql1.reset();
}

// A stopped run holds no result set open into the rollback that follows.
void DropCursors(Host& h) {
  for (Table* t :
       {&h.emp, &h.hsl, &h.emr, &h.tnm, &h.cpt, &h.cpr, &h.ctb, &h.vsy, &h.nvn, &h.rru}) {
    t->Close();
  }
}

// A stopped run does not reach the end of its output: it leaves the text
// file closed, the printer as the host had it before the run, and none of
// its outputs in place.
void AbandonOutput(Frame& f, const PrinterState& before) {
  if (f.text_file != nullptr) f.text_file->Close();
  f.h.printer = before;
  DiscardOutputs(f.h.run);
}

void RecordFailure(Host& h, const std::string& what) {
  h.run.stopped = true;
  h.run.stop_message = what;
}

}  // namespace

void RunProcedure() {
  Host& h = ThisHost();
  h.run.fault.Clear();
  const PrinterState printer_before = h.printer;
  try {
    Frame f(h);
    Prepare(f);
    try {
      RunSteps(f);
      if (!h.run.stopped) StopOnFault(h);
    } catch (const RunStopped&) {
      DropCursors(h);
      AbandonOutput(f, printer_before);
    } catch (const std::exception& e) {
      DropCursors(h);
      AbandonOutput(f, printer_before);
      RecordFailure(h, std::string("error interno: ") + e.what());
    } catch (...) {
      DropCursors(h);
      AbandonOutput(f, printer_before);
      RecordFailure(h, "error interno");
    }
    h.rru.KeepAppends(1);
    h.ctb.CacheFetches(false);
    h.emp.ReadAhead(1);
    Release(f);
  } catch (const std::exception& e) {
    RecordFailure(h, std::string("error interno: ") + e.what());
  } catch (...) {
    RecordFailure(h, "error interno");
  }
}

}  // namespace tavlo
