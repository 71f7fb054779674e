// WmfWriter: one Windows Metafile, the page image of the report engine, built
// in memory.
//
// The file is a placeable metafile: the placeable header (bounding box, inch
// = 1000 units, checksum), the metafile header, the page frame, then for
// every text a font record (created, selected and deleted again) and a text
// record. The page frame states the page's extent to every kind of reader: the
// window is the whole page (one logical unit a thousandth of an inch), and the
// page's rectangle is drawn with no pen and no brush, so that a reader that
// sizes a picture by what is drawn on it sees the whole page on a short page
// too. Texts are given in UTF-8 and stored in the Western code page (a
// character outside it becomes '?').
//
// Thread safety: a writer belongs to one thread; Utf8ToLatin1 is reentrant.
// Failure contract: the writer never fails.
#ifndef TAVLO_HOST_PRINT_WMF_WRITER_H_
#define TAVLO_HOST_PRINT_WMF_WRITER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavlo {

// A font as the metafile records it.
struct WmfFont {
  std::string face = "Arial";
  // The character (em) height in logical units, the size the PDF gives its
  // font; recorded as a negative height, which means the em and not the cell.
  int height = 111;
  int weight = 400;
  bool italic = false;
  bool underline = false;
  bool strike_out = false;
};

// The text alignment of a text record, as the metafile stores it.
enum class WmfAlign : uint16_t { kLeft = 0, kRight = 2, kCenter = 6 };

// The most bytes one text record holds (its count is a signed 16-bit number);
// the writer cuts a longer text there.
inline constexpr size_t kWmfMaxTextBytes = 32767;

class WmfWriter {
 public:
  // A picture of `width` x `height` logical units (thousandths of an inch).
  // REQUIRES: 0 < width, height <= 32767.
  WmfWriter(int width, int height);

  // Draws `text` with its top at `y`; `x` is its left edge, right edge or
  // centre by `align`. `color` is 0x00BBGGRR. Empty texts are not recorded.
  void Text(int x, int y, std::string_view text, const WmfFont& font, uint32_t color,
            WmfAlign align = WmfAlign::kLeft);

  // The whole file: headers, records and the closing record.
  std::string Finish() const;

  static constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;

 private:
  void Record(uint16_t function, const std::vector<uint16_t>& params);

  int width_;
  int height_;
  std::vector<uint16_t> records_;  // in 16-bit words
  uint32_t max_record_ = 0;
  uint32_t color_ = 0;
  WmfAlign align_ = WmfAlign::kLeft;
};

// The Western code page text of UTF-8 `s`.
std::string Utf8ToLatin1(std::string_view s);

}  // namespace tavlo

#endif  // TAVLO_HOST_PRINT_WMF_WRITER_H_
