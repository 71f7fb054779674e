// ReadWmf: the text records of a Windows Metafile read back, as the preview
// shows them.
//
// Reads the placeable header when there is one (bounding box and inch), the
// metafile header, then the text records (both kinds) with the alignment in
// force where each stands; other records are passed over.
//
// Thread safety: reentrant.
// Failure contract: ReadWmf returns nullopt for a file that cannot be read or
// is not a metafile (a record that runs past the end included).
#ifndef TAVLO_HOST_PRINT_WMF_READER_H_
#define TAVLO_HOST_PRINT_WMF_READER_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/print/wmf_writer.h"

namespace tavlo {

// One text record read back from a metafile, in logical units.
struct WmfText {
  int x = 0;
  int y = 0;
  std::string text;  // UTF-8
  WmfAlign align = WmfAlign::kLeft;
};

struct WmfPicture {
  int left = 0, top = 0, right = 0, bottom = 0;  // the bounding box
  int inch = 0;
  std::vector<WmfText> texts;
};

std::optional<WmfPicture> ReadWmf(const std::string& path);

// The UTF-8 text of Western code page `s`.
std::string Latin1ToUtf8(std::string_view s);

}  // namespace tavlo

#endif  // TAVLO_HOST_PRINT_WMF_READER_H_
