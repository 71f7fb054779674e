// Checks the metafile writer on arbitrary pictures: texts, positions, fonts,
// colours and alignments. The file is parsed back here: the placeable header
// and its checksum, the metafile header's sizes, every record's size, the page
// frame that opens it, and each text with the font, colour and alignment it
// was drawn with; the reader must then see the same texts.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/print/wmf_reader.h"
#include "host/print/wmf_writer.h"

namespace {

// Stops the run at a broken property, naming its line.
void Check(bool ok, int line = __builtin_LINE()) {
  if (ok) return;
  std::fprintf(stderr, "check failed at line %d\n", line);
  // Aborting makes the fuzzer report the input as a crash.
  std::abort();
}

// Hands out the fuzzer's bytes as numbers and strings. Past the end, numbers read as zero and
// strings come out short, so an input of any length describes a picture.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  bool empty() const { return p_ == end_; }
  uint8_t Byte() { return p_ < end_ ? *p_++ : 0; }
  uint16_t Word() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
  int16_t Short() { return static_cast<int16_t>(Word()); }
  uint32_t Long() { return Word() | (static_cast<uint32_t>(Word()) << 16); }
  std::string Bytes(size_t n) {
    n = std::min(n, static_cast<size_t>(end_ - p_));
    std::string s(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return s;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

// The arguments of one WmfWriter::Text() call, kept as the expected result.
struct Drawn {
  int x, y;
  std::string text;
  tavlo::WmfFont font;
  uint32_t color;
  tavlo::WmfAlign align;
};

// Little-endian view of a finished file. It holds a reference, so the string must outlive it, and
// Word(), Long() and Bytes() rely on a Has() check made before.
class Words {
 public:
  explicit Words(const std::string& d) : d_(d) {}
  // Compared by subtraction, so that a huge `n` cannot wrap the sum.
  bool Has(size_t at, size_t n) const { return at <= d_.size() && n <= d_.size() - at; }
  uint16_t Word(size_t at) const {
    return static_cast<uint16_t>(static_cast<uint8_t>(d_[at]) |
                                 (static_cast<uint8_t>(d_[at + 1]) << 8));
  }
  uint32_t Long(size_t at) const { return Word(at) | (static_cast<uint32_t>(Word(at + 2)) << 16); }
  std::string_view Bytes(size_t at, size_t n) const { return std::string_view(d_).substr(at, n); }

 private:
  const std::string& d_;
};

// Narrows as the writer does, keeping the low 16 bits: -111 becomes 0xFF91.
uint16_t W(int v) { return static_cast<uint16_t>(static_cast<int16_t>(v)); }

constexpr uint16_t kEof = 0x0000;
constexpr uint16_t kSetTextAlign = 0x012E;
constexpr uint16_t kSetTextColor = 0x0209;
constexpr uint16_t kSelectObject = 0x012D;
constexpr uint16_t kDeleteObject = 0x01F0;
constexpr uint16_t kCreateFontIndirect = 0x02FB;
constexpr uint16_t kExtTextOut = 0x0A32;
constexpr uint16_t kSetMapMode = 0x0103;

// The records that open every page: the window is the page, and the page's
// rectangle is drawn with no pen and no brush.
std::vector<std::vector<uint16_t>> PageFrame(int width, int height) {
  // Each row is a function number and its parameters, without the two size words in front. The row
  // {0x020B, 0, 0} therefore stands for a record of 5 words.
  return {{0x020B, 0, 0},
          {0x020C, W(height), W(width)},
          {0x02FA, 5, 0, 0, 0, 0},
          {0x012D, 0},
          {0x02FC, 1, 0, 0, 0},
          {0x012D, 1},
          {0x041B, W(height), W(width), 0, 0},
          {0x01F0, 0},
          {0x01F0, 1}};
}

// Walks the records; checks the page frame, each size and each text against
// `drawn`.
void CheckRecords(const std::string& file, int width, int height, const std::vector<Drawn>& drawn) {
  Words b(file);
  // The records start after the 22-byte placeable header and the 18-byte metafile header.
  size_t at = 22 + 18;
  uint32_t largest = 0;
  for (const std::vector<uint16_t>& record : PageFrame(width, height)) {
    Check(b.Has(at, 6) && b.Long(at) == 2 + record.size() && b.Has(at, 4 + 2 * record.size()));
    largest = std::max<uint32_t>(largest, 2 + record.size());
    for (size_t i = 0; i < record.size(); ++i) Check(b.Word(at + 4 + 2 * i) == record[i]);
    at += 4 + 2 * record.size();
  }
  // Colour and alignment hold from one record to the next, as in a player. The writer leaves out a
  // record that would change nothing, so each text is compared with the values in force.
  uint32_t color = 0;
  uint16_t align = 0;
  size_t next = 0;    // the next text expected
  bool font = false;  // a font created and not yet deleted
  bool selected = false;
  for (;;) {
    Check(b.Has(at, 6));
    const uint32_t words = b.Long(at);
    const uint16_t function = b.Word(at + 4);
    Check(words >= 3 && b.Has(at, size_t{words} * 2));
    largest = std::max(largest, words);
    Check(function != kSetMapMode);  // the player maps the window
    const size_t p = at + 6;
    const size_t params = words - 3;
    at += size_t{words} * 2;
    if (function == kEof) {
      // The closing record must be the last thing in the file, with no bytes after it.
      Check(words == 3 && at == file.size());
      break;
    }
    switch (function) {
      case kSetTextColor:
        Check(params == 2);
        color = b.Long(p);
        break;
      case kSetTextAlign:
        Check(params == 2 && b.Word(p + 2) == 0);
        align = b.Word(p);
        Check(align == 0 || align == 2 || align == 6);
        break;
      case kCreateFontIndirect: {
        // 25 words: five for height to weight, four for the eight flag bytes, sixteen for the
        // 32-byte face name.
        Check(params == 25 && !font && next < drawn.size());
        const tavlo::WmfFont& f = drawn[next].font;
        Check(b.Word(p) == W(-f.height) && b.Word(p + 8) == W(f.weight));
        // Two flag bytes share a word, italic in the low one and underline in the high one, so
        // both together read 0x101.
        Check(b.Word(p + 10) == (f.italic ? 1 : 0) + (f.underline ? 0x100 : 0));
        Check(b.Word(p + 12) == (f.strike_out ? 1 : 0));
        const std::string_view face = b.Bytes(p + 18, 32);
        const size_t n = face.find('\0');
        // The stored name ends at the font's own first zero byte, at its length, or at 31,
        // whichever comes first. A face of 40 bytes is cut to 31, which leaves room for the
        // closing zero.
        Check(n == std::min({f.face.find('\0'), f.face.size(), size_t{31}}));
        Check(face.substr(0, n) == std::string_view(f.face).substr(0, n));
        font = true;
        break;
      }
      case kSelectObject:
        // The page's pen and brush are deleted by now, so the font takes the lowest free slot, 0.
        Check(params == 1 && b.Word(p) == 0 && font && !selected);
        selected = true;
        break;
      case kExtTextOut: {
        Check(params >= 4 && selected && next < drawn.size());
        const Drawn& d = drawn[next];
        const std::string want = tavlo::Utf8ToLatin1(d.text).substr(0, tavlo::kWmfMaxTextBytes);
        const size_t n = b.Word(p + 4);
        // An odd count is padded to a word: 5 bytes take 3 words, which makes 7 parameters.
        Check(n == want.size() && params == 4 + (n + 1) / 2 && b.Word(p + 6) == 0);
        Check(b.Word(p) == W(d.y) && b.Word(p + 2) == W(d.x));
        Check(b.Bytes(p + 8, n) == want);
        Check(color == d.color && align == static_cast<uint16_t>(d.align));
        break;
      }
      case kDeleteObject:
        Check(params == 1 && b.Word(p) == 0 && selected);
        font = selected = false;
        // The deletion closes the group of records of one text, so the next font must belong to
        // the next text.
        ++next;
        break;
      default:
        break;
    }
  }
  Check(next == drawn.size() && !font);
  // The header states the largest record in words. Without texts that is the pen record, 8 words;
  // with a text it is at least the font record, 28.
  Check(b.Long(22 + 12) == largest);
}

void CheckFile(const std::string& file, int width, int height, const std::vector<Drawn>& drawn) {
  Words b(file);
  Check(file.size() % 2 == 0 && b.Has(0, 22 + 18 + 6));
  Check(b.Long(0) == tavlo::WmfWriter::kPlaceableKey && b.Word(4) == 0);
  Check(b.Word(6) == 0 && b.Word(8) == 0 && b.Word(10) == W(width) && b.Word(12) == W(height));
  Check(b.Word(14) == 1000 && b.Long(16) == 0);
  uint16_t checksum = 0;
  // The checksum is the XOR of the ten words before it.
  for (size_t i = 0; i < 20; i += 2) checksum ^= b.Word(i);
  Check(b.Word(20) == checksum);
  Check(b.Word(22) == 1 && b.Word(24) == 9 && b.Word(26) == 0x0300);
  // The size is in words and leaves out the placeable header. A page without texts has 62 words of
  // records, which with 9 for the header and 3 for the closing record make 74, in a file of 170
  // bytes.
  Check(b.Long(28) == (file.size() - 22) / 2);
  Check(b.Word(32) >= 1 && b.Word(38) == 0);
  CheckRecords(file, width, height, drawn);
}

// The reader sees the texts as they were drawn, in the Western code page.
void CheckReader(const std::string& file, int width, int height, const std::vector<Drawn>& drawn) {
  // One memory file serves all runs. It is emptied first, so that no tail of a longer picture
  // stays behind a shorter one.
  static const int fd = memfd_create("wmf", 0);
  Check(fd >= 0 && ftruncate(fd, 0) == 0 &&
        pwrite(fd, file.data(), file.size(), 0) == static_cast<ssize_t>(file.size()));
  // Opening the descriptor's path gives the reader its own file position, starting at 0.
  const auto pic = tavlo::ReadWmf("/proc/self/fd/" + std::to_string(fd));
  Check(pic.has_value());
  Check(pic->right == static_cast<int16_t>(width) && pic->bottom == static_cast<int16_t>(height));
  Check(pic->inch == 1000 && pic->texts.size() == drawn.size());
  for (size_t i = 0; i < drawn.size(); ++i) {
    const tavlo::WmfText& t = pic->texts[i];
    Check(t.x == static_cast<int16_t>(drawn[i].x) && t.y == static_cast<int16_t>(drawn[i].y));
    Check(t.text == tavlo::Latin1ToUtf8(
                        tavlo::Utf8ToLatin1(drawn[i].text).substr(0, tavlo::kWmfMaxTextBytes)));
    Check(t.align == drawn[i].align);
  }
}

constexpr tavlo::WmfAlign kAligns[] = {tavlo::WmfAlign::kLeft, tavlo::WmfAlign::kRight,
                                       tavlo::WmfAlign::kCenter};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  // Keeps the size within the 1 to 32767 the writer requires; a word of 65535 gives 2.
  const int width = in.Word() % 32767 + 1;
  const int height = in.Word() % 32767 + 1;
  tavlo::WmfWriter writer(width, height);
  std::vector<Drawn> drawn;
  for (int i = 0; i < 64 && !in.empty(); ++i) {
    Drawn d;
    d.x = in.Short();
    d.y = in.Short();
    const uint8_t flags = in.Byte();
    // Up to 47 bytes, so names beyond the 31 that fit are tried too, as are names with a zero byte
    // inside.
    d.font.face = in.Bytes(in.Byte() % 48);
    d.font.height = in.Short();
    d.font.weight = in.Short();
    d.font.italic = flags & 1;
    d.font.underline = flags & 2;
    d.font.strike_out = flags & 4;
    // The shift keeps the two top flag bits in the choice: 0x08 gives 1, right, while 0x48 gives 9
    // % 3 = 0, left.
    d.align = kAligns[(flags >> 3) % 3];
    // Black unless the top bit is set, so neighbouring texts often share a colour and the writer's
    // skipping of unchanged colours is exercised.
    d.color = (flags & 0x80) ? in.Long() : 0;
    if (flags & 0x40) {
      // A long text: a short piece repeated.
      const std::string piece = in.Bytes(in.Byte() % 4 + 1);
      // Up to 65535 repeats of at most 4 bytes, enough to pass kWmfMaxTextBytes from a short
      // input.
      for (int n = in.Word(); n > 0; --n) d.text += piece;
    } else {
      d.text = in.Bytes(in.Word() % 1024);
    }
    writer.Text(d.x, d.y, d.text, d.font, d.color, d.align);
    // The writer records nothing for an empty text, so none is expected. Any other text yields at
    // least one byte after conversion.
    if (!d.text.empty()) drawn.push_back(std::move(d));
  }
  const std::string file = writer.Finish();
  CheckFile(file, width, height, drawn);
  CheckReader(file, width, height, drawn);
  return 0;
}
