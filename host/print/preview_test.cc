#include "host/print/preview.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host/print/preview_grid.h"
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
  bool Run(const std::string& keys, std::string* drawn, int start = 1, int rows = 0,
           int columns = 200) {
    int in[2], out[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(write(in[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    close(in[1]);
    PreviewTerminal t;
    t.interactive = true;
    t.in_fd = in[0];
    t.out_fd = out[1];
    t.columns = columns;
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

  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      out.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    return out;
  }

  // The page and lines of each screen drawn: "P de N, líneas F-L".
  static std::vector<std::string> Shown(const std::string& drawn) {
    std::vector<std::string> out;
    for (size_t at = 0; (at = drawn.find("-- Página ", at)) != std::string::npos; ++at) {
      out.push_back(
          drawn.substr(at + 11, drawn.find(" de ", drawn.find(", líneas", at)) - at - 11));
    }
    return out;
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
  std::vector<std::string> lines = Lines(preview.PageAsText(1));
  ASSERT_EQ(lines.size(), 3u);  // the gap down to 2000 units shows as one blank row
  EXPECT_EQ(lines[0].substr(0, 6), "Titulo");
  EXPECT_EQ(lines[0].substr(171), "Pagina    2");                    // 12000 units at 70 a column
  EXPECT_EQ(lines[2], "Nómina" + std::string(87, ' ') + "1234.50");  // ends at column 100

  std::filesystem::remove(pages_.Get(2).FILENAME.Str());
  EXPECT_NE(preview.PageAsText(2).find("no se puede leer"), std::string::npos);
}

TEST_F(PreviewTest, KeysWalkThePagesThenTheAnswerIsAsked) {
  std::string drawn;
  EXPECT_TRUE(Run("nnpqs", &drawn));
  EXPECT_EQ(Shown(drawn), (std::vector<std::string>{"1 de 3, líneas 1-3", "2 de 3, líneas 1-3",
                                                    "3 de 3, líneas 1-3", "2 de 3, líneas 1-3"}));
  EXPECT_NE(drawn.find("¿Imprimir? (s/n) s\n"), std::string::npos);

  // One key answers, without Enter: s or y, n, either case. Another key (an
  // arrow is one, its sequence whole) asks again, Enter alone is passed over,
  // and what comes after the answer is left unread.
  struct Answer {
    std::string keys;
    bool yes;
    std::string shown;
  } answers[] = {
      {"qS", true, "¿Imprimir? (s/n) S\n"},
      {"qyx", true, "¿Imprimir? (s/n) y\n"},
      {"qY", true, "¿Imprimir? (s/n) Y\n"},
      {"qN", false, "¿Imprimir? (s/n) N\n"},
      {"q\nx\x1b[Añs", true,
       "¿Imprimir? (s/n) x\n¿Imprimir? (s/n) \n¿Imprimir? (s/n) ñ\n¿Imprimir? (s/n) s\n"},
      {"qx", false, "¿Imprimir? (s/n) x\n¿Imprimir? (s/n) \n"},  // the end of the input
  };
  for (const Answer& a : answers) {
    EXPECT_EQ(Run(a.keys, &drawn), a.yes) << a.keys;
    size_t at = drawn.find("¿Imprimir?");
    EXPECT_EQ(at == std::string::npos ? drawn : drawn.substr(at), a.shown) << a.keys;
  }
  EXPECT_FALSE(Run("nnnn", &drawn));  // stays on the last page, then no answer
  EXPECT_NE(drawn.find("es la última página"), std::string::npos);
  EXPECT_TRUE(Run("qs", &drawn, 3));
  EXPECT_NE(drawn.find("-- Página 3 de 3, líneas 1-3 de 3, columnas 1-182 de 182 --"),
            std::string::npos)
      << drawn;
  EXPECT_NE(drawn.find("/: buscar  N: otra vez  q: salir"), std::string::npos);
}

TEST_F(PreviewTest, TallPagesScrollByLinesAndScreenfuls) {
  std::string drawn;
  // Two lines and the status line a screen: space and b go a screenful
  // down and up, on into the next and previous page at the ends; the arrows
  // a line; End and Home to the bottom and the top.
  Run(" "
      " "
      "b"
      "b"
      "\x1b[B"
      "\x1b[B"
      "\x1b[A"
      "\x1b[F"
      "\x1b[H"
      "\x1b[6~"
      "\x1b[5~"
      "q",
      &drawn, 1, 3);
  EXPECT_EQ(Shown(drawn), (std::vector<std::string>{
                              "1 de 3, líneas 1-2", "1 de 3, líneas 3-3", "2 de 3, líneas 1-2",
                              "1 de 3, líneas 2-3", "1 de 3, líneas 1-2", "1 de 3, líneas 2-3",
                              "1 de 3, líneas 2-3", "1 de 3, líneas 1-2", "1 de 3, líneas 2-3",
                              "1 de 3, líneas 1-2", "1 de 3, líneas 3-3", "1 de 3, líneas 1-2"}));
}

TEST_F(PreviewTest, AWidePageScrollsSideways) {
  std::string drawn;
  // 70 columns: half a screen a press, and no further than the last column.
  Run("\x1b[C\x1b[C\x1b[C\x1b[C\x1b[C\x1b[D\x1b[Hq", &drawn, 1, 10, 70);
  std::vector<std::string> columns;
  for (size_t at = 0; (at = drawn.find(", columnas ", at)) != std::string::npos; ++at) {
    columns.push_back(drawn.substr(at + 11, drawn.find(" --", at) - at - 11));
  }
  EXPECT_EQ(columns, (std::vector<std::string>{"1-70 de 182", "36-105 de 182", "71-140 de 182",
                                               "106-175 de 182", "113-182 de 182", "113-182 de 182",
                                               "78-147 de 182", "1-70 de 182"}));
  // The screen at the last column: the end of the page number's line.
  size_t last = drawn.find("-- Página 1 de 3, líneas 1-3 de 3, columnas 113-182");
  ASSERT_NE(last, std::string::npos);
  // The screen before ends with two lines: its status and the keys.
  size_t screen = drawn.find('\n', drawn.find('\n', drawn.rfind("-- Página", last - 1)) + 1) + 1;
  std::vector<std::string> lines = Lines(drawn.substr(screen, last - screen));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], std::string(59, ' ') + "Pagina    1");
  EXPECT_EQ(lines[2], "");  // "Nómina" and "1234.50" end before column 113
}

TEST_F(PreviewTest, SearchFindsMarksAndGoesOn) {
  std::string drawn;
  Run("/nómina\n"  // on every page, letter case aside
      "N"          // the next place
      "/\n"        // again
      "N"          // round to the first page
      "/zzz\n"     // not there
      "/\x1b"      // given up
      "q",
      &drawn);
  EXPECT_EQ(Shown(drawn), (std::vector<std::string>{"1 de 3, líneas 1-3", "1 de 3, líneas 1-3",
                                                    "2 de 3, líneas 1-3", "3 de 3, líneas 1-3",
                                                    "1 de 3, líneas 1-3", "1 de 3, líneas 1-3",
                                                    "1 de 3, líneas 1-3"}));
  EXPECT_NE(drawn.find("\x1b[7mNómina\x1b[27m"), std::string::npos) << drawn;
  for (const char* found :
       {"encontrado en la página 1, línea 3", "encontrado en la página 2, línea 3",
        "encontrado en la página 3, línea 3", "no se encuentra: zzz"}) {
    EXPECT_NE(drawn.find(found), std::string::npos) << found;
  }
}

}  // namespace
}  // namespace tavlo
