#include <signal.h>
#include <unistd.h>

#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <filesystem>

#include "app/commands.h"
#include "app/engine_counters.h"
#include "app/host_messages.h"
#include "app/json_summary.h"
#include "app/library.h"
#include "app/options.h"
#include "app/replace_report.h"
#include "app/run_csv.h"
#include "app/run_setup.h"
#include "app/schema_check.h"
#include "app/selection_notes.h"
#include "app/totals.h"
#include "app/tr.h"
#include "app/variables_check.h"
#include "tavlo/engine.h"
#include "tavlo/host.h"
#include "tavlo/interrupt.h"
#include "tavlo/routines.h"
#include "tavlo/staging.h"

namespace tavlo::app {
namespace {

// The handler only notes the signal that asked the run to end (SIGINT,
// SIGTERM or SIGHUP): the command looks at it when the procedure has returned
// and before the commit, and rolls the run back; the preview gives up waiting
// for a key.
extern "C" void NoteSignal(int sig) { NoteInterrupt(sig); }

// Catches the signals that end a run for as long as it lives, and puts the
// earlier handlers back. System calls go on where a signal interrupts them.
class SignalWatch {
 public:
  SignalWatch() {
    ClearInterrupt();
    struct sigaction sa = {};
    sa.sa_handler = NoteSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kCount; ++i) sigaction(kSignals[i], &sa, &saved_[i]);
  }
  ~SignalWatch() {
    for (size_t i = 0; i < kCount; ++i) sigaction(kSignals[i], &saved_[i], nullptr);
  }
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

 private:
  static constexpr size_t kCount = 3;
  static constexpr int kSignals[kCount] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction saved_[kCount];
};

// The exit status of a run ended by `sig`, after saying so.
int Interrupted(int sig) {
  const char* name = sig == SIGINT ? "SIGINT" : sig == SIGHUP ? "SIGHUP" : "SIGTERM";
  Complain(Format(Tr("interrupted (%s); nothing was written"), name));
  return sig == SIGINT ? kExitInterrupted : sig == SIGHUP ? kExitHangUp : kExitTerminated;
}

// Whatever the run staged and did not publish goes when the command is done
// with it: the earlier files at the outputs' names stay as they were.
class DiscardUnpublished {
 public:
  explicit DiscardUnpublished(RunState& run) : run_(run) {}
  ~DiscardUnpublished() { DiscardOutputs(run_); }
  DiscardUnpublished(const DiscardUnpublished&) = delete;
  DiscardUnpublished& operator=(const DiscardUnpublished&) = delete;

