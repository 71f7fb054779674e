#include "tavlo/preview.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host/print/wmf_writer.h"
#include "tests/testing/testing.h"

namespace tavlo {
namespace {

// Three page images, each with its page number and a right-aligned amount.
class PreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int p = 1; p <= 3; ++p) {
      WmfWriter w(14000, 11000);
      WmfFont font;
      w.Text(0, 0, "Titulo", font, 0);
      w.Text(12000, 0, "Pagina    " + std::to_string(p), font, 0);
      w.Text(0, 2000, "Nómina", font, 0);
      w.Text(7000, 2000, "1234.50", font, 0, WmfAlign::kRight);
      std::string path = dir_.File(std::string("p") + std::to_string(p) + ".wmf");
      std::ofstream(path, std::ios::binary) << w.Finish();
      pages_.Add(path);
    }
  }

  // Runs the preview with `keys` typed; returns its answer and what it drew.
  bool Run(const std::string& keys, std::string* drawn, int start = 1, int rows = 0) {
    int in[2], out[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(write(in[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    close(in[1]);
    PreviewTerminal t;
    t.interactive = true;
    t.in_fd = in[0];
    t.out_fd = out[1];
    t.columns = 140;
    t.rows = rows;
    PrintPreview preview(t);
    preview.Init(&pages_);
    preview.SetOption(PreviewOption::kPageNumbers, true);
    bool answer = preview.Display(start, 1, 1, 0);
    close(out[1]);
    close(in[0]);
    drawn->clear();
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof(buf))) > 0) drawn->append(buf, static_cast<size_t>(n));
    close(out[0]);
    return answer;
  }

  testing::TempDir dir_;
  PageList pages_;
};

TEST_F(PreviewTest, BatchAnswerWithoutDrawing) {
  PreviewTerminal t;
  t.batch_answer = true;
  PrintPreview yes(t);
  yes.Init(&pages_);
  EXPECT_TRUE(yes.Display(1, 1, 1, 0));
  t.batch_answer = false;
  PrintPreview no(t);
  no.Init(&pages_);
  EXPECT_FALSE(no.Display(1, 1, 1, 0));
}

TEST_F(PreviewTest, PagesAsTextAtTheirPlaces) {
  PrintPreview preview;
  preview.Init(&pages_);
  std::vector<std::string> lines;
  std::string text = preview.PageAsText(1);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), 3u);  // the gap down to 2000 units shows as one blank row
  EXPECT_EQ(lines[0].substr(0, 6), "Titulo");
  EXPECT_EQ(lines[0].substr(120), "Pagina    2");
  EXPECT_EQ(lines[2], "Nómina" + std::string(57, ' ') + "1234.50");  // ends at column 70

  std::filesystem::remove(pages_.Get(2).FILENAME.Str());
  EXPECT_NE(preview.PageAsText(2).find("no se puede leer"), std::string::npos);
}

TEST_F(PreviewTest, KeysWalkThePagesThenTheAnswerIsAsked) {
  std::string drawn;
  EXPECT_TRUE(
      Run("nnpq"
          "s\n",
          &drawn));
  std::vector<size_t> shown;
  for (size_t at = 0; (at = drawn.find("-- Pagina ", at)) != std::string::npos; ++at) {
    shown.push_back(static_cast<size_t>(drawn[at + 10] - '0'));
  }
  EXPECT_EQ(shown, (std::vector<size_t>{1, 2, 3, 2}));
  EXPECT_NE(drawn.find("Imprimir? (s/n) "), std::string::npos);

  EXPECT_FALSE(
      Run("q"
          "x\nN\n",
          &drawn));  // asks again after "x"
  EXPECT_EQ(drawn.find("Imprimir? (s/n) Imprimir? (s/n) ") != std::string::npos, true);
  EXPECT_FALSE(Run("nnnn", &drawn));  // past the last page, then no answer
  EXPECT_TRUE(Run("qs\n", &drawn, 3));
  EXPECT_NE(drawn.find("-- Pagina 3 de 3, lineas 1-3 de 3 --"), std::string::npos);
}

TEST_F(PreviewTest, TallPagesGoByScreenfuls) {
  std::string drawn;
  EXPECT_TRUE(Run("nnppqs\n", &drawn, 1, 3));  // two lines and the status line a screen
  std::vector<std::string> status;
  for (size_t at = 0; (at = drawn.find("-- Pagina ", at)) != std::string::npos; ++at) {
    status.push_back(drawn.substr(at + 10, drawn.find(" --", at) - at - 10));
  }
  EXPECT_EQ(status, (std::vector<std::string>{"1 de 3, lineas 1-2 de 3", "1 de 3, lineas 3-3 de 3",
                                              "2 de 3, lineas 1-2 de 3", "1 de 3, lineas 1-2 de 3",
                                              "1 de 3, lineas 1-2 de 3"}));
  EXPECT_NE(drawn.find("Titulo"), std::string::npos);
}

}  // namespace
}  // namespace tavlo
