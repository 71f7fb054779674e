/*
 * Lays out a banded report as pages of placed texts and keeps them for preview and printing.
 * PrintDetail starts pages as needed, breaks them when the next band does not fit and adds up the
 * totals; EndPage prints the total band and finishes the last page. FinishPage takes each page on:
 * it writes the image, lists its path and keeps the texts in a spill, or in memory when there is
 * no working spill. Close walks the kept pages into PrintPages, so the order is detail lines,
 * EndPage, Close.
 */
#include "tavlo/report_engine.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "host/print/page_spill.h"
#include "host/print/printer.h"
#include "host/print/wmf_writer.h"
#include "tavlo/ascii.h"
#include "tavlo/pictures.h"
#include "tavlo/staging.h"

namespace tavlo {
namespace {

// An empty string counts as blank; a tab or a line end does not.
bool IsBlank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// Cuts the blanks at the end of `s` and, when asked, at its start, in place.
void TrimBlanks(std::string* s, bool left) {
  s->resize(TrimRight(*s).size());
  if (!left) return;
  size_t n = s->find_first_not_of(' ');
  s->erase(0, n == std::string::npos ? s->size() : n);
}

WmfFont WmfFontOf(const ReportFont& f) {
  WmfFont w;
  w.face = f.typeface;
  w.height = std::max(1, f.size * 1000 / 72);
  // The low twelve bits of the style are read as the weight: 700 stays 700, and 0 stands for the
  // normal 400.
  int weight = f.style & 0x0FFF;
  w.weight = weight == 0 ? 400 : weight;
  w.italic = (f.style & ReportFont::kItalic) != 0;
  w.underline = (f.style & ReportFont::kUnderline) != 0;
  w.strike_out = (f.style & ReportFont::kStrikeOut) != 0;
  return w;
}

Real NumberOf(const ReportValue& v) {
  if (const Real* r = std::get_if<Real>(&v)) return *r;
  return DeformatNumber(std::get<std::string>(v));
}

}  // namespace

// The picture's first letter picks the path: s formats as text, d turns a text into a date number
// first, anything else reads the text as a number. A value that is already a Real skips the
// reading.
std::string FormatValue(std::string_view picture, const ReportValue& value) {
  if (picture.empty()) {
    if (const Real* r = std::get_if<Real>(&value)) return PlainReal(*r);
    return std::get<std::string>(value);
  }
  if (picture[0] == 's' || picture[0] == 'S') {
    if (const Real* r = std::get_if<Real>(&value)) return FormatText(picture, PlainReal(*r));
    return FormatText(picture, std::get<std::string>(value));
  }
  if (const Real* r = std::get_if<Real>(&value)) return FormatNumber(picture, *r);
  const std::string& text = std::get<std::string>(value);
  // Blank text under a number or date picture shows nothing rather than a zero.
  if (IsBlank(text)) return std::string();
  if (picture[0] == 'd' || picture[0] == 'D') return FormatNumber(picture, DeformatDate(text));
  return FormatNumber(picture, DeformatNumber(text));
}

const std::vector<Paper>& Papers() {
  // Sizes are in points, 72 to the inch: 612 is 8.5 inches, and 210 mm comes to about 595.3. The
  // table is static, so the pointers FindPaper gives out stay valid while the program runs.
  static const std::vector<Paper> papers = {
      {"letter", 612, 792, "Letter"},
      {"legal", 612, 1008, "Legal"},
      {"oficio", 612, 936, "na_foolscap_8.5x13in"},
      // 210 by 297 millimetres.
      {"a4", 210 * 72 / 25.4, 297 * 72 / 25.4, "A4"},
  };
  return papers;
}

const Paper* FindPaper(std::string_view name) {
  for (const Paper& paper : Papers()) {
    if (AsciiUpper(paper.name) == AsciiUpper(name)) return &paper;
  }
  return nullptr;
}

ReportControl TextControl(int x, int y, int w, int h, std::string text, ControlAlign align) {
  ReportControl c;
  c.kind = ControlKind::kText;
  c.x = x, c.y = y, c.width = w, c.height = h;
  c.text = std::move(text);
  c.align = align;
  return c;
}

// `value` is called anew each time the band is printed, so what it refers to must outlive the
// report's printing.
ReportControl StringControl(int x, int y, int w, int h, std::string picture, ValueSource value,
                            ControlAlign align) {
  ReportControl c = TextControl(x, y, w, h, std::string(), align);
  c.kind = ControlKind::kString;
  c.picture = std::move(picture);
  c.value = std::move(value);
  return c;
}

ReportControl PageNumberControl(int x, int y, int w, int h, std::string picture) {
  ReportControl c = TextControl(x, y, w, h, std::string());
  c.kind = ControlKind::kPageNumber;
  c.picture = std::move(picture);
  return c;
}

// `of` counts within the detail band alone, from 0, unlike the index of Report::Control, which
// runs through all three bands.
ReportControl TotalControl(int x, int y, int w, int h, std::string picture, int of,
                           ControlAlign align) {
  ReportControl c = TextControl(x, y, w, h, std::string(), align);
  c.kind = ControlKind::kTotal;
  c.picture = std::move(picture);
  c.total_of = of;
  return c;
}

void PageList::Add(std::string_view path) {
  paths_.append(path);
  ends_.push_back(paths_.size());
}

// Path i lies between the end of the one before and its own end: after adding "/a" and "/bc" the
// ends are 2 and 5, and path 1 is the 3 characters from 2. `i` must be below the number of paths
// added.
PageEntry PageList::Get(size_t i) const {
  const size_t begin = i == 0 ? 0 : ends_[i - 1];
  PageEntry e;
  e.FILENAME.Set(std::string_view(paths_).substr(begin, ends_[i] - begin));
  return e;
}

void PageList::Free() {
  paths_.clear();
  paths_.shrink_to_fit();
  ends_.clear();
  ends_.shrink_to_fit();
}

// Marks the detail controls that some total points to, so PrintDetail adds up only those. A total
// may sit in any band; one that points outside the detail band marks nothing, and TotalOf gives 0
// for it.
Report::Report(ReportLayout layout) : layout_(std::move(layout)) {
  totals_.assign(layout_.detail.controls.size(), 0.0);
  summed_.assign(layout_.detail.controls.size(), false);
  for (const ReportBand* band : {&layout_.header, &layout_.detail, &layout_.total}) {
    for (const ReportControl& c : band->controls) {
      if (c.kind == ControlKind::kTotal && c.total_of >= 0 &&
          static_cast<size_t>(c.total_of) < summed_.size()) {
        summed_[static_cast<size_t>(c.total_of)] = true;
      }
    }
  }
}

Report::~Report() = default;

// The folder is made at the first call and tried only once. After a failure each call returns the
// empty string, while the error is recorded a single time.
const std::string& Report::folder() const {
  static const std::string none;
  if (folder_ == nullptr) {
    folder_ = std::make_unique<PrivateFolder>();
    folder_error_ = folder_->Make(TemporaryFolder(), "tavlo-pages-");
    if (folder_error_ != 0) {
      errors_.push_back("page images: cannot make a folder under " + TemporaryFolder());
    }
  }
  return folder_->made() ? folder_->path() : none;
}

bool Report::has_folder() const { return folder_ != nullptr && folder_->made(); }

int Report::ImageError(int page) const {
  if (page < 1 || static_cast<size_t>(page) > image_errors_.size()) return 0;
  return image_errors_[static_cast<size_t>(page) - 1];
}

int Report::ControlCount() const {
  return static_cast<int>(layout_.header.controls.size() + layout_.detail.controls.size() +
                          layout_.total.controls.size());
}

// The index runs through header, detail and total in turn: with 3, 2 and 2 controls, 4 is the
// second detail control (4 - 3 = 1). An index out of range, negative ones included, aborts.
ReportControl& Report::Control(int i) {
  size_t k = static_cast<size_t>(i);
  for (ReportBand* band : {&layout_.header, &layout_.detail, &layout_.total}) {
    if (k < band->controls.size()) return band->controls[k];
    k -= band->controls.size();
  }
  std::abort();
}

// An empty typeface or a size of 0 or less leaves the old one, but colour and style are replaced
// in any case.
void Report::SetControlFont(int i, const ReportFont& font) {
  ReportFont& f = Control(i).font;
  if (!font.typeface.empty()) f.typeface = font.typeface;
  if (font.size > 0) f.size = font.size;
  f.color = font.color;
  f.style = font.style;
}

int Report::PageWidth() const {
  return landscape_ ? std::max(layout_.paper_width, layout_.paper_height) : layout_.paper_width;
}

int Report::PageHeight() const {
  return landscape_ ? std::min(layout_.paper_width, layout_.paper_height) : layout_.paper_height;
}

void Report::Open() {
  if (open_) return;
  open_ = true;
  // What killed runs left goes, whether this report writes images or not.
  RemoveLeftovers(TemporaryFolder(), "tavlo-pages-");
}

// The header goes to its own place and does not move the cursor, which starts at the top of the
// detail area.
void Report::StartPage() {
  if (!open_) Open();
  page_.texts.clear();  // keeps the room of the pages before
  page_open_ = true;
  cursor_ = layout_.area_y;
  PrintBand(layout_.header, layout_.header.x, layout_.header.y);
}

void Report::PrintBand(const ReportBand& band, int x, int y) {
  // The page being printed is not counted until FinishPage, hence the 1.
  int page_number = PageCount() + 1;
  for (const ReportControl& c : band.controls) {
    PageText t;
    t.x = x + c.x;
    t.y = y + c.y;
    t.width = c.width;
    t.height = c.height;
    t.align = c.align;
    t.font = c.font;
    switch (c.kind) {
      case ControlKind::kText:
        t.text = c.text;
        break;
      case ControlKind::kString:
        t.text = c.value ? FormatValue(c.picture, c.value()) : std::string();
        break;
      case ControlKind::kPageNumber:
        t.text = FormatNumber(c.picture, page_number);
        break;
      case ControlKind::kTotal:
        // Shows the sum so far. PrintDetail adds a line after printing it, so a total within the
        // detail band does not yet hold its own line.
        t.text = FormatNumber(c.picture, TotalOf(c.total_of));
        break;
    }
    // Formatted values lose their padding at the end, and at the start too unless left-aligned.
    // Fixed text keeps the blanks at its end.
    if (c.kind != ControlKind::kText) {
      TrimBlanks(&t.text, c.align != ControlAlign::kLeft);
    } else if (c.align != ControlAlign::kLeft) {
      size_t n = t.text.find_first_not_of(' ');
      t.text.erase(0, n == std::string::npos ? t.text.size() : n);
    }
    // Blank texts are dropped, so a page can hold fewer texts than the bands have controls.
    if (IsBlank(t.text)) continue;
    page_.texts.push_back(std::move(t));
  }
}

void Report::PrintDetail() {
  const ReportBand& band = layout_.detail;
  if (!page_open_) StartPage();
  // In an area 940 high with lines of 188, the sixth line would end at 1128 and breaks the page.
  // The second test lets a band taller than the whole area print on a fresh page instead of
  // leaving an empty one behind.
  if (cursor_ + band.height > layout_.area_y + layout_.area_height && cursor_ > layout_.area_y) {
    FinishPage();
    StartPage();
  }
  PrintBand(band, layout_.area_x + band.x, cursor_);
  cursor_ += band.height;
  for (size_t i = 0; i < band.controls.size(); ++i) {
    const ReportControl& c = band.controls[i];
    // The value is asked for a second time here, after the printing, so its source must give the
    // same answer to both calls.
    if (summed_[i] && c.kind == ControlKind::kString && c.value) totals_[i] += NumberOf(c.value());
  }
}

void Report::EndPage() {
  // Works once per report: a page started after it is not finished by another call.
  if (ended_) return;
  ended_ = true;
  const ReportBand& band = layout_.total;
  // A report without detail lines still gets a page, with the header and the total.
  if (!page_open_) StartPage();
  if (cursor_ + band.height > layout_.area_y + layout_.area_height && cursor_ > layout_.area_y) {
    FinishPage();
    StartPage();
  }
  PrintBand(band, layout_.area_x + band.x, cursor_);
  cursor_ += band.height;
  FinishPage();
}

void Report::FinishPage() {
  page_open_ = false;
  // Counted before the name is built and the error stored, so page 1 is page0001.wmf and has its
  // error at index 0.
  ++page_count_;
  char name[32];
  std::snprintf(name, sizeof(name), "/page%04d.wmf", PageCount());
  // The conditional makes a string of its own, which the reference keeps alive to the end of the
  // method. With images off, folder() is not called and no folder is made.
  const std::string& folder = images_ ? this->folder() : std::string();
  // Without a folder the path points nowhere but is still listed, so the list keeps one entry per
  // page.
  std::string path = (folder.empty() ? std::string("/nonexistent") : folder) + name;
  int error = 0;
  if (images_) error = folder.empty() ? folder_error_ : WriteImage(path);
  image_errors_.push_back(error);
  if (list_ != nullptr) list_->Add(path);
  if (!keep_pages_) {
    page_.texts.clear();
    return;
  }
  if (!spill_tried_) {
    spill_tried_ = true;
    spill_ = std::make_unique<PageSpill>(TemporaryFolder());
    if (!spill_->ok()) spill_.reset();
  }
  if (spill_ != nullptr && !spill_->Append(page_)) {
    // Keep the pages in memory from here on.
    if (!spill_->ReadAll(&pages_)) errors_.push_back("pages: cannot be read back to be printed");
    spill_.reset();
  }
  // The page that could not be appended is still in page_ and follows those read back, which keeps
  // the page order.
  if (spill_ == nullptr) pages_.push_back(std::move(page_));
  page_ = PageImage();
}

int Report::WriteImage(const std::string& path) {
  WmfWriter wmf(PageWidth(), PageHeight());
  for (const PageText& t : page_.texts) {
    int x = t.x;
    WmfAlign align = WmfAlign::kLeft;
    // The writer gets the point the text is aligned on, not the left edge: a right-aligned control
    // at 5344 with width 1200 is anchored at 6544.
    if (t.align == ControlAlign::kRight) {
      x = t.x + t.width;
      align = WmfAlign::kRight;
    } else if (t.align == ControlAlign::kCenter) {
      x = t.x + t.width / 2;
      align = WmfAlign::kCenter;
    }
    wmf.Text(x, t.y, t.text, WmfFontOf(t.font), t.font.color, align);
  }
  const std::string bytes = wmf.Finish();
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  int error = fd < 0 ? errno : 0;
  for (size_t done = 0; error == 0 && done < bytes.size();) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that takes nothing counts as an I/O error; otherwise the loop would never end.
    if (n <= 0) error = n < 0 ? errno : EIO;
    if (n > 0) done += static_cast<size_t>(n);
  }
  if (fd >= 0 && close(fd) != 0 && error == 0) error = errno;
  // A cut image is never read as a page.
  if (error != 0) unlink(path.c_str());
  return error;
}

