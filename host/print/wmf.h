// Windows Metafiles: the page images of the report engine.
//
// WmfWriter builds one placeable metafile in memory: the placeable header
// (bounding box, inch = 1000 units, checksum), the metafile header, a mapping
// of one logical unit to a thousandth of an inch, then for every text a font
// record (created, selected and deleted again) and a text record. Texts are
// given in UTF-8 and stored in the Western code page (a character outside it
// becomes '?').
//
// ReadWmfTexts reads back the text records of a metafile, as the preview shows
// them.
//
// Thread safety: a writer belongs to one thread; ReadWmfTexts is reentrant.
// Failure contract: the writer never fails; ReadWmfTexts returns nullopt for a
// file that cannot be read or is not a metafile.
#ifndef TAVLO_HOST_PRINT_WMF_H_
#define TAVLO_HOST_PRINT_WMF_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavlo {

// A font as the metafile records it.
struct WmfFont {
  std::string face = "Arial";
  int height = 111;  // character height in logical units
  int weight = 400;
  bool italic = false;
  bool underline = false;
  bool strike_out = false;
};

enum class WmfAlign : uint16_t { kLeft = 0, kRight = 2, kCenter = 6 };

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

// The Western code page text of UTF-8 `s`, and back.
std::string Utf8ToLatin1(std::string_view s);

// The most bytes one text record holds (its count is a signed 16-bit number);
// the writer cuts a longer text there.
inline constexpr size_t kWmfMaxTextBytes = 32767;
std::string Latin1ToUtf8(std::string_view s);

}  // namespace tavlo

#endif  // TAVLO_HOST_PRINT_WMF_H_
