/*
 * Checks the P1 report from its layout to its outputs: control positions and pictures, the texts
 * of the pages, the comma-separated line of the text file, and the lines kept and counted in the
 * run state. The fixture fills the host returned by ThisHost(), and Fill puts one employee's
 * values into a frame's report fields; a test then prints them with PrintDetailLine or formats
 * them with DetailTextLine. A page test calls PrepareReport, SetPreview and Open before the first
 * line and EndPage before it reads the pages. A text file test calls PrepareReport, OpenTextFile
 * and ShowReport, and reads the file after CloseReport. The host outlives each test, so tests that
 * change its run state reset it.
 */
#include "report/p1_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "host/print/text_file.h"
#include "report/detail_line.h"
#include "report/output.h"
#include "tavlo/calendar.h"
#include "tavlo/pictures.h"
#include "tavlo/report_engine.h"
#include "tests/testing/testing.h"

namespace tavlo {
namespace {

// Shows in `field` with `picture` the number `text` stands for, as the
// computation does; a blank text leaves the field blank, and '#' characters
// stand for a number too wide for the picture.
template <size_t N>
void ShowText(ShownFigure<N>& field, const char* picture, std::string_view text) {
  if (TrimRight(text).empty()) return field.Clear();
  // 1e14 has 15 digits before the point, more than n11 or n10.2 can show, so Show itself produces
  // the '#' characters. The text is not parsed in that case, as it holds no number.
  field.Show(picture, text.find('#') != std::string_view::npos ? 1e14 : DeformatNumber(text));
}

// Shows in `field` the day that the "DD.MM.YYYY" `text` stands for; a blank
// text leaves the field blank.
template <size_t N>
void ShowDate(ShownDate<N>& field, std::string_view text) {
  if (TrimRight(text).empty()) return field.Clear();
  field.Show("d6.", DeformatDate(text));
}

// SetUp renews the globals, SYF and the employee's contract type but leaves the host's run state
// alone. A test that reads failures, kept lines or counts must clear them itself.
class P1ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host& h = ThisHost();
    h.GLO.EMPRESA.Set("Industrias del Valle S.A.");
    h.GLO.USUARIO.Set("nomina");
    h.GLO.MES.Set("06");
    h.GLO.ANO.Set("2024");
    h.GLO.PRD.Set("02");
    h.GLO.CLASE_NOM.Set("01");
    h.GLO.TIPO_NOM.Set("Q");
    // Days are counted with 1 as 01.01.0001, the same count that DayNumber gives.
    h.GLO.FECHA = 739065;  // 2024-06-28
    // Hundredths of a second since midnight: 15 h 2 min 30 s is 54150 seconds, times 100.
    h.GLO.HORA = 5415000;  // 15.02.30
    // Drops the destination and output path that an earlier test may have set.
    h.SYF = Syf();
    h.EMP.EMPLEADO.Set("E001");
    h.EMP.TP_CONTR.Set("I");
  }

  // The code goes into the host's employee record and the rest into the report fields, so a line
  // depends on both. The contract type is not touched here. A test that wants another value in
  // some field must set it after this call, which overwrites them all and clears the observation.
  void Fill(Rpt& r, std::string_view code, std::string_view value) {
    ThisHost().EMP.EMPLEADO.Set(code);
    r.NOMBRE.Set("PEREZ GOMEZ JUAN");
    ShowDate(r.FCH_ING, "05.03.2020");
    ShowText(r.SLR_DIA, "n10.2", "  45000.50");
    ShowText(r.DIA_PRM, "n6", "   180");
    ShowText(r.DIA_AUS, "n6.2", "  2.50");
    ShowText(r.PRM_SEM, "n11", "    1350000");
    ShowText(r.VLR_LEG, "n11", value);
    r.REL_SND.Set("S1");
    r.CDG_CCO.Set("CC01");
    r.OBS_ERR.Clear();
    ShowText(r.H_SEM, "n8.2", "   48.00");
  }
};

