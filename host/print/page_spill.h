// The finished pages of a report kept in a file instead of in memory, so that
// a run of any length holds one page at a time; they are read back only to be
// printed (or looked at). The file has no name: it goes with the process,
// however that ends.
//
// Thread safety: a spill belongs to the thread of its report.
// Failure contract: Append() and ReadAll() return false when the file cannot
// be written or read back; the caller then keeps its pages in memory.
#ifndef TAVLO_HOST_PRINT_PAGE_SPILL_H_
#define TAVLO_HOST_PRINT_PAGE_SPILL_H_

#include <cstdio>
#include <string>
#include <vector>

#include "tavlo/report_engine.h"

namespace tavlo {

class PageSpill {
 public:
  // Creates the file in `folder`; ok() tells whether it worked.
  explicit PageSpill(const std::string& folder);
  ~PageSpill();  // closes the file, which is then gone
  PageSpill(const PageSpill&) = delete;
  PageSpill& operator=(const PageSpill&) = delete;

  bool ok() const { return file_ != nullptr; }
  bool Append(const PageImage& page);
  // Every page appended, in order.
  bool ReadAll(std::vector<PageImage>* pages);
  // Hands every page appended to `visit`, in order, reading one at a time.
  bool ForEach(const PageVisitor& visit);

 private:
  std::FILE* file_ = nullptr;
  std::string last_typeface_;  // of the last text written
};

}  // namespace tavlo

#endif  // TAVLO_HOST_PRINT_PAGE_SPILL_H_
