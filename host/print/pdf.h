// The printed form of a report: its rendered pages drawn as one PDF with
// cairo, the texts in Liberation Sans (the metric twin of Arial) at the
// positions and sizes of the page images.
//
// Thread safety: reentrant.
// Failure contract: returns the empty text on success, else what went wrong
// (the file cannot be made or written).
#ifndef TAVLO_HOST_PRINT_PDF_H_
#define TAVLO_HOST_PRINT_PDF_H_

#include <string>
#include <vector>

#include "tavlo/report_engine.h"

namespace tavlo {

// Writes `pages` at `path`, each page `width` x `height` thousandths of an
// inch. REQUIRES: width, height > 0.
std::string WritePdf(const std::string& path, const std::vector<PageImage>& pages, int width,
                     int height);

}  // namespace tavlo

#endif  // TAVLO_HOST_PRINT_PDF_H_