TEST_F(P1ReportTest, LayoutHasItsControlsAndGeometry) {
  Frame f(ThisHost());
  ReportLayout l = P1ReportLayout(f);
  EXPECT_EQ(l.name, "P1$REPORT");
  EXPECT_EQ(l.area_x, 344);
  EXPECT_EQ(l.area_y, 1833);
  EXPECT_EQ(l.area_width, 13521);
  EXPECT_EQ(l.area_height, 8667);
  EXPECT_EQ(l.paper_type, 256);
  EXPECT_EQ(l.paper_width, 14000);
  EXPECT_EQ(l.paper_height, 11000);
  EXPECT_EQ(l.detail.width, 13333);
  EXPECT_EQ(l.detail.height, 188);
  // The header band holds the page header's controls first and the column headings after them, so
  // the first heading has index kHeaderControls.
  ASSERT_EQ(l.header.controls.size(), size_t{kHeaderControls + kColumnHeadings});
  ASSERT_EQ(l.detail.controls.size(), size_t{kDetailControls});
  ASSERT_EQ(l.total.controls.size(), 2u);
  EXPECT_EQ(l.total.controls[0].text, "Total  General ");
  EXPECT_EQ(l.total.controls[1].picture, "n15");
  // The total refers to a detail control by its index. Counting from 0 in the pictures below,
  // index 7 is the second "n11", the line's value; a control added or moved before it would make
  // the total sum another column.
  EXPECT_EQ(l.total.controls[1].total_of, kValueControl);

  std::vector<std::string> pictures;
  for (const ReportControl& c : l.detail.controls) pictures.push_back(c.picture);
  EXPECT_EQ(pictures, (std::vector<std::string>{"s12", "s30", "d6.", "n10.2", "n6", "n6.2", "n11",
                                                "n11", "s5", "s9", "s25", "s2", "n8.2"}));
  std::vector<std::string> headings;
  for (int i = kHeaderControls; i < kHeaderControls + kColumnHeadings; ++i) {
    headings.push_back(l.header.controls[i].text);
  }
  EXPECT_EQ(headings, (std::vector<std::string>{"Fecha", "Salario", "Dias", "Valor", "Carnet",
                                                "Apellidos Nombre", "Ingreso", "Dia", "Prima",
                                                "Ausencia", "Promedio", "Prima", "Sindical",
                                                "Ccosto", "Hr.Sem", "Observaciones", "T.C."}));
  for (const ReportBand* b : {&l.header, &l.detail, &l.total}) {
    for (const ReportControl& c : b->controls) {
      EXPECT_EQ(c.font.typeface, "Arial");
      // A control may reach the right edge of its band but not pass it.
      EXPECT_LE(c.x + c.width, b->width) << c.text << c.picture;
    }
  }
  // The detail area starts at area_y, so a taller header would overlap the first detail line.
  EXPECT_LE(l.header.y + l.header.height, l.area_y);
}

TEST_F(P1ReportTest, PagesShowTheBoundValues) {
  Frame f(ThisHost());
  PrepareReport(f);
  f.report->SetPreview(f.pages.get());
  f.report->Open();
  for (int i = 1; i <= 50; ++i) {  // 46 lines a page
    Fill(f.RPT, std::string("E") + std::to_string(100 + i), "      10000");
    PrintDetailLine(f);
  }
  // The second page is not full, so it has to be ended here before the page records, the total and
  // the texts are read.
  f.report->EndPage();
  ASSERT_EQ(f.pages->Records(), 2u);
  EXPECT_DOUBLE_EQ(f.report->TotalOf(kValueControl), 500000);

  testing::TempDir dir;
  for (size_t p = 0; p < 2; ++p) {
    std::string svg = dir.File("p.svg");
    std::string wmf(f.pages->Get(p).FILENAME.Trimmed());
    // Needs the wmf2svg program on the path; the single quotes keep a path with blanks as one
    // shell argument.
    ASSERT_EQ(std::system(("wmf2svg -o '" + svg + "' '" + wmf + "'").c_str()), 0);
    std::string text = testing::ReadFile(svg);
    // The angle brackets make the search match the whole text of an SVG element, not a part of a
    // longer one.
    for (const char* want :
         {">Liquidacion de Prima de Servicios<", ">Industrias del Valle S.A.<", ">15.02.30<",
          ">28.06.2024<", ">2024<", ">Apellidos Nombre<", ">Observaciones<", ">T.C.<"}) {
      EXPECT_NE(text.find(want), std::string::npos) << want << " on page " << p + 1;
    }
    EXPECT_NE(text.find(p == 0 ? ">Pagina    1<" : ">Pagina    2<"), std::string::npos);
  }
  const std::vector<PageText>& last = f.report->Pages()[1].texts;
  EXPECT_EQ(last.back().text, "500000");
  std::vector<std::string> line;
  for (const PageText& t : last) {
    // 1833 is the layout's area_y, the place of the page's first detail line. With 46 lines on
    // page one, that is the 47th employee, E147.
    if (t.y == 1833) line.push_back(t.text);
  }
  // Twelve texts for thirteen controls: the observation is blank and leaves no text on the page.
  EXPECT_EQ(line,
            (std::vector<std::string>{"E147", "PEREZ GOMEZ JUAN", "05.03.2020", "45000.50", "180",
                                      "2.50", "1350000", "10000", "S1", "CC01", "I", "48.00"}));
}

