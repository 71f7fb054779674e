// The run frame: the private state of one call of TAVLO, handed to every
// routine of the run.
//
// Thread safety: a frame belongs to the run on the calling thread.
// Failure contract: plain data; the entry procedure owns and frees it.
#ifndef TAVLO_FRAME_FRAME_H_
#define TAVLO_FRAME_FRAME_H_

#include <memory>

#include "frame/shown_figure.h"
#include "host/runtime/runtime.h"
#include "tavlo/host.h"
#include "tavlo/types.h"

namespace tavlo {

class Report;
class PageList;
class PrintPreview;
class TextFile;

// The concept's parameter set.
struct Tbc {
  Fixed<4> AGRUP_CPT_AC;
  Fixed<4> AGRUP_CPT_BA;
  Fixed<4> AGRUP_CPT_BH;
  Fixed<4> AGRUP_CPT_AU;
  Fixed<4> AGRUP_CPT_PR;
  Long F_INICIALPR = 0;
  Long F_FINALPR = 0;
  Long F_INIACU = 0;
  Long DIAS_SEM = 0;
  Long DIAS_PAG = 0;
  Long DIAS_MINIMOS = 0;
  Text<3> TIPO_SAL;
  Long F_INISEM = 0;
  Long F_FINALSEM = 0;
  Long PRDPRY = 0;
  Long DIAS_CAMBIO = 0;
  Text<2> NPAG;
  Text<21> DEBUGEMP;
};

// The fields of the report's detail line, as the computation leaves them;
// the computed numbers and the hire date as the numbers their pictures show.
struct Rpt {
  Fixed<30> NOMBRE;
  ShownDate<10> FCH_ING;  // the hire date
  ShownFigure<10> SLR_DIA;
  Fixed<25> OBS_ERR;
  Fixed<5> REL_SND;
  Fixed<9> CDG_CCO;
  ShownFigure<8> H_SEM;
  ShownFigure<11> PRM_SEM;
  ShownFigure<6> DIA_PRM;
  ShownFigure<6> DIA_AUS;
  ShownFigure<11> VLR_LEG;
};

// The work variables of one employee's computation. Made once per run with
// every value zero; an employee inherits what the one before left, except
// what the routines reset.
struct WorkArea {
  Long SIN_SALARIO = 0;
  Real SAL_ANT = 0;
  Real FACT = 0;
  Real F_FIN = 0;
  Real F_INI = 0;
  Real DIAS_PRO = 0;
  Real W_VLR = 0;
  Real W_HRS = 0;
  Real W_VLR_P = 0;
  Real W_HRS_P = 0;
  Real W_AUS_P = 0;
  Real DIAS_PRIMA = 0;
  Real SAL_PRO_LIQ = 0;
  Real DIAS_T_T = 0;
  Real WFCHLIM = 0;
  Real PRMANT = 0;
  Long SINPRM = 0;
  Real PRIM = 0;
  Real DIAS_CMB = 0;
  Real WDIAAUS = 0;
  Real DIAS_PORC = 0;
  Real F_CTL = 0;
  Real HORAS_NOV = 0;  // hours of the employee's novelty: DIAS_PORC x TNM.HRS_DIA
};

inline constexpr size_t kSqlBufferSize = 10040;

struct Frame {
  explicit Frame(Host& host);
  ~Frame();
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  Host& h;

  Tbc TBC;
  Byte trace = 0;  // the trace switch: 0 off
  Rpt RPT;

  Real TO_PRIM = 0;
  Long SEC_NOV = 0;  // number of the next novelty (KeptNovelties numbers from 1)

  // The two statement buffers, zero-terminated.
  std::unique_ptr<char[]> sql1;
  std::unique_ptr<char[]> sql2;

  std::unique_ptr<WorkArea> work;

  // Progress counters.
  Long RECS_TOTAL = 0;
  Long RECS_DONE = 0;
  Long RECS_SEEN = 0;
  Byte PCT_DONE = 0;
  Byte PCT_SHOWN = 0;
  Byte thermometer = 0;

  std::unique_ptr<Report> report;
  std::unique_ptr<ProgressWindow> progress;
  std::unique_ptr<PageList> pages;
  std::unique_ptr<PageList> second_list;
  std::unique_ptr<PrintPreview> previewer;
  std::unique_ptr<TextFile> text_file;  // the run's text file object

  // Set by a value that cannot be a bonus (a zero divisor, not a number).
  bool no_base = false;
};

// The 4-character concept code of the run, from the first entry of GLO.TAB_C.
std::string_view ConceptCode(const Frame& f);

// Stores `s` into a statement buffer, cut to its size less one.
void SetSql(char* buffer, std::string_view s);
std::string_view SqlOf(const char* buffer);

}  // namespace tavlo

#endif  // TAVLO_FRAME_FRAME_H_
