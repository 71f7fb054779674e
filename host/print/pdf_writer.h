// WritePdf: the printed form of a report, its rendered pages drawn as one PDF
// with cairo, the texts in Liberation Sans (the metric twin of Arial) at the
// positions and sizes of the page images.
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

// Writes `copies` collated copies of `pages` at `path` (pages 1..n, then
// 1..n again, ...), each page `width` x `height` thousandths of an inch.
// REQUIRES: width, height > 0; copies >= 1.
Status WritePdf(const std::string& path, const std::vector<PageImage>& pages, int width, int height,
                int copies);
// The same, the pages drawn as `pages` hands them over (once for each copy),
// one at a time, so that memory does not grow with them; an error too when
// they cannot be read back.
Status WritePdf(const std::string& path, const PageWalk& pages, int width, int height, int copies);

}  // namespace tavlo

#endif  // TAVLO_HOST_PRINT_PDF_WRITER_H_
