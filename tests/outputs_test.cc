// The files of each destination, made by the real binary on the demo company
// and read back: the page copies and their index, read by libwmf; the printed
// PDF, read by poppler; the text file, value by value; and outputs that
// cannot be written.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <regex>
#include <set>

#include "tests/run_outputs.h"

namespace tavlo::testing {
namespace {

const char kIndexHeading[] =
    "#REPORT,AT(344,1833,13521,8667),PAPER(256,14000,11000)#DETAIL,AT(,,13333,188)";

// The column headings of every page, two-line headings as separate texts.
const std::vector<std::string> kHeadings = {
    "Fecha",    "Salario", "Dias",   "Valor",         "Carnet",   "Apellidos Nombre",
    "Ingreso",  "Dia",     "Prima",  "Ausencia",      "Promedio", "Prima",
    "Sindical", "Ccosto",  "Hr.Sem", "Observaciones", "T.C."};

std::string PageCopy(const std::string& base, int page) {
  char number[12];
  std::snprintf(number, sizeof number, "%03d", page);
  return base + number + ".wmf";
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The page copies of a "MetaFile" run at `base`, counted from 001 on.
int CountCopies(const std::string& base) {
  int pages = 0;
  while (FileExists(PageCopy(base, pages + 1))) ++pages;
  return pages;
}

// The first match of `pattern`'s group 1 in `text` ("" when none).
std::string Find(const std::string& text, const std::string& pattern) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(pattern))) return "";
  return m[1];
}

// A word of a PDF page as poppler boxes it, in points.
struct PdfWord {
  double x0, y0, x1, y1;
  std::string text;
};

std::vector<PdfWord> PdfWords(const std::string& bbox_html) {
  std::vector<PdfWord> words;
  const std::regex word(
      R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(bbox_html.begin(), bbox_html.end(), word);
       it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    words.push_back({std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), m[5]});
  }
  return words;
}

// The inked pixels of a PNG image, read back with cairo.
class Ink {
 public:
  explicit Ink(const std::string& png) {
    surface_ = cairo_image_surface_create_from_png(png.c_str());
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) return;
    cairo_surface_flush(surface_);
    width_ = cairo_image_surface_get_width(surface_);
    height_ = cairo_image_surface_get_height(surface_);
  }
  ~Ink() { cairo_surface_destroy(surface_); }
  Ink(const Ink&) = delete;
  Ink& operator=(const Ink&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }

  struct Box {
    int x0, y0, x1, y1;
  };
  // The box of the dark pixels in [x0, x1) x [y0, y1), nullopt when blank.
  std::optional<Box> Within(int x0, int y0, int x1, int y1) const {
    std::optional<Box> box;
    const bool alpha = cairo_image_surface_get_format(surface_) == CAIRO_FORMAT_ARGB32;
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    for (int y = std::max(0, y0); y < std::min(y1, height_); ++y) {
      const uint32_t* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
      for (int x = std::max(0, x0); x < std::min(x1, width_); ++x) {
        const uint32_t p = row[x];
        // Premultiplied: a transparent pixel is black with no alpha.
        const int a = alpha ? int(p >> 24) : 255;
        const int dark = a - ((int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF)) / 3);
        if (dark < 128) continue;
        if (!box) box = Box{x, y, x, y};
        box->x0 = std::min(box->x0, x), box->x1 = std::max(box->x1, x);
        box->y0 = std::min(box->y0, y), box->y1 = std::max(box->y1, y);
      }
    }
    return box;
  }

 private:
  cairo_surface_t* surface_ = nullptr;
  int width_ = 0, height_ = 0;
};

using OutputsTest = DemoRun;