struct LineCase {
  const char* name;
  const char* fch_ing;
  const char* slr_dia;
  const char* dia_prm;
  const char* dia_aus;
  const char* prm_sem;
  const char* vlr_leg;
  const char* h_sem;
  const char* obs;
  const char* want;
};

TEST_F(P1ReportTest, TextLineCases) {
  // The file has its own widths, wider or narrower than the report's pictures. Numbers are filled
  // with zeros after the sign, so -24 in six characters is "-00024"; a blank number becomes zeros
  // and a blank date ten spaces. 1234.5 fits the report's n6.2 but not the file's six characters,
  // which turn into '#'. A field already showing '#' fills its whole width in the file with them.
  const LineCase cases[] = {
      {"zero-filled widths", "05.03.2020", "  45000.50", "   180", "  2.50", "    1350000",
       "     675000", "   48.00", "",
       "E001,PEREZ GOMEZ JUAN,05.03.2020,000000045000.50,000180,002.50,000000001350000,"
       "000000000675000,S1,CC01,,I,000000000048.00,"},
      {"negative value", "05.03.2020", "  45000.50", "   -24", "  2.50", "    1350000",
       "     -66667", "   48.00", "",
       "E001,PEREZ GOMEZ JUAN,05.03.2020,000000045000.50,-00024,002.50,000000001350000,"
       "-00000000066667,S1,CC01,,I,000000000048.00,"},
      {"blank fields", "", "", "", "", "", "", "", "Sin Salario Definido",
       "E001,PEREZ GOMEZ JUAN,          ,000000000000.00,000000,000.00,000000000000000,"
       "000000000000000,S1,CC01,Sin Salario Definido,I,000000000000.00,"},
      {"too wide for its picture", "05.03.2020", "  45000.50", "999999", "1234.5", "    1350000",
       "     675000", "   48.00", "",
       "E001,PEREZ GOMEZ JUAN,05.03.2020,000000045000.50,999999,######,000000001350000,"
       "000000000675000,S1,CC01,,I,000000000048.00,"},
      {"too wide for the report's picture", "05.03.2020", "##########", "   180", "  2.50",
       "    1350000", "###########", "   48.00", "",
       "E001,PEREZ GOMEZ JUAN,05.03.2020,###############,000180,002.50,000000001350000,"
       "###############,S1,CC01,,I,000000000048.00,"},
  };
  for (const LineCase& c : cases) {
    Frame f(ThisHost());
    // Fill comes first because it sets every field; the case's own texts then replace its
    // defaults.
    Fill(f.RPT, "E001", c.vlr_leg);
    ShowDate(f.RPT.FCH_ING, c.fch_ing);
    ShowText(f.RPT.SLR_DIA, "n10.2", c.slr_dia);
    ShowText(f.RPT.DIA_PRM, "n6", c.dia_prm);
    ShowText(f.RPT.DIA_AUS, "n6.2", c.dia_aus);
    ShowText(f.RPT.PRM_SEM, "n11", c.prm_sem);
    ShowText(f.RPT.H_SEM, "n8.2", c.h_sem);
    f.RPT.OBS_ERR.Set(c.obs);
    EXPECT_EQ(DetailTextLine(f), c.want) << c.name;
  }
}

