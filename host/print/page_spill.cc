#include "host/print/page_spill.h"

#include <cstdint>
#include <cstring>

namespace tavlo {
namespace {

void PutInt(std::string& out, int64_t v) {
  char b[sizeof v];
  std::memcpy(b, &v, sizeof v);
  out.append(b, sizeof v);
}

void PutText(std::string& out, const std::string& s) {
  PutInt(out, static_cast<int64_t>(s.size()));
  out += s;
}

class Reader {
 public:
  explicit Reader(std::FILE* f) : f_(f) {}
  bool Int(int64_t* v) { return std::fread(v, sizeof *v, 1, f_) == 1; }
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
    s->resize(static_cast<size_t>(n));
    return n == 0 || std::fread(s->data(), 1, s->size(), f_) == s->size();
  }

 private:
  std::FILE* f_;
};

}  // namespace

PageSpill::PageSpill(std::string path) : path_(std::move(path)) {
  file_ = std::fopen(path_.c_str(), "w+b");
}

PageSpill::~PageSpill() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  std::remove(path_.c_str());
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
    PutText(out, t.font.typeface);
  }
  return std::fwrite(out.data(), 1, out.size(), file_) == out.size();
}

bool PageSpill::ReadAll(std::vector<PageImage>* pages) {
  pages->clear();
  return ForEach([pages](const PageImage& page) { pages->push_back(page); });
}

bool PageSpill::ForEach(const PageVisitor& visit) {
  if (file_ == nullptr || std::fflush(file_) != 0) return false;
  long end = std::ftell(file_);
  if (end < 0 || std::fseek(file_, 0, SEEK_SET) != 0) return false;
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
           r.IntAs(&t.font.color) && r.Text(&t.text) && r.Text(&t.font.typeface);
      if (ok) page.texts.push_back(std::move(t));
    }
    if (ok) visit(page);
  }
  ok = std::fseek(file_, 0, SEEK_END) == 0 && ok;
  return ok;
}

}  // namespace tavlo