TEST_P(OutputsTest, MetaFileCopiesEveryPageAndIndexesThemInOrder) {
  std::string base = db_.File("prima");
  CommandResult r = Run("MetaFile", base);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  int pages = CountCopies(base);
  ASSERT_GE(pages, 2) << "the demo company should fill more than one page";

  std::vector<std::string> index = SplitLines(ReadFile(base + ".wsy"));
  ASSERT_EQ(index.size(), static_cast<size_t>(pages) + 1);
  EXPECT_EQ(index[0], kIndexHeading);
  for (int page = 1; page <= pages; ++page) {
    EXPECT_EQ(index[page], PageCopy(base, page));
    EXPECT_NE(r.out.find("written: " + PageCopy(base, page) + "\n"), std::string::npos) << r.out;
  }
  EXPECT_NE(r.out.find("written: " + base + ".wsy\n"), std::string::npos) << r.out;

  // Every copy is a metafile that libwmf reads; each page has the page header
  // with its own number and the column headings.
  for (int page = 1; page <= pages; ++page) {
    std::string svg = db_.File("page" + std::to_string(page) + ".svg");
    ShellResult conv =
        Shell("wmf2svg -o " + Quote(svg) + " " + Quote(PageCopy(base, page)) + " 2>&1");
    ASSERT_EQ(conv.exit_code, 0) << "page " << page << ": " << conv.out;
    std::string text = ReadFile(svg);
    ASSERT_NE(text.find("<svg"), std::string::npos) << "page " << page;
    EXPECT_EQ(Count(text, ">Liquidacion de Prima de Servicios</text>"), 1u) << "page " << page;
    char number[16];
    std::snprintf(number, sizeof number, "%4d", page);
    EXPECT_EQ(Count(text, std::string(">Pagina ") + number + "</text>"), 1u) << "page " << page;
    std::map<std::string, size_t> wanted;
    for (const std::string& h : kHeadings) ++wanted[h];
    for (const auto& [heading, times] : wanted) {
      EXPECT_EQ(Count(text, ">" + heading + "</text>"), times) << heading << ", page " << page;
    }
  }
  EXPECT_NE(ReadFile(db_.File("page1.svg")).find(">Pagina    1</text>"), std::string::npos);
  EXPECT_EQ(
      Count(ReadFile(db_.File("page" + std::to_string(pages) + ".svg")), ">Total  General </text>"),
      1u);
}

// The short last page, read by libwmf (which sizes a picture by what is
// drawn on it), is still a whole page: the page heading stands at the same
// place and size on it as on the first page.
TEST_P(OutputsTest, MetaFileShortLastPageIsSizedAsAWholePage) {
  std::string base = db_.File("prima");
  ASSERT_EQ(Run("MetaFile", base).exit_code, 0);
  int pages = CountCopies(base);
  ASSERT_GE(pages, 2);
  struct Svg {
    std::string size, heading;
    size_t texts = 0;
  };
  auto convert = [&](int page) {
    std::string svg = db_.File("page" + std::to_string(page) + ".svg");
    ShellResult conv =
        Shell("wmf2svg -o " + Quote(svg) + " " + Quote(PageCopy(base, page)) + " 2>&1");
    EXPECT_EQ(conv.exit_code, 0) << "page " << page << ": " << conv.out;
    std::string text = ReadFile(svg);
    Svg s;
    s.size = Find(text, R"re((<svg width="[0-9.]+" height="[0-9.]+"))re");
    size_t at = text.find(">Liquidacion de Prima de Servicios</text>");
    size_t start = at == std::string::npos ? at : text.rfind("<text", at);
    if (start != std::string::npos) s.heading = text.substr(start, at - start);
    s.texts = Count(text, "</text>");
    return s;
  };
  Svg first = convert(1), last = convert(pages);
  ASSERT_LT(last.texts, first.texts / 2) << "the last page should be short";
  ASSERT_FALSE(first.size.empty());
  EXPECT_EQ(last.size, first.size);
  ASSERT_FALSE(first.heading.empty());
  EXPECT_EQ(last.heading, first.heading);
}

