// The report "P1$REPORT", "Liquidacion de Prima de Servicios": its page
// geometry, page header, column headings, detail band and general total, with
// the controls bound to the globals, the employee record and the report
// fields of a run frame.
//
// Thread safety: the layout reads the frame and host of the run it was made
// for, on that run's thread.
// Failure contract: none.
#ifndef TAVLO_REPORT_P1_REPORT_H_
#define TAVLO_REPORT_P1_REPORT_H_

#include "frame/frame.h"
#include "tavlo/report_engine.h"

namespace tavlo {

// Index of RPT:VLR_LEG in the detail band: the total sums it.
inline constexpr int kValueControl = 7;
inline constexpr int kHeaderControls = 17;
inline constexpr int kColumnHeadings = 17;
inline constexpr int kDetailControls = 13;

// The layout, bound to `f` (which must outlive the report).
ReportLayout P1ReportLayout(Frame& f);

}  // namespace tavlo

#endif  // TAVLO_REPORT_P1_REPORT_H_
