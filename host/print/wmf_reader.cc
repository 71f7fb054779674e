/*
 * Turns the bytes of a metafile into a WmfPicture in one forward pass. ReadWmf() loads the whole
 * file, then steps from record to record by the size each one states, while Bytes decodes the
 * little-endian numbers and Latin1ToUtf8() converts the texts. The alignment is carried along the
 * pass, since a text record does not hold its own.
 */
#include "host/print/wmf_reader.h"

#include <fstream>
#include <iterator>

namespace tavlo {
namespace {

constexpr uint16_t kSetTextAlign = 0x012E;
constexpr uint16_t kTextOut = 0x0521;
constexpr uint16_t kExtTextOut = 0x0A32;
constexpr uint16_t kEof = 0x0000;

class Bytes {
 public:
  explicit Bytes(const std::string& data) : d_(data) {}
  // The second comparison catches a sum that wraps around.
  bool Has(size_t at, size_t n) const { return at + n <= d_.size() && at + n >= at; }
  uint16_t Word(size_t at) const {
    return static_cast<uint16_t>(static_cast<uint8_t>(d_[at]) |
                                 (static_cast<uint8_t>(d_[at + 1]) << 8));
  }
  int Short(size_t at) const { return static_cast<int16_t>(Word(at)); }
  uint32_t Long(size_t at) const { return Word(at) | (static_cast<uint32_t>(Word(at + 2)) << 16); }
  std::string Str(size_t at, size_t n) const { return d_.substr(at, n); }

 private:
  const std::string& d_;
};

WmfAlign AlignOf(uint16_t mode) {
  // Only the horizontal bits count: 30 (centre plus baseline) gives 6, and 24 (baseline alone)
  // gives 0, left.
  switch (mode & 6) {
    case 2:
      return WmfAlign::kRight;
    case 6:
      return WmfAlign::kCenter;
    default:
      return WmfAlign::kLeft;
  }
}

}  // namespace

std::string Latin1ToUtf8(std::string_view s) {
  std::string out;
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out.push_back(ch);
    } else {
      // A byte from 0x80 up becomes two: 0xE9 gives 0xC3 0xA9.
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::optional<WmfPicture> ReadWmf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Bytes b(data);
  WmfPicture pic;
  size_t at = 0;
  if (b.Has(0, 22) && b.Long(0) == WmfWriter::kPlaceableKey) {
    pic.left = b.Short(6);
    pic.top = b.Short(8);
    pic.right = b.Short(10);
    pic.bottom = b.Short(12);
    pic.inch = b.Word(14);
    at = 22;
  }
  if (!b.Has(at, 18) || b.Word(at + 2) != 9) return std::nullopt;
  at += 18;
  WmfAlign align = WmfAlign::kLeft;
  while (b.Has(at, 6)) {
    uint32_t words = b.Long(at);
    uint16_t function = b.Word(at + 4);
    // A record is at least its own three-word head; a size of 0 would keep the loop in place.
    if (words < 3 || !b.Has(at, size_t{words} * 2)) return std::nullopt;
    size_t p = at + 6;
    if (function == kEof) return pic;
    if (function == kSetTextAlign) {
      align = AlignOf(b.Word(p));
    } else if (function == kExtTextOut && words >= 7) {
      WmfText t;
      t.y = b.Short(p);
      t.x = b.Short(p + 2);
      size_t n = b.Word(p + 4);
      uint16_t opts = b.Word(p + 6);
      // With either of these option bits set, a clipping rectangle of four words stands before the
      // text.
      size_t s = p + 8 + ((opts & 0x0006) ? 8 : 0);
      if (!b.Has(s, n)) return std::nullopt;
      t.text = Latin1ToUtf8(b.Str(s, n));
      t.align = align;
      pic.texts.push_back(std::move(t));
    } else if (function == kTextOut && words >= 4) {
      size_t n = b.Word(p);
      // The text is padded to a whole word, so 5 bytes take 6, and y and x follow it.
      size_t padded = (n + 1) & ~size_t{1};
      if (!b.Has(p + 2, padded + 4)) return std::nullopt;
      WmfText t;
      t.text = Latin1ToUtf8(b.Str(p + 2, n));
      t.y = b.Short(p + 2 + padded);
      t.x = b.Short(p + 4 + padded);
      t.align = align;
      pic.texts.push_back(std::move(t));
    }
    at += size_t{words} * 2;
  }
  // The records ended without a closing record.
  return std::nullopt;
}

}  // namespace tavlo