 private:
  RunState& run_;
};

// The text summary; a dry run lists the files it would have written. Each
// total is the exact sum of its values rounded once to the cent.
void PrintSummary(const Host& h, int64_t replaced, bool dry_run, const CentreTotals& centres) {
  // A dry run says what the run would do: it replaced and wrote nothing.
  if (replaced > 0) {
    const char* line = dry_run ? Tr("would replace %s earlier novelties\n")
                               : Tr("replaced %s earlier novelties\n");
    std::fputs(Format(line, std::to_string(replaced)).c_str(), stdout);
  }
  const char* written =
      dry_run ? Tr("novelties that would be written: %s\n") : Tr("novelties written: %s\n");
  std::fputs(Format(written, std::to_string(static_cast<int>(h.GLO.NUMERO))).c_str(), stdout);
  std::fputs(Format(Tr("total value: %s\n"), h.run.novelties_value.Fixed(2)).c_str(), stdout);
  std::fputs(Format(Tr("total hours: %s\n"), h.run.novelties_hours.Fixed(2)).c_str(), stdout);
  // The report's general total also sums the lines that got no novelty.
  if (int64_t lines = h.run.lines_without_novelty; lines > 0) {
    const char* line =
        lines == 1 ? Tr("the report's total includes %s line without a novelty, totalling %s\n")
                   : Tr("the report's total includes %s lines without a novelty, totalling %s\n");
    std::fputs(
        Format(line, std::to_string(lines), h.run.lines_without_novelty_value.Fixed(2)).c_str(),
        stdout);
  }
  std::fputs(CentreLines(centres).c_str(), stdout);
  const char* line = dry_run ? Tr("would be written: %s\n") : Tr("written: %s\n");
  for (const std::string& file : h.run.outputs) std::fputs(Format(line, file).c_str(), stdout);
  std::fflush(stdout);
}

RunSummary SummaryOf(const Host& h, bool dry_run) {
  RunSummary s;
  s.concept_code = std::string(TrimRight(h.CPT.CODIGO.View()));
  s.type = std::string(TrimRight(h.GLO.TIPO_NOM.View()));
  s.class_nom = std::string(TrimRight(h.GLO.CLASE_NOM.View()));
  s.year = std::string(TrimRight(h.GLO.ANO.View()));
  s.month = std::string(TrimRight(h.GLO.MES.View()));
  s.period = std::string(TrimRight(h.CPR.CODIGO.View()));
  s.prd = std::string(TrimRight(h.GLO.PRD.View()));
  s.run_number = std::string(TrimRight(h.GLO.ENVIO.View()));
  s.dry_run = dry_run;
  s.novelties = static_cast<int64_t>(h.GLO.NUMERO);
  s.total_value = h.run.novelties_value;
  s.total_hours = h.run.novelties_hours;
  s.lines_without_novelty = h.run.lines_without_novelty;
  s.value_without_novelty = h.run.lines_without_novelty_value;
  s.files = h.run.outputs;
  s.not_written = h.run.failures;
  s.lines = &h.run.lines;
  return s;
}

// What a run with --replace deleted and wrote, for its report, and the
// totals per cost centre of what it wrote.
struct Replacement {
  bool replacing = false;
  int64_t deleted = 0;
  Replaced replaced;  // what it changed: counts, and the employees changed
  CentreTotals centres;
};

// The replaced novelties are copied aside before they are deleted, in the
// run's transaction, and compared with the new ones once the run has written
// them: both read in code order in one pass, so that what the command holds
// grows with the employees changed alone.
constexpr char kReplacedCopy[] = "tavlo_replaced";

// Copies the novelties of `key` aside, indexed by employee: made before the
// delete, while the run holds little, so that the index's sort is done by
// the time the run's memory is at its height, and the comparison reads the
// copy in code order without a sort of its own.
Status CopyReplaced(Engine& db, const RunKey& key) {
  const std::string copy = kReplacedCopy;
  Status st = db.Exec(
      "CREATE TEMP TABLE " + copy + " AS SELECT EMPLEADO, VALOR, HORAS FROM NVN WHERE 0 = 1", {},
      nullptr);
  if (st.ok()) {
    st = db.Exec("INSERT INTO " + copy + " SELECT EMPLEADO, VALOR, HORAS FROM NVN" + key.where,
                 key.params, nullptr);
  }
  if (st.ok()) {
    st = db.Exec("CREATE INDEX " + copy + "_employee ON " + copy + " (EMPLEADO, VALOR, HORAS)", {},
                 nullptr);
  }
  return st;
}

// After the run: the copy and the novelties it wrote side by side in code
// order; what the engine holds for the sort of the new ones is bounded by its
// own sort buffer, whatever the count.
Status CompareWithReplaced(Engine& db, const RunKey& key, Replaced* out) {
  std::unique_ptr<ResultSet> before, after;
  Status st = QueryNovelties(db, kReplacedCopy, RunKey(), &before);
  if (st.ok()) st = QueryNovelties(db, "NVN", key, &after);
  if (st.ok()) st = CompareReplaced(*before, *after, out);
  // The copy goes with the connection, which the command closes when the
  // run is done (with the transaction, when it is rolled back); dropped
  // here, SQLite would refuse it while the engine keeps its statements.
  return st;
}

// Reports a run that ended well (committed, or rolled back as a dry run):
// the summary on standard output, as text or JSON; the notes on the
// selection, the outputs not written and a dry run's last word on standard
// error. Returns the run's exit status.
int ReportRun(const RunOptions& o, Engine& db, const Host& h, const Replacement& r) {
  std::vector<std::string> notes;
  if (!SelectionNotes(db, h, &notes).ok()) notes.clear();
  if (o.json) {
    RunSummary s = SummaryOf(h, o.dry_run);
    s.replacing = r.replacing;
    s.replaced = r.deleted;
    s.replacement = &r.replaced;
    s.warnings = notes;
    s.centres = r.centres;
    std::fputs(JsonSummary(s).c_str(), stdout);
  } else {
    PrintSummary(h, r.deleted, o.dry_run, r.centres);
    if (r.replacing) std::fputs(ReplaceReport(r.replaced, o.dry_run).c_str(), stdout);
  }
  std::fflush(stdout);
  for (const std::string& note : notes) Complain(note);
  if (std::string note = NothingPrintedNote(h); !note.empty()) Complain(note);
  for (const std::string& failure : h.run.failures) {
    Complain(Format(Tr("not written: %s"), HostMessage(failure)));
  }
  if (o.dry_run) Complain(Tr("dry run: nothing was written"));
  return h.run.failures.empty() ? kExitOk : kExitOutputFailed;
}

// A run with --trace or --trace-employee leaves only its own lines in RRU,
// so that `tavlo trace` reads them back as one run. The deletion is part of
// the run's transaction.
Status DropEarlierTrace(const RunOptions& o, Engine& db) {
  if (!o.trace.given) return Status::Ok();
  return db.Exec("DELETE FROM RRU", {}, nullptr);
}

// Ends a dry run: rolls it back and reports it, naming the files it staged
// as those it would write; they and its prints are discarded with the rest
// of what the run staged.
int FinishDryRun(const RunOptions& o, Engine& db, Host& h, const Replacement& r) {
  db.Rollback();
  h.run.outputs.clear();
  for (const StagedOutput& s : h.run.staged) {
    if (!s.spoiled) h.run.outputs.push_back(s.final_name);
  }
  return ReportRun(o, db, h, r);
}

// Another session changed, and committed, rows that the run deletes after
// the run's snapshot was taken (PostgreSQL's serialization failure, which
// the engine numbers as SQLite its snapshot conflict): nothing was written,
// and the same command run again reads the new state. Says so when `st` is
// one.
bool ComplainConflict(const Status& st) {
  constexpr int kSnapshotConflict = 517;
  if (!st.IsBusy() || st.number() != kSnapshotConflict) return false;
  Complain(Format(Tr("another session changed the rows this run replaces while it ran (%s); "
                     "nothing was written, run the command again"),
                  st.message()));
  return true;
}

// The database failure that stopped the run, when one did: its reason and
// the statement it came from.
void ComplainFault(const Host& h) {
  const FirstFailure& fault = h.run.fault;
  if (fault.statement.empty() || fault.status.message().empty()) return;
  Complain(Format(Tr("the database failed (%s) on: %s"), fault.status.message(), fault.statement));
}

// A commit whose answer never came: the server may have committed the run
// before the connection broke. The rerun guard tells which.
void ComplainCommitUnknown(const Status& st, bool replace) {
  const char* message =
      replace ? Tr("the answer to the commit was lost: %s; the server may have committed the run; "
                   "to find out, run the same command again: it replaces the run whether or not "
                   "it was committed")
              : Tr("the answer to the commit was lost: %s; the server may have committed the run; "
                   "to find out, run the same command again: if the run was committed it says "
                   "\"the run is recorded already\" (exit 3), otherwise it runs");
  Complain(Format(message, st.message()));
}

// Whether the concept may write trace lines: its DEBUG variable is set to
// something other than off, or DebugEmp names an employee. The answer errs on
// the side of tracing: a value that the procedure reads as off may still say
// yes here, which only makes the run wait for other traced runs.
Status MayTrace(Engine& db, const Host& h, bool* traced) {
  *traced = false;
  std::unique_ptr<ResultSet> rows;
  Status st = db.Query(
      "SELECT COUNT(*) FROM CVR WHERE CONCEPTO = ? AND ((UPPER(rtrim(VARIABLE)) = 'DEBUG' AND "
      "TRIM(COALESCE(VALOR, '')) NOT IN ('', '0', 'No')) OR (UPPER(rtrim(VARIABLE)) = 'DEBUGEMP' "
      "AND TRIM(COALESCE(VALOR, '')) <> ''))",
      {Value::TextValue(std::string(TrimRight(h.CPT.CODIGO.View())))}, &rows);
  if (!st.ok()) return st;
  if (Found row = rows->Next(); !row) {
    return row.status.ok() ? Status::Error("no count") : row.status;
  }
  *traced = rows->Integer(0) > 0;
  return Status::Ok();
}

// The run's locks on PostgreSQL, taken before its transaction begins: the
// run locks its own key (concept, type, class, year, month, period, run
// number), so runs of other keys go at once while a second run of the same
// key waits for the first to end. A traced run (--trace, --trace-employee, or
// a concept that may trace) also takes the trace lock: RRU lines carry no run
// key, so traced runs follow one another and the lines of each stay together
// in RRU. Both are session-level advisory locks, held until the run's
// transaction has ended: the run reads one snapshot, taken at its first
// statement, so a lock taken inside it would come after the snapshot and the
// second run would not see what the first committed. Either wait is bounded
// by the session's lock timeout and fails busy; the locks go with the
// connection however the command ends.
class RunLocks {
 public:
  explicit RunLocks(Engine& db) : db_(db) {}
  ~RunLocks() { Release(); }
  RunLocks(const RunLocks&) = delete;
  RunLocks& operator=(const RunLocks&) = delete;

