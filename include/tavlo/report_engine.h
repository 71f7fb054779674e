// The report engine: a report of bands (page header, detail, total) whose
// controls sit at positions in thousandths of an inch, bound to variables and
// formatted with their picture when their band prints.
//
// The page header prints at its own place at the top of every page; detail
// lines and the closing total band flow down the page area and break to a new
// page when the next band would pass its bottom. A total control shows the
// engine-kept sum of one detail control's value (a text read back as a
// number) over the detail lines printed. Every finished page enters the page
// list under the path of its page image, a Windows Metafile in the report's
// private temporary folder (a PrivateFolder "tavlo-pages-" in $TMPDIR, made
// with the first image; opening a report removes those that killed runs
// left); the image itself is rendered only when the report keeps page images
// (SetPageImages(), on unless turned off), so a run whose pages nobody looks
// at writes none. The finished pages themselves are kept in an unnamed file
// in $TMPDIR when the report keeps its pages (SetKeepPages(), on unless
// turned off), to be printed one at a time; the folder goes with the report.
// When asked, closing the report prints the pages (printer.h).
//
// Thread safety: a report and its page list belong to one thread.
// Failure contract: nothing here throws or stops the run. A page image that
// cannot be written is left out and its reason kept (ImageError(); its path
// still enters the page list, so the page keeps its place); printing reports
// into RunState.
#ifndef TAVLO_REPORT_ENGINE_H_
#define TAVLO_REPORT_ENGINE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tavlo/host.h"
#include "tavlo/types.h"

namespace tavlo {

// What a bound control shows: a number (also day numbers and times of day)
// or a text.
using ReportValue = std::variant<Real, std::string>;
using ValueSource = std::function<ReportValue()>;

struct ReportFont {
  static constexpr int kItalic = 0x1000;
  static constexpr int kUnderline = 0x2000;
  static constexpr int kStrikeOut = 0x4000;

  std::string typeface = "Arial";
  int size = 8;        // points
  uint32_t color = 0;  // 0x00BBGGRR
  int style = 400;     // weight (0 is regular) plus the flags above
};

enum class ControlKind { kText, kString, kPageNumber, kTotal };
enum class ControlAlign { kLeft, kRight, kCenter };

struct ReportControl {
  ControlKind kind = ControlKind::kText;
  int x = 0, y = 0, width = 0, height = 0;  // from the band's corner
  std::string text;                         // kText: the text itself
  std::string picture;                      // kString, kPageNumber, kTotal
  ValueSource value;                        // kString: the bound variable
  int total_of = -1;                        // kTotal: index of a detail control
  ControlAlign align = ControlAlign::kLeft;
  ReportFont font;
};

// The four kinds of control, at (x, y) of their band, `w` by `h`.
ReportControl TextControl(int x, int y, int w, int h, std::string text,
                          ControlAlign align = ControlAlign::kLeft);
ReportControl StringControl(int x, int y, int w, int h, std::string picture, ValueSource value,
                            ControlAlign align = ControlAlign::kLeft);
ReportControl PageNumberControl(int x, int y, int w, int h, std::string picture);
// Shows the total of detail control `of` (its index in the detail band).
ReportControl TotalControl(int x, int y, int w, int h, std::string picture, int of,
                           ControlAlign align = ControlAlign::kRight);

// The header band stands at (x, y) of the paper; the detail and total bands
// at x from the page area's left edge, one under the other.
struct ReportBand {
  int x = 0, y = 0, width = 0, height = 0;
  std::vector<ReportControl> controls;
};

struct ReportLayout {
  std::string name;
  int area_x = 0, area_y = 0, area_width = 0, area_height = 0;
  int paper_type = 256;
  int paper_width = 0, paper_height = 0;
  ReportBand header;
  ReportBand detail;
  ReportBand total;
};

// One text as it stands on a rendered page, in thousandths of an inch from
// the paper's top-left corner; (x, width) is the control's box.
struct PageText {
  int x = 0, y = 0, width = 0, height = 0;
  std::string text;
  ControlAlign align = ControlAlign::kLeft;
  ReportFont font;
};

struct PageImage {
  std::vector<PageText> texts;
};

// Hands each finished page in turn to a visitor, holding one at a time;
// returns false when the pages cannot be read back.
using PageVisitor = std::function<void(const PageImage&)>;
using PageWalk = std::function<bool(const PageVisitor&)>;

// The shown text of a value with a picture: "s" pictures take texts, the
// others numbers, dates and times (a text is read back first; a blank text
// shows blank).
std::string FormatValue(std::string_view picture, const ReportValue& value);

// A sheet that an office prints on, named as --paper takes it. Its size is in
// points (1/72 inch), the shorter side first; printed, it is turned the way
// the report's page is (landscape for a page wider than high).
struct Paper {
  const char* name;
  double width, height;
  const char* media;  // what the print command's media option calls it
};

// letter (8.5 by 11 inches), legal (8.5 by 14), oficio (8.5 by 13) and a4, in
// that order.
const std::vector<Paper>& Papers();
// The paper called `name`, in any letter case; null when none is.
const Paper* FindPaper(std::string_view name);

// The page list: the paths of the rendered page images, in page order.
struct PageEntry {
  Fixed<256> FILENAME;
};

// The paths are kept end to end in one text, so that a report of many
// thousand pages holds a few bytes a page, not a record of 256 characters
// (a kilobyte) each.
class PageList {
 public:
  void Add(std::string_view path);
  size_t Records() const { return ends_.size(); }
  // The i-th page's entry, its path cut to the record's 256 characters.
  // REQUIRES: i < Records().
  PageEntry Get(size_t i) const;
  void Free();