// The hire date shows alike on the page, in the text file's line and in the
// kept line, for the days the date picture shows, shows blank and shows as
// '#' characters (which read back as no date).
TEST_F(P1ReportTest, HireDateShowsAlikeInEveryOutput) {
  const struct {
    Long day;
    const char* page;  // "": no text in the column
    const char* file;
    Long kept;
  } cases[] = {
      {0, "", "          ", 0},
      {1, "01.01.0001", "01.01.0001", 1},
      {DayNumber(2020, 3, 5), "05.03.2020", "05.03.2020", DayNumber(2020, 3, 5)},
      {DayNumber(2000, 2, 29), "29.02.2000", "29.02.2000", DayNumber(2000, 2, 29)},
      {DayNumber(9999, 12, 31), "31.12.9999", "31.12.9999", DayNumber(9999, 12, 31)},
      {DayNumber(9999, 12, 31) + 1, "", "          ", 0},
      {DayNumber(65535, 12, 31), "", "          ", 0},
  };
  Host& h = ThisHost();
  // A fresh run state makes the kept lines start empty, so that lines[i] belongs to cases[i].
  h.run = RunState();
  h.run.keep_lines = true;
  Frame f(h);
  PrepareReport(f);
  f.report->SetPreview(f.pages.get());
  f.report->Open();
  std::vector<std::string> files;
  for (const auto& c : cases) {
    Fill(f.RPT, "E001", "     675000");
    f.RPT.FCH_ING.Show("d6.", c.day);
    PrintDetailLine(f);
    // Taken right after printing, since the next Fill overwrites the fields it reads.
    files.push_back(DetailTextLine(f));
  }
  f.report->EndPage();
  // The "Ingreso" column's text by the line's place: 3300 to the right of the
  // employee's code, none when it shows blank.
  std::map<int, std::map<int, std::string>> rows;
  // Sorted by y and then x, so rows run down the page in the order of the cases and the first
  // entry of a row is its leftmost text.
  for (const PageText& t : f.report->Pages()[0].texts) rows[t.y][t.x] = t.text;
  std::map<int, std::string> pages;
  for (const auto& [y, row] : rows) {
    // Skips the headings and the total: only detail lines begin with the employee's code.
    if (row.empty() || row.begin()->second != "E001") continue;
    auto date = row.find(row.begin()->first + 3300);
    pages[y] = date == row.end() ? "" : date->second;
  }
  // The loop below steps through the three lists together, so their sizes must agree before it
  // starts.
  ASSERT_EQ(pages.size(), std::size(cases));
  ASSERT_EQ(h.run.lines.size(), std::size(cases));
  auto page = pages.begin();
  for (size_t i = 0; i < std::size(cases); ++i, ++page) {
    const auto& c = cases[i];
    EXPECT_EQ(page->second, c.page) << c.day;
    EXPECT_EQ(files[i], std::string("E001,PEREZ GOMEZ JUAN,") + c.file +
                            ",000000045000.50,000180,002.50,000000001350000,000000000675000,S1,"
                            "CC01,,I,000000000048.00,")
        << c.day;
    EXPECT_EQ(h.run.lines[i].hire_date, c.kept) << c.day;
  }
  h.run = RunState();
}

// A text value with a comma, a double quote or a line break is quoted; the
// other values of the line, and every value without them, stand as they are.
TEST_F(P1ReportTest, TextValuesAreQuotedWhenTheyHoldACommaAQuoteOrALineBreak) {
  // Quoting doubles each inner quote and adds one at either end, so a lone quote becomes four.
  // Apostrophes, semicolons and non-ASCII letters do not cause quoting. Trailing blanks go first:
  // a comma with two blanks after it is written as a quoted comma alone.
  const struct {
    const char* code;
    const char* name;
    const char* union_relation;
    const char* want_code_and_name;
    const char* want_union_relation;
  } cases[] = {
      {"E001", "Acosta, Jr. Ana", "S1", "E001,\"Acosta, Jr. Ana\"", "S1"},
      {"E001", "O\"Neil \"Bo\"", "S1", "E001,\"O\"\"Neil \"\"Bo\"\"\"", "S1"},
      {"E001", "Acosta\nPena", "S1", "E001,\"Acosta\nPena\"", "S1"},
      {"E001", "Acosta\r\nPena", "S1", "E001,\"Acosta\r\nPena\"", "S1"},
      {"E,1", "Peña Ana", "S1", "\"E,1\",Peña Ana", "S1"},
      {"E001", "Acosta 'Jr.'; Ana", "S1", "E001,Acosta 'Jr.'; Ana", "S1"},
      {"E001", "Ana", "\"", "E001,Ana", "\"\"\"\""},
      {"E001", "Ana  ", ",  ", "E001,Ana", "\",\""},  // cut before it is quoted
  };
  for (const auto& c : cases) {
    Frame f(ThisHost());
    Fill(f.RPT, c.code, "     675000");
    f.RPT.NOMBRE.Set(c.name);
    f.RPT.REL_SND.Set(c.union_relation);
    EXPECT_EQ(DetailTextLine(f),
              std::string(c.want_code_and_name) +
                  ",05.03.2020,000000045000.50,000180,002.50,000000001350000,000000000675000," +
                  c.want_union_relation + ",CC01,,I,000000000048.00,")
        << c.name;
  }
}