  Status Take(const Host& h) {
    std::string key = "tavlo run";
    for (const std::string& v : NoveltyKey(h).texts) key += "\x1f" + v;
    held_ = true;
    Status st = db_.Exec("SELECT pg_advisory_lock(hashtextextended(?, 0))", {Value::TextValue(key)},
                         nullptr);
    bool traced = h.trace.given;
    if (st.ok() && !traced) st = MayTrace(db_, h, &traced);
    if (st.ok() && traced) {
      st = db_.Exec("SELECT pg_advisory_lock(hashtextextended('tavlo trace', 0))", {}, nullptr);
    }
    return st;
  }
  // Once the run's transaction has ended.
  void Release() {
    if (held_) db_.Exec("SELECT pg_advisory_unlock_all()", {}, nullptr);
    held_ = false;
  }

 private:
  Engine& db_;
  bool held_ = false;
};

// Begins the run's transaction, after its locks on PostgreSQL (RunLocks). On
// SQLite the write lock is taken at the begin.
Status BeginRun(Engine& db, const Host& h, RunLocks& locks) {
  if (db.Kind() == "postgresql") {
    if (Status st = locks.Take(h); !st.ok()) return st;
  }
  return db.Begin();
}

// Runs the procedure in one transaction on the attached engine; after the
// commit puts the outputs the run staged in place. A dry run is rolled back
// where a run is committed, and its staged outputs are discarded.
int Execute(const RunOptions& o, Engine& db, Host& h, ProcedureEntry entry) {
  DiscardUnpublished discard(h.run);
  h.run.defer_outputs = true;
  if (PendingInterrupt() != 0) return Interrupted(PendingInterrupt());
  RunLocks locks(db);
  Status st = BeginRun(db, h, locks);
  if (!st.ok()) {
    // A wait that a signal ended fails; the signal is the run's end.
    if (PendingInterrupt() != 0) return Interrupted(PendingInterrupt());
    if (st.IsBusy()) {
      ComplainHeld(st);
    } else {
      Complain(Format(Tr("cannot begin the run: %s"), st.message()));
    }
    return kExitStopped;
  }
  RunKey key = NoveltyKey(h);
  int64_t existing = 0;
  st = CountNovelties(db, key, &existing);
  if (!st.ok()) {
    db.Rollback();
    if (PendingInterrupt() != 0) return Interrupted(PendingInterrupt());
    Complain(Format(Tr("cannot read NVN: %s"), st.message()));
    return kExitUsage;
  }
  if (existing > 0 && !o.replace) {
    db.Rollback();
    Complain(Format(Tr("the run is recorded already: %s novelties in NVN; use --replace to "
                       "replace them"),
                    std::to_string(existing)));
    return kExitRefused;
  }

  Replacement r;
  r.replacing = existing > 0;
  if (r.replacing) {
    st = CopyReplaced(db, key);
    if (!st.ok()) {
      db.Rollback();
      if (PendingInterrupt() != 0) return Interrupted(PendingInterrupt());
      Complain(Format(Tr("cannot read NVN: %s"), st.message()));
      return kExitUsage;
    }
    st = db.Exec("DELETE FROM NVN" + key.where, key.params, &r.deleted);
    if (!st.ok()) {
      db.Rollback();
      if (PendingInterrupt() != 0) return Interrupted(PendingInterrupt());
      if (ComplainConflict(st)) return kExitStopped;
      Complain(Format(Tr("cannot delete the earlier novelties: %s"), st.message()));
      return kExitStopped;
    }
  }

  if (st = DropEarlierTrace(o, db); !st.ok()) {
    db.Rollback();
    if (PendingInterrupt() != 0) return Interrupted(PendingInterrupt());
    if (ComplainConflict(st)) return kExitStopped;
    Complain(Format(Tr("cannot clear the earlier trace lines of RRU: %s"), st.message()));
    return kExitStopped;
  }

  entry();

  if (PendingInterrupt() != 0) {
    db.Rollback();
    return Interrupted(PendingInterrupt());
  }
  // An empty answer to the destination question cancels the whole run: what
  // a --replace deleted comes back with the rest.
  if (h.device.cancelled) {
    db.Rollback();
    Complain(Tr("cancelled: nothing was written"));
    return kExitStopped;
  }
  if (h.run.stopped) {
    db.Rollback();
    ComplainFault(h);
    Complain(Tr("the run was stopped; nothing was written"));
    return kExitStopped;
  }
  if (r.replacing) st = CompareWithReplaced(db, key, &r.replaced);
  if (st.ok()) st = ReadCentreTotals(db, key, "COD_1", &r.centres);
  if (!st.ok()) {
    db.Rollback();
    if (PendingInterrupt() != 0) return Interrupted(PendingInterrupt());
    Complain(Format(Tr("cannot read NVN: %s; nothing was written"), st.message()));
    return kExitStopped;
  }
  if (PendingInterrupt() != 0) {
    db.Rollback();
    return Interrupted(PendingInterrupt());
  }
  if (!o.csv.empty()) StageReportLines(h.run, o.csv, SpanishConvention(o.decimal_comma));
  if (o.dry_run) return FinishDryRun(o, db, h, r);
  // From the commit on, a signal lets the run finish: it is recorded, and
  // its outputs are put in place.
  st = db.Commit();
  if (!st.ok()) {
    db.Rollback();
    if (st.IsConnectionLost()) {
      ComplainCommitUnknown(st, o.replace);
      return kExitCommitUnknown;
    }
    if (st.IsBusy()) {
      ComplainHeld(st);
    } else {
      Complain(Format(Tr("cannot commit the run: %s; nothing was written"), st.message()));
    }
    return kExitStopped;
  }
  locks.Release();
  PublishOutputs(h.run);
  return ReportRun(o, db, h, r);
}

}  // namespace