// A page rendered by libwmf and the same page of the PDF, both at 144 dots
// an inch: an employee's code is inked at the same place and width, and the
// whole row spans the same width within 3% (libwmf draws a right-aligned
// text centred on its anchor, which moves the row's last value by half its
// width).
TEST_P(OutputsTest, MetaFilePageTextsHaveThePrintedSizes) {
  std::string meta = db_.File("meta");
  ASSERT_EQ(Run("MetaFile", meta).exit_code, 0);
  std::string pdf = db_.File("prima.pdf");
  ASSERT_EQ(Run("Disco", pdf, {"--print"}).exit_code, 0);

  const double kDotsPerPoint = 2;
  std::string wmf_png = db_.File("page1-wmf.png");
  ShellResult gd = Shell("wmf2gd --maxwidth=2016 --maxheight=1584 --maxpect -o " + Quote(wmf_png) +
                         " " + Quote(PageCopy(meta, 1)) + " 2>&1");
  ASSERT_EQ(gd.exit_code, 0) << gd.out;
  ShellResult ppm = Shell("pdftoppm -r 144 -f 1 -l 1 -singlefile -png " + Quote(pdf) + " " +
                          Quote(db_.File("page1-pdf")) + " 2>&1");
  ASSERT_EQ(ppm.exit_code, 0) << ppm.out;
  Ink wmf(wmf_png), printed(db_.File("page1-pdf.png"));
  ASSERT_EQ(printed.width(), 2016);
  ASSERT_EQ(printed.height(), 1584);
  ASSERT_EQ(wmf.width(), printed.width());
  ASSERT_EQ(wmf.height(), printed.height());

  ShellResult bbox = Shell("pdftotext -f 1 -l 1 -bbox " + Quote(pdf) + " -");
  ASSERT_EQ(bbox.exit_code, 0);
  std::vector<PdfWord> words = PdfWords(bbox.out);
  std::vector<std::string> codes = Rows("SELECT EMPLEADO FROM NVN");
  std::set<std::string> employees(codes.begin(), codes.end());
  auto code = std::find_if(words.begin(), words.end(),
                           [&](const PdfWord& w) { return employees.count(w.text) > 0; });
  ASSERT_NE(code, words.end()) << bbox.out;

  auto dots = [&](double points) { return static_cast<int>(std::lround(points * kDotsPerPoint)); };
  const int top = dots(code->y0 - 2), bottom = dots(code->y1 + 2);
  auto pdf_code = printed.Within(dots(code->x0 - 6), top, dots(code->x1 + 6), bottom);
  auto wmf_code = wmf.Within(dots(code->x0 - 6), top, dots(code->x1 + 6), bottom);
  ASSERT_TRUE(pdf_code && wmf_code) << code->text;
  EXPECT_NEAR(wmf_code->x0, pdf_code->x0, 2) << code->text;
  const double code_width = pdf_code->x1 - pdf_code->x0;
  EXPECT_NEAR(wmf_code->x1 - wmf_code->x0, code_width, 0.03 * code_width) << code->text;

  auto pdf_row = printed.Within(0, top, printed.width(), bottom);
  auto wmf_row = wmf.Within(0, top, wmf.width(), bottom);
  ASSERT_TRUE(pdf_row && wmf_row);
  const double row_width = pdf_row->x1 - pdf_row->x0;
  EXPECT_GT(row_width, printed.width() / 2) << "the row should hold several values";
  EXPECT_NEAR(wmf_row->x1 - wmf_row->x0, row_width, 0.03 * row_width) << code->text;
}

