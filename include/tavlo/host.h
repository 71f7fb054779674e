// The host of one thread: the database engine, the record buffers and access
// objects of the payroll tables, the globals GLO, the settings SYF, the
// printer, what the command asked for the output device, and what the layers
// above the tables keep for the run (the routines' caches, the progress window
// drawn on the terminal) in slots whose types this layer does not know.
//
// ThisHost() is the calling thread's own instance, the one per-thread object
// of the host library; the procedure, the routines and the runtime services
// reach the tables, the globals and their own state only through it.
//
// Thread safety: every thread has its own Host; never share one.
// Failure contract: nothing here fails. The failures of the engine attached
// and of the tables' values are noted in run.fault, the run's one sticky
// FirstFailure (status.h), as well as returned to their callers (table.h).
#ifndef TAVLO_HOST_H_
#define TAVLO_HOST_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "tavlo/engine.h"
#include "tavlo/exact_sum.h"
#include "tavlo/explanation.h"
#include "tavlo/globals.h"
#include "tavlo/records.h"
#include "tavlo/report_lines.h"
#include "tavlo/table.h"

namespace tavlo {

// The output device that O_GETDEV reports, as the command was told.
struct DeviceRequest {
  std::string destination = "Pantalla";  // Pantalla, Disco, Archivo or MetaFile
  std::string output = "prima";          // SYF:TMPFILE
  std::string printer;                   // SYF:GENPRINT; empty: the current one
  int copies = 1;
  bool select_font = false;
  std::string typeface;
  int font_size = 0;
  int font_color = 0;
  int font_style = 0;
  bool landscape = false;
  std::string paper;            // --paper: a name of Papers(); empty: the report's page
  bool cancelled = false;       // the device dialog gave no destination
  bool print = false;           // the preview's answer in a batch run
  bool interactive = false;     // a person at a terminal answers the preview
  bool desktop_viewer = false;  // Pantalla shows the PDF in the desktop's viewer
};

// The trace the command asked for, over the concept variables DEBUG and
// DebugEmp of CVR. When `given`, the procedure still reads both variables but
// takes the switch from `all` (DEBUG on for the whole run) and the employee
// filter from `employee` (DebugEmp; empty: no filter).
struct TraceRequest {
  bool given = false;
  bool all = false;
  std::string employee;
};

// The printer as the report engine sees it.
struct PrinterState {
  std::string current;   // current printer name; empty: none known
  bool to_file = false;  // print into `file` instead of the printer
  std::string file;
  int copies = 1;
};

// An output of the run written under a temporary name, to be renamed onto
// its final name after the commit (tavlo/staging.h).
struct StagedOutput {
  std::string temp;
  std::string final_name;
  bool spoiled = false;  // its writing failed: never published
};

// Page copies and their index staged as one set (tavlo/staging.h).
struct StagedPageSet {
  std::string base;
  int pages = 0;
};

class PrivateFolder;

// A print held back until the commit: the file without a name open as `fd`
// goes to `lp` on `printer`.
struct StagedPrint {
  int fd = -1;
  std::string printer;
  int copies = 1;
  std::string media;  // the paper, as `lp -o media=` takes it; empty: not asked
};

// What became of the run, for the command.
struct RunState {
  bool stopped = false;  // the stop service ended the run
  std::string stop_message;
  std::string clipboard;              // last text put on the clipboard
  std::vector<std::string> messages;  // message boxes shown
  std::vector<std::string> outputs;   // files written (published)
  std::vector<std::string> failures;  // outputs that could not be written
  // The run's first failure below the procedure's Stop(), whether the
  // procedure looked at it or not: a failure of the database (the engine's
  // error with the statement it came from) or a value that does not fit its
  // field (of kind kData, without a statement, its text naming the table,
  // column, value and why). Such a run is never committed.
  FirstFailure fault;
  // The caller publishes the outputs after its commit (or discards them); when
  // false the report publishes them itself as it closes.
  bool defer_outputs = false;
  // Novelties and trace lines kept to one append; 0 for the run's own
  // numbers. Tests make it small, so that a small company's rows go in
  // several appends, ahead of their outcomes.
  size_t rows_per_append = 0;
  std::vector<StagedOutput> staged;  // in the order written
  std::vector<StagedPageSet> page_sets;
  // The private folders made for them.
  std::vector<std::shared_ptr<PrivateFolder>> staging_folders;
  std::vector<StagedPrint> prints;  // in the order asked
  // The detail lines printed without a novelty (a value of zero or less, or
  // no salary) and the sum of their values as computed. With the novelties'
  // total (GLO.VALORES) they make up the report's general total, which sums
  // the values as the report shows them, in whole pesos. Like GLO.NUMERO they
  // only grow.
  int64_t lines_without_novelty = 0;
  ExactSum lines_without_novelty_value;
  // The value and hours of the novelties written, summed exactly for the
  // totals that the command shows (GLO.VALORES and GLO.HORAS as a running
  // sum).
  ExactSum novelties_value;
  ExactSum novelties_hours;
  // When set, each detail line printed is kept in `lines`, in report order.
  bool keep_lines = false;
  std::vector<ReportLine> lines;
};

struct Host {
  Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Points every table at `engine` (not owned); null detaches. The tables and
  // routines reach it through engine(), which notes its failures in
  // run.fault, as the tables note the unfit values they load. Each call counts as a new attachment,
  // even with the same engine: what was read through an earlier one is stale.
  void Attach(Engine* engine);
  Engine* engine() const { return engine_; }
  // The number of Attach() calls so far: 0 before the first. A cache filled
  // from the engine remembers the attachment it was filled for and is not
  // used under another.
  uint64_t attachment() const { return attachment_; }

  // The host's one T, made as T() at its first use and destroyed with the
  // host; Attach() leaves it alone. For the state that a layer above the
  // tables keeps per host (its caches, its run state). T names one such
  // state: give each its own type.
  template <typename T>
  T& Slot();

  // Record buffers.
  EmpRecord EMP;
  HslRecord HSL;
  EmrRecord EMR;
  TnmRecord TNM;
  CptRecord CPT;
  CprRecord CPR;
  CtbRecord CTB;
  VsyRecord VSY;
  NvnRecord NVN;
  RruRecord RRU;

  // Access objects.
  Table emp;
  Table hsl;
  Table emr;
  Table tnm;
  Table cpt;
  Table cpr;
  Table ctb;
  Table vsy;
  Table nvn;
  Table rru;

  Glo GLO;
  Syf SYF;

  DeviceRequest device;
  TraceRequest trace;
  PrinterState printer;
  RunState run;
  // The facts of the employees `tavlo explain` asks for; null (nothing is
  // noted) in every other run. Not owned.
  Explanation* explanation = nullptr;

 private:
  struct SlotEntry {
    const std::type_info* type;
    std::shared_ptr<void> value;
  };

  std::unique_ptr<Engine> watched_;
  Engine* engine_ = nullptr;
  uint64_t attachment_ = 0;
  std::vector<SlotEntry> slots_;  // a handful: searched in order
};

template <typename T>
T& Host::Slot() {
  for (const SlotEntry& s : slots_) {
    if (*s.type == typeid(T)) return *static_cast<T*>(s.value.get());
  }
  slots_.push_back(SlotEntry{&typeid(T), std::make_shared<T>()});
  return *static_cast<T*>(slots_.back().value.get());
}

Host& ThisHost();

// The facts of the employee the run has in hand, when it is explained.
inline ExplainedEmployee* Explained(const Host& h) {
  return h.explanation == nullptr ? nullptr : h.explanation->current;
}

}  // namespace tavlo

#endif  // TAVLO_HOST_H_