int RunCommand(const Args& args) {
  RunOptions o;
  if (Status st = ParseRun(args, &o); !st.ok()) return UsageError(st.message());
  SignalWatch signals;

  std::error_code ec;
  if (!IsPostgresDatabase(o.db) && !std::filesystem::exists(o.db, ec)) {
    Complain(Format(Tr("database not found: %s"), o.db));
    return kExitUsage;
  }
  Status st;
  std::unique_ptr<Engine> db = OpenEngine(o.db, /*create=*/false, &st, EngineCounters());
  if (db == nullptr) {
    if (PendingInterrupt() != 0) return Interrupted(PendingInterrupt());
    return ComplainNotOpened(st);
  }
  std::vector<std::string> missing = MissingSchema(*db);
  if (PendingInterrupt() != 0) return Interrupted(PendingInterrupt());
  for (const std::string& m : missing) Complain(Format(Tr("the database has %s"), m));
  if (!missing.empty()) return kExitUsage;

  Host& h = ThisHost();
  h.Attach(db.get());
  ResetRoutineCaches();
  int status = kExitUsage;
  ProcedureEntry entry = nullptr;
  std::vector<std::string> unfit;
  // A read that a signal ended fails: the signal is the command's end.
  auto interrupted = [&status] {
    if (PendingInterrupt() != 0) status = Interrupted(PendingInterrupt());
    return PendingInterrupt() != 0;
  };
  if (st = PositionRecords(o, h); !st.ok()) {
    if (!interrupted()) Complain(st.message());
  } else if (!h.run.fault.ok()) {
    Complain(h.run.fault.Text());
    Complain(Tr("the run was stopped; nothing was written"));
    status = kExitStopped;
  } else if (st = CheckVariables(*db, h.CPT.CODIGO.Trimmed(), &unfit); !st.ok()) {
    if (!interrupted()) Complain(Format(Tr("cannot read CVR: %s"), st.message()));
  } else if (!unfit.empty()) {
    if (!interrupted()) {
      for (const std::string& line : unfit) Complain(line);
    }
  } else if (st = LoadProcedure(&entry); !st.ok()) {
    Complain(st.message());
  } else if (st = SetGlobals(o, h); !st.ok()) {
    if (!interrupted()) Complain(st.message());
  } else {
    h.printer.current = CurrentPrinter();
    SetDevice(o, isatty(0) && isatty(2), stdin, stderr, h);
    h.trace = o.trace;
    h.run.keep_lines = o.json || !o.csv.empty();
    h.run.lines.clear();
    status = Execute(o, *db, h, entry);
  }
  h.Attach(nullptr);
  return status;
}

}  // namespace tavlo::app