 private:
  std::string paths_;
  std::vector<size_t> ends_;  // where each path ends in paths_
};

class PageSpill;
class PrivateFolder;

class Report {
 public:
  explicit Report(ReportLayout layout);
  ~Report();  // removes the page images and their folder
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  // Controls counted over the header, detail and total bands, in that order.
  int ControlCount() const;
  // REQUIRES: 0 <= i < ControlCount().
  ReportControl& Control(int i);
  // Gives control `i` the font; an empty typeface or a size of 0 keeps the
  // control's own.
  void SetControlFont(int i, const ReportFont& font);
  void SetLandscape(bool on) { landscape_ = on; }
  // The paper the pages are printed on, the page scaled to fit it (not owned;
  // one of Papers()); null, the default, prints them at the page's own size.
  // The page images keep the page's size.
  void SetPaper(const Paper* paper) { paper_ = paper; }
  const Paper* paper() const { return paper_; }
  // Finished pages go to `pages` (not owned; it must outlive the printing).
  void SetPreview(PageList* pages) { list_ = pages; }
  // Sends the rendered pages to the printer when the report is closed.
  // REQUIRES: the report keeps its pages.
  void SetPrintOnClose(bool on) { print_on_close_ = on; }
  // Whether finished pages are rendered into page images (on by default).
  // Set before the first page ends; a page finished while it is off has its
  // path in the page list but no image.
  void SetPageImages(bool on) { images_ = on; }
  // Whether finished pages are kept to be printed or read back (on by
  // default). Set before the first page ends; with it off, Pages() and
  // EachPage() find no page.
  void SetKeepPages(bool on) { keep_pages_ = on; }

  // Shows (begins) the report: makes the folder of its page images.
  void Open();
  // Prints the detail band with the bound values of this moment.
  void PrintDetail();
  // Prints the total band after the last detail line and ends the last page.
  void EndPage();
  // Closes the report, printing the pages when asked: into printer.file or
  // through the system print command, each staged in `run` until the commit
  // (staging.h); failures go to `run`.
  void Close(const PrinterState& printer, RunState& run);

  // The engine-kept total of detail control `i` over the lines printed.
  Real TotalOf(int i) const;
  int PageCount() const { return page_count_; }
  // The finished pages; they are kept in a file beside the page images and
  // read back here, all at once.
  const std::vector<PageImage>& Pages() const;
  // Hands the finished pages to `visit` in order, reading one at a time;
  // false when they cannot be read back.
  bool EachPage(const PageVisitor& visit) const;
  // The page size: the paper, with its longer side across in landscape.
  int PageWidth() const;
  int PageHeight() const;
  bool landscape() const { return landscape_; }
  // The report's private folder, made at its first use; empty when it cannot
  // be made.
  const std::string& folder() const;
  // Whether the folder was made (by folder(), or for the first image).
  bool has_folder() const;
  // Why the image of page `page` (from 1) was not written, an errno value; 0
  // when it was, or when no image was asked for.
  int ImageError(int page) const;
  // What failed besides the page images.
  const std::vector<std::string>& errors() const { return errors_; }
  const ReportLayout& layout() const { return layout_; }

 private:
  void StartPage();
  void PrintBand(const ReportBand& band, int x, int y);
  void FinishPage();
  // Renders the page being finished into the page image at `path`; 0 or the
  // reason it could not be written (then no file is left at `path`).
  int WriteImage(const std::string& path);

  ReportLayout layout_;
  PageList* list_ = nullptr;
  bool landscape_ = false;
  const Paper* paper_ = nullptr;
  bool print_on_close_ = false;
  bool open_ = false;
  bool page_open_ = false;
  bool ended_ = false;
  bool images_ = true;
  bool keep_pages_ = true;
  int cursor_ = 0;            // top of the next band on the open page
  std::vector<Real> totals_;  // per detail control
  std::vector<bool> summed_;  // detail controls that a total control sums
  int page_count_ = 0;
  bool spill_tried_ = false;
  std::unique_ptr<PageSpill> spill_;      // the finished pages, when it could be made
  mutable std::vector<PageImage> pages_;  // without a spill, or as last read back
  PageImage page_;
  mutable std::unique_ptr<PrivateFolder> folder_;  // once asked for
  mutable int folder_error_ = 0;                   // why it could not be made
  std::vector<int> image_errors_;                  // per page, from page 1
  mutable std::vector<std::string> errors_;
};

}  // namespace tavlo

#endif  // TAVLO_REPORT_ENGINE_H_
