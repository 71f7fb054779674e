/*
 * Builds and destroys the run frame and moves SQL text through its fixed-size buffers.
 */
#include "frame/frame.h"

#include <cstring>

#include "host/print/preview.h"
#include "host/print/text_file.h"
#include "tavlo/report_engine.h"

namespace tavlo {

Frame::Frame(Host& host) : h(host) {}

// Defined here because the unique_ptr members need complete types to delete, and frame.h only
// forward-declares some of them.
Frame::~Frame() = default;

std::string_view ConceptCode(const Frame& f) { return f.h.GLO.TAB_C[0].CODIGO.View(); }

void SetSql(char* buffer, std::string_view s) {
  // One byte is kept for the terminator.
  size_t n = std::min(s.size(), kSqlBufferSize - 1);
  std::memcpy(buffer, s.data(), n);
  buffer[n] = '\0';
}

std::string_view SqlOf(const char* buffer) { return std::string_view(buffer); }

}  // namespace tavlo
