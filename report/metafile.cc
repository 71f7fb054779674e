/*
 * Turns the page images of a finished report into numbered copies and an index that lists them,
 * staged first and published with the run's other outputs. The frame's single text file object
 * probes each page image and later writes the index, so it is closed after each probe. The list of
 * copies built in the loop gives each copy its number and then supplies the lines of the index.
 */
#include "report/metafile.h"

#include <cstring>
#include <string>
#include <vector>

#include "host/print/text_file.h"
#include "report/destinations.h"
#include "report/output_notes.h"
#include "tavlo/report_engine.h"
#include "tavlo/staging.h"

namespace tavlo {
namespace {

constexpr const char* kIndexHeading =
    "#REPORT,AT(344,1833,13521,8667),PAPER(256,14000,11000)#DETAIL,AT(,,13333,188)";

Status WriteLine(TextFile& file, const std::string& line) {
  file.STRING.Clear();
  file.STRING.Set(line);
  return file.Append();
}

void WriteIndex(Frame& f, TextFile& file, const std::vector<std::string>& copies) {
  RunState& run = f.h.run;
  std::string name = OutputBase(f.h) + ".wsy";
  std::string temp;
  Status made = StageOutput(run, name, &temp);
  if (made.ok()) {
    file.NAME.Set(temp);
    made = file.Open(FileAccess::kReadWriteDenyWrite);
  }
  if (!made.ok()) {
    SpoilOutput(run, name);
    NoteFailure(f.h, WithFinalNames(run, made.message()));
    return;
  }
  // The index names the copies by their final names.
  Status written = WriteLine(file, kIndexHeading);
  for (size_t i = 0; i < copies.size() && written.ok(); ++i) written = WriteLine(file, copies[i]);
  // Closes even after a failed append. The append's error wins over the close's, so the note names
  // the first cause.
  Status closed = file.Close();
  if (written.ok()) written = closed;
  if (!written.ok()) {
    SpoilOutput(run, name);
    NoteFailure(f.h, WithFinalNames(run, written.message()));
  }
}

}  // namespace

void WriteMetafiles(Frame& f) {
  TextFile& file = *f.text_file;
  const std::string base = OutputBase(f.h);
  std::vector<std::string> copies;
  for (size_t i = 0; i < f.pages->Records(); ++i) {
    // The report could not write the page's image: the page has its number
    // and its copy is not written.
    int unwritten = f.report ? f.report->ImageError(static_cast<int>(i) + 1) : 0;
    if (unwritten == 0) {
      std::string page(f.pages->Get(i).FILENAME.Trimmed());
      file.NAME.Set(page);
      bool kept = file.Open(FileAccess::kReadOnlyDenyAll).ok() && file.Size() > 0;
      // Closes whatever the probe gave, because the same object is renamed for the next page and
      // for the index.
      file.Close();
      if (!kept) continue;
    }
    // Counts the copies so far, not the pages: when pages 1 and 3 of four are kept, page 3 becomes
    // 002.
    std::string copy = PageCopyName(base, static_cast<int>(copies.size()) + 1);
    // Listed before it is written, so a copy that fails still holds its number.
    copies.push_back(copy);
    if (unwritten != 0) {
      NoteFailure(f.h, copy + ": cannot write: " + std::strerror(unwritten));
      continue;
    }
    std::string temp;
    Status st = StageOutput(f.h.run, copy, &temp);
    if (st.ok()) {
      st = CopyFileTo(std::string(f.pages->Get(i).FILENAME.Trimmed()), temp);
    } else {
      st = Status::Error(Status::Code::kIOError, std::strerror(st.number()), st.number());
    }
    if (!st.ok()) {
      SpoilOutput(f.h.run, copy);
      NoteFailure(f.h, copy + ": cannot copy page " + std::to_string(i + 1) + ": " + st.message());
    }
  }
  // Without a copy nothing is staged, so the index of an earlier run stays on disk.
  if (copies.empty()) return;
  WriteIndex(f, file, copies);
  // The copies and the index go in place together or not at all.
  StagePageSet(f.h.run, base, static_cast<int>(copies.size()));
}

}  // namespace tavlo
