#include "host/print/page_spill.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace tavlo {
namespace {

// The file is a run of numbers, each a zigzag varint (a small number of
// either sign takes one byte), and texts, each its length and its bytes. A
// text's typeface is written as 0 when it is the one before it on the file,
// and otherwise as its length plus one and its bytes.
void PutInt(std::string& out, int64_t v) {
  // The sign moves to the lowest bit: 0, -1, 1, -2 become 0, 1, 2, 3. For a negative number v >>
  // 63 is all ones, which flips the shifted bits.
  uint64_t u = (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63);
  // Seven bits go out at a time, lowest first, with the high bit set while more follow: 300
  // becomes 600 and is written as D8 04.
  while (u >= 0x80) {
    out.push_back(static_cast<char>(u | 0x80));
    u >>= 7;
  }
  out.push_back(static_cast<char>(u));
}

void PutText(std::string& out, const std::string& s) {
  PutInt(out, static_cast<int64_t>(s.size()));
  out += s;
}

class Reader {
 public:
  explicit Reader(std::FILE* f) : f_(f) {}
  bool Int(int64_t* v) {
    uint64_t u = 0;
    // Ten bytes, at shifts 0 to 63, are enough for 64 bits; a number that still continues after
    // them is refused.
    for (int shift = 0; shift < 64; shift += 7) {
      int c = std::getc(f_);
      if (c == EOF) return false;
      u |= static_cast<uint64_t>(c & 0x7F) << shift;
      if ((c & 0x80) == 0) {
        *v = static_cast<int64_t>(u >> 1) ^ -static_cast<int64_t>(u & 1);
        return true;
      }
    }
    return false;
  }
  template <typename T>
  bool IntAs(T* v) {
    int64_t x;
    if (!Int(&x)) return false;
    *v = static_cast<T>(x);
    return true;
  }
  bool Text(std::string* s) {
    int64_t n;
    if (!Int(&n) || n < 0) return false;
    return Bytes(s, n);
  }
  // A typeface, or the one before it when the file says so.
  bool Typeface(std::string* s) {
    int64_t n;
    if (!Int(&n) || n < 0) return false;
    if (n == 0) {
      *s = last_typeface_;
      return true;
    }
    // The stored number is the length plus one, so an empty typeface is 1 and cannot be mistaken
    // for the repeat marker 0.
    if (!Bytes(s, n - 1)) return false;
    last_typeface_ = *s;
    return true;
  }

 private:
  bool Bytes(std::string* s, int64_t n) {
    s->resize(static_cast<size_t>(n));
    return n == 0 || std::fread(s->data(), 1, s->size(), f_) == s->size();
  }

  std::FILE* f_;
  std::string last_typeface_;
};

}  // namespace

PageSpill::PageSpill(const std::string& folder) {
  int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0 && errno != ENOENT && errno != ENOTDIR) {
    // A file system without unnamed files: a named one, unlinked at once.
    std::string path = folder + "/tavlo-spill-XXXXXX";
    fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd >= 0) unlink(path.c_str());
  }
  if (fd < 0) return;
  file_ = fdopen(fd, "w+b");
  if (file_ == nullptr) close(fd);
}

PageSpill::~PageSpill() {
  if (file_ != nullptr) std::fclose(file_);
}

bool PageSpill::Append(const PageImage& page) {
  if (file_ == nullptr) return false;
  std::string out;
  PutInt(out, static_cast<int64_t>(page.texts.size()));
  for (const PageText& t : page.texts) {
    for (int v :
         {t.x, t.y, t.width, t.height, static_cast<int>(t.align), t.font.size, t.font.style}) {
      PutInt(out, v);
    }
    PutInt(out, t.font.color);
    PutText(out, t.text);
    if (t.font.typeface == last_typeface_) {
      PutInt(out, 0);
    } else {
      PutInt(out, static_cast<int64_t>(t.font.typeface.size()) + 1);
      out += t.font.typeface;
      last_typeface_ = t.font.typeface;
    }
  }
  return std::fwrite(out.data(), 1, out.size(), file_) == out.size();
}

bool PageSpill::ReadAll(std::vector<PageImage>* pages) {
  pages->clear();
  return ForEach([pages](const PageImage& page) { pages->push_back(page); });
}

bool PageSpill::ForEach(const PageVisitor& visit) {
  // C requires a flush or a seek between writing and reading one stream. The flush also brings out
  // write errors that buffering hid from Append().
  if (file_ == nullptr || std::fflush(file_) != 0) return false;
  long end = std::ftell(file_);
  if (end < 0 || std::fseek(file_, 0, SEEK_SET) != 0) return false;
  // A new Reader for each pass starts with an empty last typeface, just as the writer did at the
  // start of the file.
  Reader r(file_);
  bool ok = true;
  PageImage page;
  while (ok && std::ftell(file_) < end) {
    int64_t count;
    ok = r.Int(&count) && count >= 0;
    page.texts.clear();
    for (int64_t i = 0; ok && i < count; ++i) {
      PageText t;
      ok = r.IntAs(&t.x) && r.IntAs(&t.y) && r.IntAs(&t.width) && r.IntAs(&t.height) &&
           r.IntAs(&t.align) && r.IntAs(&t.font.size) && r.IntAs(&t.font.style) &&
           r.IntAs(&t.font.color) && r.Text(&t.text) && r.Typeface(&t.font.typeface);
      if (ok) page.texts.push_back(std::move(t));
    }
    // A page is handed over only once it is fully decoded, but pages before a damaged one have
    // been visited already.
    if (ok) visit(page);
  }
  // The seek stands before `ok` so that it runs after a failed read too; otherwise the next
  // Append() would write in the middle of the file.
  ok = std::fseek(file_, 0, SEEK_END) == 0 && ok;
  return ok;
}

}  // namespace tavlo