// "Archivo" gives one line of 13 comma-terminated values per detail line;
// "Disco" with printing gives a PDF with the pages of the "MetaFile" run of
// the same data and every detail line, and the total of the printed values.
TEST_P(OutputsTest, TextFileAndPrintedPdfHoldEveryDetailLine) {
  std::string base = db_.File("prima");
  CommandResult archivo = Run("Archivo", base);
  ASSERT_EQ(archivo.exit_code, 0) << archivo.err;
  EXPECT_NE(archivo.out.find("written: " + base + ".syt\n"), std::string::npos) << archivo.out;
  std::vector<std::string> syt = SplitLines(ReadFile(base + ".syt"));
  ASSERT_GT(syt.size(), 100u);

  // Zero-filled widths of the numeric values, by position.
  const std::map<size_t, size_t> widths = {{3, 15}, {4, 6}, {5, 6}, {6, 15}, {7, 15}, {12, 15}};
  std::map<std::string, long long> printed;  // employee -> value column
  long long total = 0;
  for (const std::string& line : syt) {
    bool terminated = false;
    std::vector<std::string> v = Values(line, &terminated);
    ASSERT_EQ(v.size(), 13u) << line;
    EXPECT_TRUE(terminated) << line;
    EXPECT_FALSE(v[0].empty()) << line;
    EXPECT_TRUE(v[2].empty() || (v[2].size() == 10 && v[2][2] == '.' && v[2][5] == '.')) << line;
    for (const auto& [at, width] : widths) EXPECT_EQ(v[at].size(), width) << at << ": " << line;
    EXPECT_TRUE(printed.emplace(v[0], std::stoll(v[7])).second) << "twice: " << v[0];
    total += std::stoll(v[7]);
  }
  // Each novelty's value is on its employee's line, rounded; the lines
  // without a novelty show no positive value.
  std::vector<std::string> nvn = Rows("SELECT EMPLEADO, VALOR FROM NVN");
  ASSERT_EQ(SummaryValue(archivo.out, "novelties written"), std::to_string(nvn.size()));
  for (const std::string& row : nvn) {
    std::string code = row.substr(0, row.find('|'));
    double value = std::stod(row.substr(row.find('|') + 1));
    ASSERT_EQ(printed.count(code), 1u) << code;
    EXPECT_EQ(printed[code], std::llround(value)) << code;
    printed.erase(code);
  }
  for (const auto& [code, value] : printed) EXPECT_LE(value, 0) << code;

  std::string meta = db_.File("meta");
  ASSERT_EQ(Run("MetaFile", meta).exit_code, 0);
  int pages = CountCopies(meta);
  ASSERT_GE(pages, 2);

  std::string pdf = db_.File("prima.pdf");
  CommandResult disco = Run("Disco", pdf, {"--print"});
  ASSERT_EQ(disco.exit_code, 0) << disco.err;
  EXPECT_NE(disco.out.find("written: " + pdf + "\n"), std::string::npos) << disco.out;
  ASSERT_EQ(ReadFile(pdf).rfind("%PDF-", 0), 0u);
  ShellResult info = Shell("pdfinfo " + Quote(pdf));
  ASSERT_EQ(info.exit_code, 0);
  size_t at = info.out.find("\nPages:");
  ASSERT_NE(at, std::string::npos) << info.out;
  EXPECT_EQ(std::stoi(info.out.substr(at + 7)), pages) << info.out;

  ShellResult text = Shell("pdftotext -layout " + Quote(pdf) + " -");
  ASSERT_EQ(text.exit_code, 0);
  std::set<std::string> detail_codes;
  for (const std::string& line : syt) detail_codes.insert(line.substr(0, line.find(',')));
  size_t detail_lines = 0;
  for (const std::string& line : SplitLines(text.out)) {
    if (detail_codes.count(line.substr(0, line.find(' '))) > 0) ++detail_lines;
  }
  EXPECT_EQ(detail_lines, syt.size());
  for (const std::string& code : detail_codes) {
    EXPECT_NE(text.out.find(code + " "), std::string::npos) << code;
  }
  EXPECT_EQ(Count(text.out, "Liquidacion de Prima de Servicios"), static_cast<size_t>(pages));
  EXPECT_NE(text.out.find("Total General"), std::string::npos);
  EXPECT_NE(text.out.find(" " + std::to_string(total) + "\n"), std::string::npos)
      << "the general total " << total;
}

// An output under a folder that does not exist: the run is committed, every
// output that could not be made is named, and the status is 4.
TEST_P(OutputsTest, AnUnwritableBaseNamesEachOutputAndKeepsTheNovelties) {
  std::string ok = db_.File("meta");
  ASSERT_EQ(Run("MetaFile", ok).exit_code, 0);
  int pages = CountCopies(ok);
  ASSERT_GE(pages, 2);

  std::string base = db_.File("no-such-folder/prima");
  std::vector<std::string> meta_failures;
  for (int page = 1; page <= pages; ++page) meta_failures.push_back(PageCopy(base, page));
  meta_failures.push_back(base + ".wsy");
  struct Case {
    std::string destination;
    std::vector<std::string> extra;
    std::vector<std::string> failures;
  } cases[] = {
      {"Archivo", {}, {base + ".syt"}},
      {"MetaFile", {}, meta_failures},
      {"Disco", {"--print"}, {base}},
  };
  for (const Case& c : cases) {
    CommandResult r = Run(c.destination, base, c.extra);
    EXPECT_EQ(r.exit_code, 4) << c.destination << ": " << r.err;
    std::vector<std::string> err = SplitLines(r.err);
    ASSERT_EQ(err.size(), c.failures.size()) << c.destination << ": " << r.err;
    for (size_t i = 0; i < err.size(); ++i) {
      EXPECT_EQ(err[i].rfind("tavlo: not written: " + c.failures[i] + ": ", 0), 0u) << err[i];
    }
    EXPECT_EQ(r.out.find("written: " + base), std::string::npos) << r.out;
    std::string n = SummaryValue(r.out, "novelties written");
    ASSERT_FALSE(n.empty()) << r.out;
    EXPECT_GT(std::stoi(n), 100);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM NVN"), std::vector<std::string>{n}) << c.destination;
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, OutputsTest, ::testing::ValuesIn(TestEngines()));

}  // namespace
}  // namespace tavlo::testing
