/*
 * Builds small metafiles with WmfWriter and checks them in three ways: word by word against the
 * record layout, by reading them back with ReadWmf, and by converting them with the wmf2svg
 * command. Sample() supplies the picture for the layout, read-back and first conversion tests, so
 * a change to its texts changes the counts and strings they expect. The conversion tests need
 * wmf2svg where std::system can find it.
 */
#include "host/print/wmf_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "host/print/wmf_reader.h"
#include "tests/testing/testing.h"

namespace tavlo {
namespace {

// Low byte first: the bytes 2C 01 give 0x012C, 300. The casts to uint8_t keep a byte such as F1
// from being sign-extended where char is signed. The caller must keep at + 1 inside the string.
uint16_t WordAt(const std::string& d, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(d[at]) |
                               (static_cast<uint8_t>(d[at + 1]) << 8));
}
// Low word first: 0xCDD7 followed by 0x9AC6 gives 0x9AC6CDD7.
uint32_t LongAt(const std::string& d, size_t at) {
  return WordAt(d, at) | (static_cast<uint32_t>(WordAt(d, at + 2)) << 16);
}

// Five calls but four recorded texts, the number the tests count. "odd" has three bytes, so its
// record needs a padding byte.
std::string Sample() {
  WmfWriter w(14000, 11000);
  WmfFont font;
  w.Text(344, 300, "Liquidacion de Prima de Servicios", font, 0);
  font.weight = 700;
  // The low byte of the color is red, which the conversion test looks for as fill:red.
  w.Text(13000, 900, "12345.67", font, 0x0000FF, WmfAlign::kRight);
  w.Text(5000, 600, "Nómina :", font, 0);
  w.Text(10, 10, "", font, 0);  // not recorded
  w.Text(13800, 10800, "odd", font, 0);
  return w.Finish();
}

TEST(WmfWriter, PlaceableHeaderAndRecordSizes) {
  std::string d = Sample();
  ASSERT_GE(d.size(), 40u);
  EXPECT_EQ(LongAt(d, 0), 0x9AC6CDD7u);
  EXPECT_EQ(WordAt(d, 6), 0);       // left
  EXPECT_EQ(WordAt(d, 8), 0);       // top
  EXPECT_EQ(WordAt(d, 10), 14000);  // right
  EXPECT_EQ(WordAt(d, 12), 11000);  // bottom
  EXPECT_EQ(WordAt(d, 14), 1000);   // units per inch
  uint16_t x = 0;
  // The checksum is the XOR of the ten words before it, at bytes 0 to 18.
  for (size_t i = 0; i < 20; i += 2) x ^= WordAt(d, i);
  EXPECT_EQ(WordAt(d, 20), x);

  // The standard header follows the 22 bytes of the placeable one; its own size, nine words, puts
  // the first record at h + 18.
  const size_t h = 22;
  EXPECT_EQ(WordAt(d, h), 1);
  EXPECT_EQ(WordAt(d, h + 2), 9);
  EXPECT_EQ(WordAt(d, h + 4), 0x0300);
  // The size is counted in 16-bit words and leaves out the placeable header.
  EXPECT_EQ(size_t{LongAt(d, h + 6)} * 2, d.size() - h);
  uint32_t max_record = LongAt(d, h + 12);

  // Walk the records: their sizes tile the file and end in the closing record.
  size_t at = h + 18;
  uint32_t biggest = 0;
  int fonts = 0, texts = 0, selects = 0, deletes = 0;
  bool window_ext = false;
  // Starts as a value other than the closing record's 0, so a walk that meets no record fails
  // below.
  uint16_t last = 0xFFFF;
  while (at < d.size()) {
    uint32_t words = LongAt(d, at);
    // A record's size and function number alone take three words. The assertion is fatal because a
    // size of 0 would keep the loop from advancing.
    ASSERT_GE(words, 3u);
    last = WordAt(d, at + 4);
    biggest = std::max(biggest, words);
    if (last == 0x02FB) ++fonts;
    if (last == 0x0A32) {
      ++texts;
      size_t len = WordAt(d, at + 10);
      // Three words of size and function, four of fixed parameters, then the text rounded up to
      // whole words: "odd" takes 3 + 4 + 2 = 9.
      EXPECT_EQ(words, 3 + 4 + (len + 1) / 2);
    }
    if (last == 0x012D) ++selects;
    if (last == 0x01F0) ++deletes;
    if (last == 0x020C) {
      window_ext = true;
      EXPECT_EQ(WordAt(d, at + 6), 11000);  // height first
      EXPECT_EQ(WordAt(d, at + 8), 14000);
    }
    at += size_t{words} * 2;
  }
  // Holds only if the last record ends exactly at the end of the data.
  EXPECT_EQ(at, d.size());
  EXPECT_EQ(last, 0x0000);
  EXPECT_EQ(biggest, max_record);
  EXPECT_TRUE(window_ext);
  EXPECT_EQ(texts, 4);
  EXPECT_EQ(fonts, 4);
  EXPECT_EQ(selects, 4 + 2);  // the page frame's pen and brush
  EXPECT_EQ(deletes, 4 + 2);
}

TEST(WmfWriter, ReadsBackItsTexts) {
  testing::TempDir dir;
  std::string path = dir.File("p.wmf");
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // ReadWmf opens it.
  std::ofstream(path, std::ios::binary) << Sample();
  std::optional<WmfPicture> pic = ReadWmf(path);
  ASSERT_TRUE(pic.has_value());
  EXPECT_EQ(pic->right, 14000);
  EXPECT_EQ(pic->inch, 1000);
  ASSERT_EQ(pic->texts.size(), 4u);
  EXPECT_EQ(pic->texts[0].text, "Liquidacion de Prima de Servicios");
  EXPECT_EQ(pic->texts[0].x, 344);
  EXPECT_EQ(pic->texts[0].y, 300);
  EXPECT_EQ(pic->texts[1].align, WmfAlign::kRight);
  EXPECT_EQ(pic->texts[2].text, "Nómina :");
  EXPECT_EQ(pic->texts[2].align, WmfAlign::kLeft);
  EXPECT_EQ(pic->texts[3].text, "odd");

  std::ofstream(dir.File("bad.wmf"), std::ios::binary) << "not a metafile";
  EXPECT_FALSE(ReadWmf(dir.File("bad.wmf")).has_value());
  EXPECT_FALSE(ReadWmf(dir.File("missing.wmf")).has_value());
}

// A text longer than a record's 16-bit count is cut to what one record holds,
// not written with a count that wrapped around.
TEST(WmfWriter, CutsATextLongerThanOneRecordHolds) {
  WmfWriter w(14000, 11000);
  std::string text;
  // Makes 80000 bytes; a 16-bit count would wrap to 80000 - 65536 = 14464.
  for (int i = 0; i < 40000; ++i) text += "ab";
  w.Text(100, 100, text, WmfFont(), 0);
  testing::TempDir dir;
  std::string path = dir.File("long.wmf");
  std::ofstream(path, std::ios::binary) << w.Finish();
  std::optional<WmfPicture> pic = ReadWmf(path);
  ASSERT_TRUE(pic.has_value());
  ASSERT_EQ(pic->texts.size(), 1u);
  // The text is plain ASCII, so its length is the same in UTF-8 and in the code page and the cut
  // can be compared by bytes.
  EXPECT_EQ(pic->texts[0].text, text.substr(0, kWmfMaxTextBytes));
}

TEST(WmfWriter, CommonReaderConvertsIt) {
  testing::TempDir dir;
  std::ofstream(dir.File("p.wmf"), std::ios::binary) << Sample();
  std::string cmd = "wmf2svg -o '" + dir.File("p.svg") + "' '" + dir.File("p.wmf") + "' 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::string svg = testing::ReadFile(dir.File("p.svg"));
  EXPECT_NE(svg.find(">Liquidacion de Prima de Servicios<"), std::string::npos);
  EXPECT_NE(svg.find(">12345.67<"), std::string::npos);
  EXPECT_NE(svg.find(">N\xF3mina :<"), std::string::npos);  // the code page byte
  EXPECT_NE(svg.find("fill:red"), std::string::npos);
}

// libwmf sizes a picture by what is drawn on it. A page with one text and a
// page with texts in its far corners still map the page alike: the shared
// text lands at the same place and size, its height scaled as the page is,
// and the page frame leaves no mark.
TEST(WmfWriter, CommonReaderSizesEveryPageAsThePage) {
  WmfFont font;  // 111 units high
  WmfWriter lone(14000, 11000);
  lone.Text(344, 300, "Nomina", font, 0);
  WmfWriter full(14000, 11000);
  full.Text(344, 300, "Nomina", font, 0);
  full.Text(13800, 10700, "end", font, 0);
  full.Text(0, 0, "origin", font, 0);

  testing::TempDir dir;
  auto convert = [&](const std::string& name, const WmfWriter& w) {
    std::ofstream(dir.File(name + ".wmf"), std::ios::binary) << w.Finish();
    std::string cmd =
        "wmf2svg -o '" + dir.File(name + ".svg") + "' '" + dir.File(name + ".wmf") + "' 2>&1";
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a lambda that returns a
    // value.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << name;
    return testing::ReadFile(dir.File(name + ".svg"));
  };
  std::string a = convert("lone", lone), b = convert("full", full);
  // Gives the opening tag of the element holding exactly this text, attributes included, so
  // comparing two tags compares place and size together; empty when the text is not found.
  auto element = [](const std::string& svg, const std::string& text) {
    size_t at = svg.find(">" + text + "<");
    if (at == std::string::npos) return std::string();
    size_t start = svg.rfind("<text", at);
    return svg.substr(start, at - start);
  };
  std::string in_lone = element(a, "Nomina");
  ASSERT_FALSE(in_lone.empty()) << a;
  EXPECT_EQ(in_lone, element(b, "Nomina"));

  size_t w = a.find("<svg width=\"");
  ASSERT_NE(w, std::string::npos) << a;
  // Skips the 12 characters of the match; atof stops at the first character that is not part of
  // the number.
  double svg_width = std::atof(a.c_str() + w + 12);
  size_t fs = in_lone.find("font-size:");
  ASSERT_NE(fs, std::string::npos) << in_lone;
  // The font keeps its share of the page width, within 1%: a width of 1400 would expect 111 * 1400
  // / 14000 = 11.1.
  EXPECT_NEAR(std::atof(in_lone.c_str() + fs + 10), 111 * svg_width / 14000,
              0.01 * 111 * svg_width / 14000);
  for (const char* mark : {"<rect", "<path", "<polygon", "<line", "<ellipse"}) {
    EXPECT_EQ(a.find(mark), std::string::npos) << mark;
  }
}

TEST(WmfWriter, CodePageConversion) {
  EXPECT_EQ(Utf8ToLatin1("Año ñ"), "A\xF1o \xF1");
  // The euro sign is not in Latin-1, so its three UTF-8 bytes become a single question mark.
  EXPECT_EQ(Utf8ToLatin1("€x"), "?x");
  EXPECT_EQ(Latin1ToUtf8("A\xF1o"), "Año");
}

}  // namespace
}  // namespace tavlo