const std::vector<PageImage>& Report::Pages() const {
  // Reads the spill only when memory does not hold every finished page, so repeated calls reuse
  // the first result until another page is finished.
  if (spill_ != nullptr && static_cast<int>(pages_.size()) != page_count_) {
    std::vector<PageImage> all;
    if (spill_->ReadAll(&all)) pages_ = std::move(all);
  }
  return pages_;
}

// Passes spilled pages on from the spill without filling pages_, and returns false when the spill
// reports a failure.
bool Report::EachPage(const PageVisitor& visit) const {
  if (spill_ != nullptr && static_cast<int>(pages_.size()) != page_count_) {
    return spill_->ForEach(visit);
  }
  for (const PageImage& page : pages_) visit(page);
  return true;
}

Real Report::TotalOf(int i) const {
  if (i < 0 || static_cast<size_t>(i) >= totals_.size()) return 0;
  return totals_[static_cast<size_t>(i)];
}

// A page still open is not finished here, so EndPage must have run for it to be printed. A second
// call does nothing; a failure to print goes into the run's failures.
void Report::Close(const PrinterState& printer, RunState& run) {
  if (!open_) return;
  open_ = false;
  if (!print_on_close_) return;
  PageWalk pages = [this](const PageVisitor& visit) { return EachPage(visit); };
  Status printed = PrintPages(pages, PageWidth(), PageHeight(), paper_, printer, run);
  if (!printed.ok()) run.failures.push_back(printed.message());
}

}  // namespace tavlo