// A line that quoting makes longer than the file's record is named and left
// out, not cut into a quoted value without its end.
TEST_F(P1ReportTest, ALineLongerThanTheRecordIsNamedNotCut) {
  testing::TempDir dir;
  ThisHost().SYF.DESTINO.Set("Archivo");
  ThisHost().SYF.TMPFILE.Set(dir.File("p"));
  ThisHost().run.failures.clear();
  Frame f(ThisHost());
  PrepareReport(f);
  OpenTextFile(f);
  ShowReport(f);
  // Every text is filled with quotes, and n quotes take 2n + 2 characters: 42 + 62 + 12 + 20 + 52
  // + 10 = 198 for the six texts. The date and numbers add 82 and the 13 commas the rest, 293 in
  // all.
  Fill(f.RPT, std::string(20, '"'), "100");
  f.RPT.NOMBRE.Set(std::string(30, '"'));
  f.RPT.REL_SND.Set(std::string(5, '"'));
  f.RPT.CDG_CCO.Set(std::string(9, '"'));
  f.RPT.OBS_ERR.Set(std::string(25, '"'));
  ThisHost().EMP.TP_CONTR.Set(std::string(4, '"'));
  PrintDetailLine(f);
  // The contract type lives in the host, so Fill would not restore it and the second line would
  // carry the quotes too.
  ThisHost().EMP.TP_CONTR.Set("I");
  Fill(f.RPT, "E002", "200");
  PrintDetailLine(f);
  CloseReport(f);
  // The fields still hold E002, so this is the one line that the file should contain.
  const std::string want_line = DetailTextLine(f) + "\n";
  EXPECT_EQ(testing::ReadFile(dir.File("p.syt")), want_line);
  EXPECT_EQ(ThisHost().run.failures,
            std::vector<std::string>{dir.File("p.syt") + ": cannot write the line of " +
                                     std::string(20, '"') +
                                     ": 293 characters, more than the 255 of a line"});
  ThisHost().run.failures.clear();
}

