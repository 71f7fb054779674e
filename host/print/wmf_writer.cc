#include "host/print/wmf_writer.h"

#include <algorithm>
#include <cstring>

namespace tavlo {
namespace {

constexpr uint16_t kSetBkMode = 0x0102;
constexpr uint16_t kSetTextAlign = 0x012E;
constexpr uint16_t kSetTextColor = 0x0209;
constexpr uint16_t kSetWindowOrg = 0x020B;
constexpr uint16_t kSetWindowExt = 0x020C;
constexpr uint16_t kSelectObject = 0x012D;
constexpr uint16_t kDeleteObject = 0x01F0;
constexpr uint16_t kCreatePenIndirect = 0x02FA;
constexpr uint16_t kCreateBrushIndirect = 0x02FC;
constexpr uint16_t kCreateFontIndirect = 0x02FB;
constexpr uint16_t kRectangle = 0x041B;
constexpr uint16_t kExtTextOut = 0x0A32;

constexpr uint16_t kTransparent = 1;
constexpr uint16_t kNullPen = 5;
constexpr uint16_t kNullBrush = 1;

uint16_t Word(int v) { return static_cast<uint16_t>(static_cast<int16_t>(v)); }

// Bytes packed little-endian into words, padded with a zero byte.
void AppendBytes(std::vector<uint16_t>& words, std::string_view bytes) {
  for (size_t i = 0; i < bytes.size(); i += 2) {
    uint16_t lo = static_cast<uint8_t>(bytes[i]);
    uint16_t hi = i + 1 < bytes.size() ? static_cast<uint8_t>(bytes[i + 1]) : 0;
    words.push_back(static_cast<uint16_t>(lo | (hi << 8)));
  }
}

void PutWord(std::string& out, uint16_t w) {
  out.push_back(static_cast<char>(w & 0xFF));
  out.push_back(static_cast<char>(w >> 8));
}

void PutLong(std::string& out, uint32_t v) {
  PutWord(out, static_cast<uint16_t>(v & 0xFFFF));
  PutWord(out, static_cast<uint16_t>(v >> 16));
}

}  // namespace

std::string Utf8ToLatin1(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp = c;
    size_t len = 1;
    if (c >= 0xC0 && c < 0xE0) {
      len = 2, cp = c & 0x1F;
    } else if (c >= 0xE0 && c < 0xF0) {
      len = 3, cp = c & 0x0F;
    } else if (c >= 0xF0) {
      len = 4, cp = c & 0x07;
    }
    if (i + len > s.size()) len = s.size() - i;
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    if (c >= 0x80 && c < 0xC0) cp = '?';
    out.push_back(cp < 0x100 ? static_cast<char>(cp) : '?');
    i += len;
  }
  return out;
}

WmfWriter::WmfWriter(int width, int height) : width_(width), height_(height) {
  // The page is the window: a player maps it onto the placeable header's box.
  // No map mode is set here; the player chooses it (a reader that is told
  // "anisotropic" without a viewport stretches texts by the page's aspect).
  Record(kSetWindowOrg, {0, 0});
  Record(kSetWindowExt, {Word(height_), Word(width_)});
  // A reader that sizes a picture by what is drawn on it (not by the window)
  // would scale a page with few texts up to fill the picture, and stretch a
  // full page whose texts leave margins. The page's own rectangle, drawn
  // without pen and without brush, leaves no mark and makes every page
  // measure the whole page.
  Record(kCreatePenIndirect, {kNullPen, 0, 0, 0, 0});
  Record(kSelectObject, {0});
  Record(kCreateBrushIndirect, {kNullBrush, 0, 0, 0});
  Record(kSelectObject, {1});
  Record(kRectangle, {Word(height_), Word(width_), 0, 0});
  Record(kDeleteObject, {0});
  Record(kDeleteObject, {1});
  Record(kSetBkMode, {kTransparent});
  Record(kSetTextAlign, {static_cast<uint16_t>(align_), 0});
  Record(kSetTextColor, {0, 0});
}

void WmfWriter::Record(uint16_t function, const std::vector<uint16_t>& params) {
  uint32_t size = static_cast<uint32_t>(3 + params.size());
  records_.push_back(static_cast<uint16_t>(size & 0xFFFF));
  records_.push_back(static_cast<uint16_t>(size >> 16));
  records_.push_back(function);
  records_.insert(records_.end(), params.begin(), params.end());
  if (size > max_record_) max_record_ = size;
}

void WmfWriter::Text(int x, int y, std::string_view text, const WmfFont& font, uint32_t color,
                     WmfAlign align) {
  std::string bytes = Utf8ToLatin1(text);
  if (bytes.size() > kWmfMaxTextBytes) bytes.resize(kWmfMaxTextBytes);
  if (bytes.empty()) return;
  if (color != color_) {
    color_ = color;
    Record(kSetTextColor,
           {static_cast<uint16_t>(color & 0xFFFF), static_cast<uint16_t>(color >> 16)});
  }
  if (align != align_) {
    align_ = align;
    Record(kSetTextAlign, {static_cast<uint16_t>(align_), 0});
  }

  std::vector<uint16_t> logfont = {Word(-font.height), 0, 0, 0, Word(font.weight)};
  std::string flags(8, '\0');
  flags[0] = font.italic ? 1 : 0;
  flags[1] = font.underline ? 1 : 0;
  flags[2] = font.strike_out ? 1 : 0;
  flags[3] = 0;  // ANSI character set
  flags[6] = 1;  // draft quality
  AppendBytes(logfont, flags);
  std::string face(32, '\0');
  std::memcpy(face.data(), font.face.data(), std::min<size_t>(font.face.size(), 31));
  AppendBytes(logfont, face);
  Record(kCreateFontIndirect, logfont);
  Record(kSelectObject, {0});

  std::vector<uint16_t> out = {Word(y), Word(x), Word(static_cast<int>(bytes.size())), 0};
  AppendBytes(out, bytes);
  Record(kExtTextOut, out);
  Record(kDeleteObject, {0});
}

std::string WmfWriter::Finish() const {
  std::string out;
  out.reserve(2 * (11 + 9 + records_.size() + 3));
  std::vector<uint16_t> placeable;
  placeable.push_back(static_cast<uint16_t>(kPlaceableKey & 0xFFFF));
  placeable.push_back(static_cast<uint16_t>(kPlaceableKey >> 16));
  placeable.push_back(0);  // handle
  placeable.push_back(0);  // left
  placeable.push_back(0);  // top
  placeable.push_back(Word(width_));
  placeable.push_back(Word(height_));
  placeable.push_back(1000);  // units per inch
  placeable.push_back(0);     // reserved
  placeable.push_back(0);
  uint16_t checksum = 0;
  for (uint16_t w : placeable) checksum ^= w;
  placeable.push_back(checksum);
  for (uint16_t w : placeable) PutWord(out, w);

  constexpr uint32_t kHeaderWords = 9;
  constexpr uint32_t kEofWords = 3;
  uint32_t total = kHeaderWords + static_cast<uint32_t>(records_.size()) + kEofWords;
  PutWord(out, 1);  // memory metafile
  PutWord(out, kHeaderWords);
  PutWord(out, 0x0300);
  PutLong(out, total);
  PutWord(out, 2);  // two objects: the page's pen and brush, then one font at a time
  PutLong(out, std::max(max_record_, kEofWords));
  PutWord(out, 0);
  for (uint16_t w : records_) PutWord(out, w);
  PutLong(out, kEofWords);
  PutWord(out, 0);
  return out;
}

}  // namespace tavlo
