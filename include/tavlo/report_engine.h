// The report engine: reports of bands and controls rendered into page images.
#ifndef TAVLO_REPORT_ENGINE_H_
#define TAVLO_REPORT_ENGINE_H_

namespace tavlo {

class Report {};
class PageList {};
class PrintPreview {};
class TextFile {};

}  // namespace tavlo

#endif  // TAVLO_REPORT_ENGINE_H_