TEST_F(P1ReportTest, TextLineIsWrittenOnlyForTheFileDestination) {
  testing::TempDir dir;
  for (const char* destination : {"Archivo", "ARCHIVO", "archivo", "Pantalla", "MetaFile"}) {
    ThisHost().SYF.DESTINO.Set(destination);
    // Each destination gets its own base name, so a file left by one cannot pass for the output of
    // another.
    ThisHost().SYF.TMPFILE.Set(dir.File(destination));
    Frame f(ThisHost());
    PrepareReport(f);
    OpenTextFile(f);
    ShowReport(f);
    Fill(f.RPT, "E001", "100");
    PrintDetailLine(f);
    Fill(f.RPT, "Ñandú-7", "200");  // UTF-8 written as it stands
    PrintDetailLine(f);
    CloseReport(f);
    std::string path = dir.File(destination) + ".syt";
    bool file =
        std::string_view(destination) != "Pantalla" && std::string_view(destination) != "MetaFile";
    ASSERT_EQ(testing::FileExists(path), file) << destination;
    if (!file) continue;
    std::string text = testing::ReadFile(path);
    EXPECT_EQ(text.find("E001,PEREZ GOMEZ JUAN,"), 0u);
    EXPECT_NE(text.find("\nÑandú-7,PEREZ GOMEZ JUAN,"), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    // Lines end at their last comma, without blanks that pad them to the record's length.
    EXPECT_EQ(text.find(" \n"), std::string::npos);
  }
}

TEST_F(P1ReportTest, ObservationWithoutNoveltyKeepsTheOneTheLineHas) {
  // An observation of blanks counts as none. If the joined text would not fit the field, the
  // earlier observation stays whole and the new one is dropped, as with "Sin Salario Definido": 20
  // + 13 is 33, over 25.
  const struct {
    const char* had;
    const char* want;
  } cases[] = {
      {"", "Sin Novedad"},
      {"   ", "Sin Novedad"},
      {"Revisar", "Revisar; Sin Novedad"},
      {"Revisar fecha", "Revisar fecha"},             // 13 + "; Sin Novedad" is 26
      {"Revisar fech", "Revisar fech; Sin Novedad"},  // 25: fits
      {"Sin Salario Definido", "Sin Salario Definido"},
      {"Sin Base de Liquidacion", "Sin Base de Liquidacion"},
  };
  for (const auto& c : cases) {
    std::string got = ObservationWithoutNovelty(c.had);
    EXPECT_EQ(got, c.want) << "[" << c.had << "]";
    EXPECT_LE(got.size(), decltype(Rpt::OBS_ERR)::kSize);
  }
}

// A line without a novelty carries its observation on the page and in the
// text file, adds its value to the general total like any other and is
// counted with it; a line with a novelty is left as it is.
TEST_F(P1ReportTest, ALineWithoutANoveltySaysSoAndIsCounted) {
  testing::TempDir dir;
  Host& h = ThisHost();
  h.SYF.DESTINO.Set("Archivo");
  h.SYF.TMPFILE.Set(dir.File("p"));
  h.run = RunState();
  Frame f(h);
  PrepareReport(f);
  f.report->SetPreview(f.pages.get());
  OpenTextFile(f);
  ShowReport(f);
  f.report->SetKeepPages(true);  // a batch run keeps none; the test reads them
  Fill(f.RPT, "E001", "     675000");
  PrintDetailLine(f);
  Fill(f.RPT, "E002", "     -66667");
  // The field shows the rounded value and the argument carries the exact one. The report's total
  // adds -66667, while the run's own sum below keeps -66666.67.
  PrintLineWithoutNovelty(f, -66666.67);
  Fill(f.RPT, "E003", "          0");
  PrintLineWithoutNovelty(f, 0);
  Fill(f.RPT, "E004", "");
  f.RPT.OBS_ERR.Set("Sin Salario Definido");
  PrintLineWithoutNovelty(f, 0);
  f.report->EndPage();
  // E003 shows zero and E004 is blank, so neither changes the total: 675000 - 66667 = 608333.
  EXPECT_DOUBLE_EQ(f.report->TotalOf(kValueControl), 675000 - 66667);
  std::map<int, std::vector<std::string>> rows;  // detail lines by their place
  for (const PageText& t : f.report->Pages()[0].texts) {
    if (t.y >= 1833) rows[t.y].push_back(t.text);
  }
  std::map<std::string, std::string> shown;  // employee -> observation, after the cost centre
  for (const auto& [y, row] : rows) {
    auto cost_centre = std::find(row.begin(), row.end(), "CC01");
    if (cost_centre == row.end() || cost_centre + 1 == row.end()) continue;
    // A blank observation prints no text, so the contract type "I" directly follows the cost
    // centre; that case is recorded as empty.
    shown[row[0]] = cost_centre[1] == "I" ? "" : cost_centre[1];
  }
  EXPECT_EQ(shown, (std::map<std::string, std::string>{{"E001", ""},
                                                       {"E002", "Sin Novedad"},
                                                       {"E003", "Sin Novedad"},
                                                       {"E004", "Sin Salario Definido"}}));
  CloseReport(f);
  std::vector<std::string> lines = testing::SplitLines(testing::ReadFile(dir.File("p.syt")));
  ASSERT_EQ(lines.size(), 4u);
  const char* observations[] = {",CC01,,I,", ",CC01,Sin Novedad,I,", ",CC01,Sin Novedad,I,",
                                ",CC01,Sin Salario Definido,I,"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NE(lines[i].find(observations[i]), std::string::npos) << lines[i];
  }
  // E002, E003 and E004 count, the last one too although it kept its own observation. E001 went
  // through PrintDetailLine and does not.
  EXPECT_EQ(h.run.lines_without_novelty, 3);
  EXPECT_DOUBLE_EQ(h.run.lines_without_novelty_value.Value(), -66666.67);
  h.run = RunState();
}

}  // namespace
}  // namespace tavlo
