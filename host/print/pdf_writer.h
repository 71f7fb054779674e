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

// Writes `pages` at `path`, each page `width` x `height` thousandths of an
// inch. REQUIRES: width, height > 0.
Status WritePdf(const std::string& path, const std::vector<PageImage>& pages, int width,
                int height);

}  // namespace tavlo

#endif  // TAVLO_HOST_PRINT_PDF_WRITER_H_
