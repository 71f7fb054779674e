#include "report/metafile.h"

#include <cstdio>
#include <string>
#include <vector>

#include "report/destinations.h"
#include "report/empty_file.h"
#include "report/output_notes.h"
#include "tavlo/report_engine.h"
#include "tavlo/text_file.h"

namespace tavlo {
namespace {

constexpr const char* kIndexHeading =
    "#REPORT,AT(344,1833,13521,8667),PAPER(256,14000,11000)#DETAIL,AT(,,13333,188)";

std::string CopyName(const std::string& base, int number) {
  char digits[16];
  std::snprintf(digits, sizeof(digits), "%03d", number);
  return base + digits + ".wmf";
}

Status WriteLine(TextFile& file, const std::string& line) {
  file.STRING.Clear();
  file.STRING.Set(line);
  return file.Append();
}

void WriteIndex(Frame& f, TextFile& file, const std::vector<std::string>& copies) {
  std::string name = OutputBase(f.h) + ".wsy";
  Status made = MakeEmptyFile(file, name);
  if (!made.ok()) {
    NoteFailure(f.h, made.message());
    return;
  }
  Status written = WriteLine(file, kIndexHeading);
  for (size_t i = 0; i < copies.size() && written.ok(); ++i) written = WriteLine(file, copies[i]);
  if (!written.ok()) NoteFailure(f.h, written.message());
  file.Close();
  if (written.ok()) NoteOutput(f.h, name);
}

}  // namespace

void WriteMetafiles(Frame& f) {
  TextFile& file = *f.text_file;
  const std::string base = OutputBase(f.h);
  std::vector<std::string> copies;
  for (size_t i = 0; i < f.pages->Records(); ++i) {
    std::string page(f.pages->Get(i).FILENAME.Trimmed());
    file.NAME.Set(page);
    bool kept = file.Open(FileAccess::kReadOnlyDenyAll).ok() && file.Size() > 0;
    file.Close();
    if (!kept) continue;
    std::string copy = CopyName(base, static_cast<int>(copies.size()) + 1);
    copies.push_back(copy);
    if (Status st = CopyFileTo(page, copy); st.ok()) {
      NoteOutput(f.h, copy);
    } else {
      NoteFailure(f.h, copy + ": cannot copy page " + std::to_string(i + 1) + ": " + st.message());
    }
  }
  if (!copies.empty()) WriteIndex(f, file, copies);
}

}  // namespace tavlo
