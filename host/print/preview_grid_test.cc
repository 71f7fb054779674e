#include "host/print/preview_grid.h"

#include <gtest/gtest.h>

namespace tavlo {
namespace {

WmfText At(int x, int y, std::string text, WmfAlign align = WmfAlign::kLeft) {
  return WmfText{x, y, std::move(text), align};
}

PreviewPage LayOut(std::vector<WmfText> texts) {
  WmfPicture pic;
  pic.right = 14000;
  pic.bottom = 8500;
  pic.texts = std::move(texts);
  return LayOutPage(pic, kPreviewUnitsPerColumn, kPreviewUnitsPerRow);
}

// The end (one past the last cell) of `text` in `line`.
int EndOf(const std::string& line, const std::string& text) {
  return CellsOf(line, line.find(text)) + CellsOf(text);
}

// Headings over their values as the report prints them: left-aligned ones
// share the start, right-aligned ones the end, whatever order the records
// come in.
TEST(PreviewGridTest, ValuesStandUnderTheirHeadings) {
  PreviewPage page = LayOut({
      At(344, 0, "Carnet"),
      At(1294, 0, "Apellidos Nombre"),
      At(5444, 0, "Dia", WmfAlign::kRight),
      At(13644, 0, "Hr.Sem", WmfAlign::kRight),  // before T.C. in the records
      At(12494, 0, "T.C."),
      At(344, 188, "E000272"),
      At(1294, 188, "Castañeda González Mónica F"),
      At(5444, 188, "106400.00", WmfAlign::kRight),
      At(12494, 188, "TE"),
      At(13644, 188, "1436.00", WmfAlign::kRight),
  });
  ASSERT_EQ(page.lines.size(), 2u);
  const std::string& head = page.lines[0];
  const std::string& row = page.lines[1];
  EXPECT_EQ(CellsOf(head, head.find("Carnet")), 344 / 70);
  EXPECT_EQ(CellsOf(row, row.find("E000272")), 344 / 70);
  EXPECT_EQ(CellsOf(row, row.find("Castañeda")), CellsOf(head, head.find("Apellidos")));
  EXPECT_EQ(EndOf(row, "106400.00"), EndOf(head, "Dia"));
  EXPECT_EQ(EndOf(row, "106400.00"), 5444 / 70);
  EXPECT_EQ(CellsOf(row, row.find("TE")), CellsOf(head, head.find("T.C.")));
  EXPECT_EQ(EndOf(row, "1436.00"), EndOf(head, "Hr.Sem"));
  EXPECT_LT(head.find("T.C."), head.find("Hr.Sem"));
  EXPECT_EQ(page.width, 13644 / 70);
}

TEST(PreviewGridTest, PlacesCutsAndGaps) {
  PreviewPage page = LayOut({
      At(7000, 0, "mid", WmfAlign::kCenter),
      // Too long for its place: cut one blank before the next text.
      At(0, 188, "Apellidos muy largos"), At(1000, 188, "123", WmfAlign::kRight),
      At(0, 5 * 188, "after a gap"), At(0, 6 * 188 + 100, "same row"),  // inside the row's height
  });
  ASSERT_EQ(page.lines.size(), 5u);
  EXPECT_EQ(page.lines[0], std::string(99, ' ') + "mid");
  EXPECT_EQ(page.lines[1], "Apellidos " + std::string(1, ' ') + "123");
  EXPECT_EQ(page.lines[2], "");  // rows 2 to 4 show as one
  EXPECT_EQ(page.lines[3], "after a gap");
  EXPECT_EQ(page.lines[4], "same row");
}

// The name heading tells what stays in view: the columns up to the next
// heading of its row, and the heading rows down from the gap above them.
TEST(PreviewGridTest, TheNameHeadingFreezesTheCodeTheNameAndTheHeadings) {
  std::vector<WmfText> texts = {
      At(344, 0, "Empresa"),
      At(344, 3 * 188, "Fecha"),  // after a gap: the first heading row
      At(5444, 3 * 188, "Salario", WmfAlign::kRight),
      At(344, 4 * 188, "Carnet"),
      At(1294, 4 * 188, "Apellidos Nombre"),
      At(3644, 4 * 188, "Ingreso"),
      At(5444, 4 * 188, "Dia", WmfAlign::kRight),
      At(344, 5 * 188, "E000272"),
      At(1294, 5 * 188, "Ávila Peña Ana"),
  };
  WmfPicture pic;
  pic.right = 14000;
  pic.bottom = 8500;
  pic.texts = texts;
  PreviewPage page =
      LayOutPage(pic, kPreviewUnitsPerColumn, kPreviewUnitsPerRow, "Apellidos Nombre");
  ASSERT_EQ(page.lines.size(), 5u);  // the gap is one blank line
  EXPECT_TRUE(page.has_heading);
  EXPECT_EQ(page.heading_first, 2u);
  EXPECT_EQ(page.heading_last, 3u);
  EXPECT_EQ(page.frozen_columns, 3644 / 70);  // where "Ingreso" starts
  EXPECT_EQ(CellSlice(page.lines[3], page.frozen_columns, 7), "Ingreso");

  // Without the heading, nothing is frozen.
  EXPECT_FALSE(LayOut(texts).has_heading);
  EXPECT_FALSE(LayOutPage(pic, kPreviewUnitsPerColumn, kPreviewUnitsPerRow, "Nombre").has_heading);
}

TEST(PreviewGridTest, CellsOfUtf8Text) {
  std::string s = "Nómina ñ";
  EXPECT_EQ(CellsOf(s), 8);
  EXPECT_EQ(CellsOf(s, s.find("mina")), 2);
  EXPECT_EQ(CellSlice(s, 1, 3), "ómi");
  EXPECT_EQ(CellSlice(s, 7, 5), "ñ");
  EXPECT_EQ(CellSlice(s, 9, 5), "");
}

}  // namespace
}  // namespace tavlo
