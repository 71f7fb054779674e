// WritePdf: the printed form of a report, its rendered pages drawn as one PDF
// with cairo, the texts in Liberation Sans (the metric twin of Arial) at the
// positions and sizes of the page images, on a sheet of the page's size or
// scaled to fit a paper of the office's.
//
// Thread safety: reentrant.
// Failure contract: returns an error status naming the file and cairo's
// reason when the file cannot be made or written.
#ifndef TAVLO_HOST_PRINT_PDF_WRITER_H_
#define TAVLO_HOST_PRINT_PDF_WRITER_H_

#include <string>
#include <vector>

#include "tavlo/report_engine.h"
#include "tavlo/status.h"

namespace tavlo {

// Where a page stands on a sheet of paper: the sheet's size in points, turned
// the way the page is, and the page drawn at `scale` (points per thousandth of
// an inch) from (x, y) points of the sheet's top-left corner.
struct PageFit {
  double sheet_width = 0, sheet_height = 0;
  double scale = 0;
  double x = 0, y = 0;
};

// A page of `width` x `height` thousandths of an inch on `paper`: scaled alike
// both ways to the largest size that fits, centred; on no paper (null), the
// page's own size at full scale.
// REQUIRES: width, height > 0.
PageFit FitOnPaper(int width, int height, const Paper* paper);

// Writes `copies` collated copies of `pages` at `path` (pages 1..n, then
// 1..n again, ...), each page `width` x `height` thousandths of an inch,
// fitted on `paper` when one is given (FitOnPaper()).
// REQUIRES: width, height > 0; copies >= 1.
Status WritePdf(const std::string& path, const std::vector<PageImage>& pages, int width, int height,
                int copies, const Paper* paper = nullptr);
// The same, the pages drawn as `pages` hands them over (once for each copy),
// one at a time, so that memory does not grow with them; an error too when
// they cannot be read back.
Status WritePdf(const std::string& path, const PageWalk& pages, int width, int height, int copies,
                const Paper* paper = nullptr);

}  // namespace tavlo

#endif  // TAVLO_HOST_PRINT_PDF_WRITER_H_
