// The preview at a real terminal (tmux), used as a person would: pages shown
// as text on the alternate screen at 80, 120 and 200 columns, values under
// their headings, scrolled down, sideways and searched, q to leave, then the
// question whether to print and what each answer does; and the pages handed
// to the desktop's viewer. Every key is sent only once the screen shows what
// the key before it had to bring, so that a busy machine changes nothing but
// the wait.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <thread>

#include "tests/run_outputs.h"

namespace tavlo::testing {
namespace {

// How long a screen or a file may take to come, however busy the machine.
constexpr auto kPatience = std::chrono::seconds(60);
constexpr auto kPollEvery = std::chrono::milliseconds(50);

// Polls `probe` until it returns true or kPatience has passed.
template <typename Probe>
bool PollUntil(Probe probe) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    if (probe()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(kPollEvery);
  }
}

// The preview's status line, "-- Página P de N, líneas F-L de T, columnas
// A-B de W --", the last thing it draws of a screen but the keys: F the
// first line under the headings kept on top, A the first column right of the
// code and name kept at the left.
struct StatusLine {
  size_t page = 0, pages = 0, first = 0, last = 0, lines = 0;
  int left = 0, right = 0, width = 0;
};

std::optional<StatusLine> StatusOf(const std::string& screen) {
  size_t at = screen.rfind("-- Página ");
  if (at == std::string::npos) return std::nullopt;
  StatusLine st;
  if (std::sscanf(screen.c_str() + at,
                  "-- Página %zu de %zu, líneas %zu-%zu de %zu, columnas %d-%d de %d --", &st.page,
                  &st.pages, &st.first, &st.last, &st.lines, &st.left, &st.right, &st.width) != 8) {
    return std::nullopt;
  }
  return st;
}

// Where a screen stands: its page, its first line and its first column of
// that page (0: any).
struct Place {
  size_t page = 0, first = 0;
  int left = 0;
};

// Where the space bar must go from `now`: the next screenful of the page, or
// the top of the next page.
Place AfterSpace(const StatusLine& now) {
  if (now.last < now.lines) return {now.page, now.last + 1};
  return {now.page + 1, 1};
}

// A tmux server of its own running one command in a terminal of `columns`
// by `rows`.
class Terminal {
 public:
  Terminal(const std::string& dir, const std::string& command, int columns = 200, int rows = 50)
      : tmux_("tmux -f /dev/null -S " + Quote(dir + "/tmux.sock") + " ") {
    started_ = Shell(tmux_ + "new-session -d -x " + std::to_string(columns) + " -y " +
                     std::to_string(rows) + " " + Quote(command) + " 2>&1");
  }
  ~Terminal() { Shell(tmux_ + "kill-server 2>/dev/null"); }

  bool started() const { return started_.exit_code == 0; }
  const std::string& start_error() const { return started_.out; }

  std::string Screen() const { return Shell(tmux_ + "capture-pane -p 2>/dev/null").out; }
  // The screen with its colours and attributes as escape sequences.
  std::string ScreenWithAttributes() const {
    return Shell(tmux_ + "capture-pane -p -e 2>/dev/null").out;
  }
  void Keys(const std::string& keys) const { Shell(tmux_ + "send-keys " + keys); }
  // The tmux command line for this terminal, for other commands.
  const std::string& tmux() const { return tmux_; }

  // Polls the screen until `ready` holds of it (at most kPatience); returns
  // the last screen seen.
  template <typename Ready>
  std::string WaitFor(Ready ready, bool* ok) const {
    std::string screen;
    *ok = PollUntil([&] {
      screen = Screen();
      return ready(screen);
    });
    return screen;
  }
  std::string WaitForText(const std::string& text, bool* ok) const {
    return WaitFor([&](const std::string& s) { return s.find(text) != std::string::npos; }, ok);
  }
  // Waits until the status line shows the screen at `want`: the whole
  // screen is drawn then.
  std::string WaitForPlace(const Place& want, bool* ok) const {
    return WaitFor(
        [&](const std::string& s) {
          std::optional<StatusLine> st = StatusOf(s);
          return st && st->page == want.page && st->first == want.first &&
                 (want.left == 0 || st->left == want.left);
        },
        ok);
  }
  // Presses Right and waits until the view starts right of column `was`.
  std::string ScrollRight(int was, bool* ok) const {
    Keys("Right");
    return WaitFor(
        [&](const std::string& s) {
          std::optional<StatusLine> now = StatusOf(s);
          return now && now->left > was;
        },
        ok);
  }

 private:
  std::string tmux_;
  ShellResult started_;
};

// The file's content once it exists and ends a line, waiting at most
// kPatience ("" when it never does).
std::string WaitForFile(const std::string& path) {
  std::string text;
  bool ended = PollUntil([&] {
    text = ReadFile(path);
    return !text.empty() && text.back() == '\n';
  });
  return ended ? text : "";
}

int PdfPages(const std::string& pdf) {
  ShellResult info = Shell("pdfinfo " + Quote(pdf) + " 2>/dev/null");
  size_t at = info.out.find("\nPages:");
  return info.exit_code == 0 && at != std::string::npos ? std::stoi(info.out.substr(at + 7)) : -1;
}

using PreviewTest = DemoRun;

TEST_P(PreviewTest, PagesAreTurnedThenTheAnswerDecidesThePrint) {
  if (Shell("command -v tmux >/dev/null").exit_code != 0) {
    GTEST_SKIP() << "tmux is not installed: the preview at a terminal is not tested";
  }
  // A print command that keeps what it is given, in place of the print
  // system's.
  std::string bin = db_.File("bin");
  ASSERT_EQ(Shell("mkdir " + Quote(bin)).exit_code, 0);
  {
    std::ofstream lp(bin + "/lp");
    lp << "#!/bin/sh\necho \"$@\" > " << Quote(db_.File("lp-args")) << "\n"
       << "for f; do :; done; cp \"$f\" " << Quote(db_.File("printed.pdf")) << "\n";
  }
  ASSERT_EQ(Shell("chmod +x " + Quote(bin + "/lp")).exit_code, 0);

  struct Case {
    std::string destination;
    std::vector<std::string> answers;  // one key each
    std::vector<std::string> extra;
    bool printed;  // through the print command
    bool to_file;  // into the print file at the output
  } cases[] = {
      {"Pantalla", {"x", "n"}, {}, false, false},
      {"Pantalla", {"s"}, {"--copies", "2"}, true, false},
      {"Disco", {"S"}, {}, false, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination + ", answer " + c.answers.back());
    std::string dir = db_.File("case" + std::to_string(++n));
    ASSERT_EQ(Shell("mkdir " + Quote(dir)).exit_code, 0);
    std::string base = dir + (c.to_file ? "/prima.pdf" : "/prima");
    std::string command = "PRINTER=tavlo-prueba PATH=" + Quote(bin) + ":\"$PATH\" " +
                          Quote(TAVLO_BINARY) + " run --db " + Quote(db_.db()) +
                          " --concept PRIM --period 24 --class 01 --destination " + c.destination +
                          " --output " + Quote(base) + " --replace";
    for (const std::string& e : c.extra) command += " " + Quote(e);
    // The pane stays after the run so that its last screen can be read; the
    // server is killed with the terminal.
    command += "; echo $? > " + Quote(dir + "/rc") + "; exec sleep 600";
    std::remove(db_.File("lp-args").c_str());

    Terminal t(dir, command);
    ASSERT_TRUE(t.started()) << t.start_error();
    bool ok = false;
    std::string screen = t.WaitForPlace({1, 1}, &ok);
    ASSERT_TRUE(ok) << screen;
    StatusLine shown = *StatusOf(screen);
    int pages = static_cast<int>(shown.pages);
    ASSERT_GE(pages, 2) << screen;
    EXPECT_NE(screen.find("Liquidacion de Prima de Servicios"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Pagina    1"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Apellidos Nombre"), std::string::npos) << screen;
    EXPECT_NE(screen.find(
                  "n/p: página  flechas AvPág RePág Inicio Fin  /: buscar  N: otra vez  q: salir"),
              std::string::npos)
        << screen;

    // The space bar goes down the page a screenful at a time, then on to
    // page 2.
    for (int press = 0; press < 5 && shown.page == 1; ++press) {
      Place want = AfterSpace(shown);
      t.Keys("Space");
      screen = t.WaitForPlace(want, &ok);
      ASSERT_TRUE(ok) << "space did not bring page " << want.page << " from line " << want.first
                      << ": " << screen;
      shown = *StatusOf(screen);
    }
    ASSERT_EQ(shown.page, 2u) << screen;
    ASSERT_EQ(shown.first, 1u) << screen;
    EXPECT_NE(screen.find("Pagina    2"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Pagina    1"), std::string::npos) << screen;

    // p at the top of page 2 goes back to the top of page 1.
    t.Keys("p");
    screen = t.WaitForPlace({1, 1}, &ok);
    ASSERT_TRUE(ok) << "p did not go back: " << screen;
    EXPECT_NE(screen.find("Pagina    1"), std::string::npos) << screen;

    t.Keys("q");
    screen = t.WaitForText("¿Imprimir? (s/n)", &ok);
    ASSERT_TRUE(ok) << "no question after q: " << screen;
    EXPECT_EQ(ReadFile(dir + "/rc"), "") << "the run ended before the answer";
    // An answer that is neither yes nor no asks again; a key answers, without
    // Enter.
    size_t asked = 1;
    for (const std::string& answer : c.answers) {
      t.Keys(Quote(answer));
      if (&answer == &c.answers.back()) break;
      ++asked;
      screen = t.WaitFor(
          [&](const std::string& s) {
            size_t times = 0;
            for (size_t p = s.find("¿Imprimir? (s/n)"); p != std::string::npos;
                 p = s.find("¿Imprimir? (s/n)", p + 1)) {
              ++times;
            }
            return times >= asked;
          },
          &ok);
      ASSERT_TRUE(ok) << "not asked again after " << answer << ": " << screen;
    }

    std::string rc = WaitForFile(dir + "/rc");
    screen = t.Screen();
    EXPECT_EQ(rc, "0\n") << screen;
    EXPECT_NE(screen.find("novelties written: "), std::string::npos) << screen;

    std::string lp_args = ReadFile(db_.File("lp-args"));
    if (c.printed) {
      EXPECT_EQ(lp_args.rfind("-d tavlo-prueba -n 2 ", 0), 0u) << lp_args;
      EXPECT_EQ(PdfPages(db_.File("printed.pdf")), pages);
    } else {
      EXPECT_EQ(lp_args, "") << "printed though not asked to";
    }
    if (c.to_file) {
      EXPECT_EQ(PdfPages(base), pages);
      EXPECT_NE(screen.find("written: " + base), std::string::npos) << screen;
    } else {
      EXPECT_FALSE(FileExists(base)) << base;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, PreviewTest, ::testing::ValuesIn(TestEngines()));

// A text of a screen line: cells [start, end), texts parted by `gap` blanks
// or more (with 2, a name keeps its single blanks).
struct Field {
  int start = 0, end = 0;
  std::string text;
};

std::vector<Field> Fields(const std::string& line, int gap = 2) {
  std::vector<Field> out;
  int cell = 0;
  int blanks = gap;
  for (size_t i = 0; i < line.size(); ++i) {
    if ((static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) {  // inside a letter
      out.back().text.push_back(line[i]);
      continue;
    }
    if (line[i] == ' ') {
      ++blanks;
    } else {
      if (blanks >= gap) out.push_back({cell, cell, ""});
      if (blanks > 0 && blanks < gap) out.back().text.append(static_cast<size_t>(blanks), ' ');
      blanks = 0;
      out.back().text.push_back(line[i]);
      out.back().end = cell + 1;
    }
    ++cell;
  }
  return out;
}

std::vector<std::string> ScreenLines(const std::string& screen) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < screen.size();) {
    size_t end = screen.find('\n', at);
    if (end == std::string::npos) end = screen.size();
    lines.push_back(screen.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// The screen's column where the part that scrolls sideways starts: 0 at the
// page's left edge, else the cells of the code and the name kept at the
// left.
int ScrolledFrom(const StatusLine& st, int columns) {
  return st.left > 1 ? st.left - 1 - (st.right - columns) : 0;
}

// Checks that on `screen` (`columns` wide, showing the page from column
// `st.left`) every value of the detail lines under the heading line `heading`
// starts where a heading word starts or ends where one ends, and that every
// heading word but the second of "Apellidos Nombre" and "Observaciones"
// (blank on most lines) has such a value. Texts cut at the edge of the
// screen, or at the edge of the columns kept at the left, are left out.
void ExpectValuesUnderHeadings(const std::string& screen, size_t heading, int columns,
                               const StatusLine& st) {
  std::vector<std::string> lines = ScreenLines(screen);
  ASSERT_LT(heading + 1, lines.size()) << screen;
  int cut = ScrolledFrom(st, columns);
  auto whole = [&](const Field& f) {
    return !(st.left > 1 && f.start == cut) && !(st.right < st.width && f.end == columns);
  };
  // A value may stand under a heading cut at the edge; only the whole
  // headings must each have one.
  std::vector<Field> headings = Fields(lines[heading], 1);
  ASSERT_FALSE(headings.empty()) << screen;
  std::vector<bool> matched(headings.size(), false);
  size_t rows = 0;
  for (size_t i = heading + 1; i < lines.size() && lines[i].find("-- Página") == std::string::npos;
       ++i) {
    if (lines[i].find_first_not_of(' ') == std::string::npos) break;
    ++rows;
    for (const Field& v : Fields(lines[i])) {
      // The rest of a text whose heading is off the screen to the left.
      if (!whole(v) || (cut == 0 && v.end <= headings[0].start)) continue;
      bool under = false;
      for (size_t h = 0; h < headings.size(); ++h) {
        if (headings[h].start == v.start || headings[h].end == v.end) under = matched[h] = true;
      }
      EXPECT_TRUE(under) << "\"" << v.text << "\" at columns " << v.start << "-" << v.end
                         << " stands under no heading:\n"
                         << screen;
    }
  }
  EXPECT_GE(rows, 10u) << screen;
  for (size_t h = 0; h < headings.size(); ++h) {
    if (!whole(headings[h])) continue;
    if (headings[h].text == "Nombre" || headings[h].text == "Observaciones") continue;
    EXPECT_TRUE(matched[h]) << "no value under \"" << headings[h].text << "\":\n" << screen;
  }
}

using PreviewLayoutTest = DemoRun;

TEST_P(PreviewLayoutTest, ReadsLikeThePaperAtAnyWidth) {
  if (Shell("command -v tmux >/dev/null").exit_code != 0) {
    GTEST_SKIP() << "tmux is not installed: the preview at a terminal is not tested";
  }
  for (int columns : {80, 120, 200}) {
    SCOPED_TRACE(std::to_string(columns) + " columns");
    std::string dir = db_.File("w" + std::to_string(columns));
    ASSERT_EQ(Shell("mkdir " + Quote(dir)).exit_code, 0);
    std::string command =
        "echo 'the shell before'; " + Quote(TAVLO_BINARY) + " run --db " + Quote(db_.db()) +
        " --concept PRIM --period 24 --class 01 --destination Pantalla --output " +
        Quote(dir + "/prima") + " --replace; echo $? > " + Quote(dir + "/rc") + "; exec sleep 600";
    Terminal t(dir, command, columns, 30);
    ASSERT_TRUE(t.started()) << t.start_error();
    bool ok = false;
    std::string screen = t.WaitForPlace({1, 1}, &ok);
    ASSERT_TRUE(ok) << screen;
    std::vector<std::string> lines = ScreenLines(screen);
    size_t heading = 0;
    while (heading < lines.size() && lines[heading].find("Apellidos Nombre") == std::string::npos) {
      ++heading;
    }
    ASSERT_LT(heading, lines.size()) << screen;
    EXPECT_EQ(lines[heading].find("Carnet"), 4u) << screen;  // the paper's left margin

    // Sideways, half a screen a press, until the last column is in view.
    StatusLine st = *StatusOf(screen);
    ExpectValuesUnderHeadings(screen, heading, columns, st);
    if (columns == 200) {
      EXPECT_EQ(st.right, st.width) << "the whole width fits";
    }
    for (int press = 0; press < 10 && st.right < st.width; ++press) {
      int was = st.left;
      screen = t.ScrollRight(was, &ok);
      ASSERT_TRUE(ok) << "Right did not scroll: " << screen;
      st = *StatusOf(screen);
      ExpectValuesUnderHeadings(screen, heading, columns, st);
    }
    ASSERT_EQ(st.right, st.width) << screen;
    lines = ScreenLines(screen);
    std::vector<Field> heads = Fields(lines[heading], 1);
    ASSERT_FALSE(heads.empty());
    EXPECT_EQ(heads.back().text, "Hr.Sem") << screen;
    // The last column of the page at its place on the screen.
    EXPECT_EQ(heads.back().end, st.left > 1 ? columns : st.width) << screen;
    // T.C. stands before Hr.Sem, as on the paper.
    ASSERT_GE(heads.size(), 2u);
    EXPECT_EQ(heads[heads.size() - 2].text, "T.C.") << screen;

    // A search for an employee at the foot of page 3, from the top of page 1.
    t.Keys("Home n n End");
    screen = t.WaitFor(
        [&](const std::string& s) {
          std::optional<StatusLine> now = StatusOf(s);
          return now && now->page == 3 && now->left == 1 && now->last == now->lines &&
                 now->first > 1;
        },
        &ok);
    ASSERT_TRUE(ok) << screen;
    std::string code;
    for (const std::string& line : ScreenLines(screen)) {
      std::vector<Field> f = Fields(line);
      if (!f.empty() && f[0].text.size() == 7 && f[0].text[0] == 'E') code = f[0].text;
    }
    ASSERT_FALSE(code.empty()) << screen;
    t.Keys("Home p p");
    screen = t.WaitForPlace({1, 1}, &ok);
    ASSERT_TRUE(ok) << screen;
    EXPECT_EQ(screen.find(code), std::string::npos) << screen;
    t.Keys("-l " + Quote("/" + code));
    t.Keys("Enter");
    screen = t.WaitFor(
        [&](const std::string& s) {
          std::optional<StatusLine> now = StatusOf(s);
          return now && now->page == 3 && s.find(code) != std::string::npos;
        },
        &ok);
    ASSERT_TRUE(ok) << "the search did not bring " << code << ": " << screen;
    EXPECT_NE(t.ScreenWithAttributes().find("\x1b[7m" + code), std::string::npos)
        << "not marked: " << screen;

    // A resize draws the screen anew at the new width.
    if (columns == 80) {
      Shell(t.tmux() + "resize-window -x 120 2>&1");
      screen = t.WaitFor(
          [&](const std::string& s) {
            std::optional<StatusLine> now = StatusOf(s);
            return now && now->right - now->left + 1 == std::min(120, now->width - now->left + 1);
          },
          &ok);
      ASSERT_TRUE(ok) << "not drawn anew at 120 columns: " << screen;
    }

    // After q the shell's screen is back, without the page.
    t.Keys("q");
    screen = t.WaitForText("¿Imprimir? (s/n)", &ok);
    ASSERT_TRUE(ok) << screen;
    EXPECT_NE(screen.find("the shell before"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Apellidos Nombre"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("-- Página"), std::string::npos) << screen;
    t.Keys("n");
    EXPECT_EQ(WaitForFile(dir + "/rc"), "0\n") << t.Screen();
  }
}

// The texts of the screen's detail lines: the code of each (a first text of
// seven characters starting with E) and its texts.
std::map<std::string, std::vector<Field>> DetailLines(const std::string& screen) {
  std::map<std::string, std::vector<Field>> out;
  for (const std::string& line : ScreenLines(screen)) {
    std::vector<Field> f = Fields(line);
    if (!f.empty() && f[0].text.size() == 7 && f[0].text[0] == 'E') out[f[0].text] = f;
  }
  return out;
}

// At 80 and 120 columns, scrolled sideways to "Valor Prima", every line still
// shows its code and its name where the page has them, and scrolled down,
// the headings stay on top. The search finds a surname whatever its accents
// and letter case, and shows it beside the employee's code and name.
TEST_P(PreviewLayoutTest, TheCodeNameAndHeadingsStayInViewAndTheSearchIgnoresAccents) {
  if (Shell("command -v tmux >/dev/null").exit_code != 0) {
    GTEST_SKIP() << "tmux is not installed: the preview at a terminal is not tested";
  }
  std::vector<std::string> last = Rows(
      "SELECT EMPLEADO FROM EMP WHERE TIPO_NOM = 'QUIN' AND CLASE_NOM = '01' AND ESTADO = ' ' "
      "ORDER BY EMPLEADO DESC");
  ASSERT_FALSE(last.empty());
  const std::string code = last[0];
  Exec(*db_.Open(), "UPDATE EMP SET APELLIDO = 'Ávila Ñáñez' WHERE EMPLEADO = '" + code + "'");

  for (int columns : {80, 120}) {
    SCOPED_TRACE(std::to_string(columns) + " columns");
    std::string dir = db_.File("f" + std::to_string(columns));
    ASSERT_EQ(Shell("mkdir " + Quote(dir)).exit_code, 0);
    std::string command = Quote(TAVLO_BINARY) + " run --db " + Quote(db_.db()) +
                          " --concept PRIM --period 24 --class 01 --destination Pantalla"
                          " --output " +
                          Quote(dir + "/prima") + " --replace; echo $? > " + Quote(dir + "/rc") +
                          "; exec sleep 600";
    Terminal t(dir, command, columns, 30);
    ASSERT_TRUE(t.started()) << t.start_error();
    bool ok = false;
    std::string screen = t.WaitForPlace({1, 1}, &ok);
    ASSERT_TRUE(ok) << screen;
    std::map<std::string, std::vector<Field>> before = DetailLines(screen);
    ASSERT_GE(before.size(), 10u) << screen;

    // Sideways until "Valor" over "Prima" is in view, right of the code and
    // the name.
    StatusLine st = *StatusOf(screen);
    int valor_end = -1;
    std::vector<std::string> lines;
    size_t heading = 0;
    for (int press = 0; press < 12 && valor_end < 0; ++press) {
      int was = st.left;
      screen = t.ScrollRight(was, &ok);
      ASSERT_TRUE(ok) << "Right did not scroll: " << screen;
      st = *StatusOf(screen);
      lines = ScreenLines(screen);
      for (heading = 1; heading < lines.size(); ++heading) {
        if (lines[heading].find("Apellidos Nombre") != std::string::npos) break;
      }
      ASSERT_LT(heading, lines.size()) << "the headings scrolled away: " << screen;
      for (const Field& f : Fields(lines[heading - 1])) {
        if (f.text != "Valor" || f.start <= ScrolledFrom(st, columns)) continue;
        for (const Field& g : Fields(lines[heading])) {
          if (g.text == "Prima" && g.end == f.end) valor_end = f.end;
        }
      }
    }
    ASSERT_GE(valor_end, 0) << "\"Valor Prima\" never came into view: " << screen;
    EXPECT_GT(st.left, 1) << screen;
    std::vector<Field> heads = Fields(lines[heading], 1);
    ASSERT_GE(heads.size(), 3u) << screen;
    EXPECT_EQ(heads[0].text, "Carnet") << screen;
    EXPECT_EQ(heads[0].start, 4) << screen;
    EXPECT_EQ(heads[1].text, "Apellidos") << screen;
    std::map<std::string, std::vector<Field>> after = DetailLines(screen);
    EXPECT_EQ(after.size(), before.size()) << screen;
    int valued = 0;
    for (const auto& [line_code, fields] : after) {
      ASSERT_TRUE(before.count(line_code)) << line_code << " not on the screen before: " << screen;
      ASSERT_GE(fields.size(), 2u) << screen;
      EXPECT_EQ(fields[0].start, before[line_code][0].start) << screen;
      EXPECT_EQ(fields[1].text, before[line_code][1].text) << screen;
      EXPECT_EQ(fields[1].start, before[line_code][1].start) << screen;
      for (const Field& f : fields) valued += f.end == valor_end ? 1 : 0;
    }
    EXPECT_GE(valued, 10) << "no \"Valor Prima\" in view: " << screen;

    // A screenful down: the heading lines on top, then the next lines.
    t.Keys("Space");
    screen = t.WaitForPlace(AfterSpace(*StatusOf(screen)), &ok);
    ASSERT_TRUE(ok) << screen;
    lines = ScreenLines(screen);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1].find("Carnet"), 4u) << screen;
    EXPECT_NE(lines[1].find("Apellidos Nombre"), std::string::npos) << screen;
    EXPECT_NE(lines[0].find("Valor"), std::string::npos) << screen;
    std::map<std::string, std::vector<Field>> down = DetailLines(screen);
    EXPECT_GE(down.size(), 10u) << screen;
    for (const auto& [line_code, fields] : down) {
      EXPECT_FALSE(before.count(line_code)) << line_code << " shown again: " << screen;
    }
    EXPECT_EQ(DetailLines(lines[2]).size(), 1u) << "no employee under the headings: " << screen;

    // Back to the top left, then the search, in each spelling.
    t.Keys("Home");
    screen = t.WaitForPlace({1, 1, 1}, &ok);
    ASSERT_TRUE(ok) << screen;
    int searched = 0;
    for (const std::string needle : {"avila", "ÁVILA", "ávila ñáñez", "nanez"}) {
      SCOPED_TRACE(needle);
      t.Keys("Home");
      t.Keys("-l " + Quote("/" + needle));
      t.Keys("Enter");
      ++searched;
      screen = t.WaitFor(
          [&](const std::string& s) {
            return s.find("encontrado en la página") != std::string::npos ||
                   s.find("no se encuentra") != std::string::npos;
          },
          &ok);
      ASSERT_TRUE(ok) << screen;
      ASSERT_EQ(screen.find("no se encuentra"), std::string::npos) << screen;
      std::map<std::string, std::vector<Field>> shown = DetailLines(screen);
      ASSERT_TRUE(shown.count(code)) << "the search did not bring " << code << ": " << screen;
      ASSERT_GE(shown[code].size(), 2u) << screen;
      EXPECT_EQ(shown[code][1].text.rfind("Ávila Ñáñez ", 0), 0u) << screen;  // and the name
      std::string marked = t.ScreenWithAttributes();
      EXPECT_NE(marked.find(needle == "nanez" ? "\x1b[7mÑáñez" : "\x1b[7mÁvila"), std::string::npos)
          << "not marked: " << marked;
      // The next search starts from a screen without its message.
      t.Keys("Home");
      t.WaitFor([](const std::string& s) { return s.find("encontrado") == std::string::npos; },
                &ok);
    }
    EXPECT_EQ(searched, 4);
    t.Keys("q");
    screen = t.WaitForText("¿Imprimir? (s/n)", &ok);
    ASSERT_TRUE(ok) << screen;
    t.Keys("n");
    EXPECT_EQ(WaitForFile(dir + "/rc"), "0\n") << t.Screen();
  }
}

// A preview ended by a signal gives the terminal back as it was: its
// settings, and the shell's screen without the page.
TEST_P(PreviewLayoutTest, ASignalLeavesTheTerminalAsItWas) {
  if (Shell("command -v tmux >/dev/null").exit_code != 0) {
    GTEST_SKIP() << "tmux is not installed: the preview at a terminal is not tested";
  }
  struct Case {
    std::string name;
    std::string send;  // a key, or a signal for kill
    std::string rc;
  } cases[] = {{"interrupt", "C-c", "130\n"}, {"terminate", "TERM", "143\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string dir = db_.File("s-" + c.name);
    ASSERT_EQ(Shell("mkdir " + Quote(dir)).exit_code, 0);
    // The pane's shell outlives the interrupt that its child gets.
    std::string command = "trap : INT; stty -g > " + Quote(dir + "/before") +
                          "; echo 'the shell before'; sh -c " +
                          Quote("echo $$ > " + Quote(dir + "/pid") + "; exec " +
                                Quote(TAVLO_BINARY) + " run --db " + Quote(db_.db()) +
                                " --concept PRIM --period 24 --class 01 --destination Pantalla"
                                " --output " +
                                Quote(dir + "/prima") + " --replace") +
                          "; echo $? > " + Quote(dir + "/rc") + "; stty -g > " +
                          Quote(dir + "/after") + "; exec sleep 600";
    Terminal t(dir, command, 120, 30);
    ASSERT_TRUE(t.started()) << t.start_error();
    bool ok = false;
    std::string screen = t.WaitForPlace({1, 1}, &ok);
    ASSERT_TRUE(ok) << screen;
    if (c.send == "C-c") {
      t.Keys("C-c");
    } else {
      std::string pid = ReadFile(dir + "/pid");
      ASSERT_FALSE(pid.empty());
      ASSERT_EQ(Shell("kill -" + c.send + " " + pid).exit_code, 0);
    }
    EXPECT_EQ(WaitForFile(dir + "/rc"), c.rc) << t.Screen();
    std::string after = WaitForFile(dir + "/after");
    EXPECT_EQ(after, ReadFile(dir + "/before"));
    screen = t.Screen();
    EXPECT_NE(screen.find("the shell before"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("-- Página"), std::string::npos) << screen;
  }
}

// Pantalla with --viewer desktop: the pages go as one PDF to xdg-open (here a
// stand-in that keeps what it is given) and the question comes at the
// terminal; without a desktop, or when xdg-open fails, the pages are shown at
// the terminal and the reason is told.
TEST_P(PreviewLayoutTest, TheDesktopViewerGetsThePdf) {
  if (Shell("command -v tmux >/dev/null").exit_code != 0) {
    GTEST_SKIP() << "tmux is not installed: the preview at a terminal is not tested";
  }
  CommandResult bad = RunTavlo({"run", "--db", db_.db(), "--concept", "PRIM", "--period", "24",
                                "--class", "01", "--viewer", "window"});
  EXPECT_EQ(bad.exit_code, 2);
  EXPECT_NE(bad.err.find("--viewer must be terminal or desktop"), std::string::npos) << bad.err;

  std::string printed = db_.File("printed.pdf");
  ASSERT_EQ(Run("Disco", printed, {"--print"}).exit_code, 0);
  int pages = PdfPages(printed);
  ASSERT_GE(pages, 2);

  struct Case {
    std::string name;
    std::string env;  // for the run
    int opener_exit;
    std::string told;  // on the terminal
    bool on_desktop;
  } cases[] = {
      {"desktop", "DISPLAY=:7", 0, "Las páginas están en el visor del escritorio: ", true},
      {"wayland", "WAYLAND_DISPLAY=wayland-7", 0, "Las páginas están en el visor", true},
      {"none", "", 0,
       "No hay escritorio ($DISPLAY o $WAYLAND_DISPLAY, y xdg-open); "
       "las páginas se muestran aquí.",
       false},
      {"failing", "DISPLAY=:7", 3, "xdg-open no pudo abrir ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string dir = db_.File("d-" + c.name);
    ASSERT_EQ(Shell("mkdir -p " + Quote(dir + "/bin")).exit_code, 0);
    {
      std::ofstream open(dir + "/bin/xdg-open");
      open << "#!/bin/sh\necho \"$@\" > " << Quote(dir + "/args") << "\ncp \"$1\" "
           << Quote(dir + "/shown.pdf") << "\nexit " << c.opener_exit << "\n";
    }
    ASSERT_EQ(Shell("chmod +x " + Quote(dir + "/bin/xdg-open")).exit_code, 0);
    std::string command =
        "env -u DISPLAY -u WAYLAND_DISPLAY " + c.env + " PATH=" + Quote(dir + "/bin") +
        ":\"$PATH\" " + Quote(TAVLO_BINARY) + " run --db " + Quote(db_.db()) +
        " --concept PRIM --period 24 --class 01 --destination Pantalla"
        " --viewer desktop --output " +
        Quote(dir + "/prima") + " --replace; echo $? > " + Quote(dir + "/rc") + "; exec sleep 600";
    Terminal t(dir, command);
    ASSERT_TRUE(t.started()) << t.start_error();
    bool ok = false;
    std::string screen;
    if (!c.on_desktop) {
      screen = t.WaitForPlace({1, 1}, &ok);
      ASSERT_TRUE(ok) << "not shown at the terminal: " << screen;
      t.Keys("q");
    }
    screen = t.WaitForText("¿Imprimir? (s/n)", &ok);
    ASSERT_TRUE(ok) << screen;
    EXPECT_NE(screen.find(c.told), std::string::npos) << screen;
    t.Keys("n");
    EXPECT_EQ(WaitForFile(dir + "/rc"), "0\n") << t.Screen();
    if (c.name == "none") {
      EXPECT_FALSE(FileExists(dir + "/args")) << "xdg-open run without a desktop";
      continue;
    }
    std::string args = ReadFile(dir + "/args");
    EXPECT_EQ(args.size() > 13 && args.substr(args.size() - 13) == "/paginas.pdf\n", true) << args;
    EXPECT_EQ(PdfPages(dir + "/shown.pdf"), pages);
  }
}

// A surname that holds terminal controls (here the sequence that retitles
// the window, ended by a bell) acts on nothing: the progress window and the
// preview show it escaped, on the employee's own row.
TEST_P(PreviewLayoutTest, ControlsInTheDataShowEscapedAndActOnNothing) {
  if (Shell("command -v tmux >/dev/null").exit_code != 0) {
    GTEST_SKIP() << "tmux is not installed: the preview at a terminal is not tested";
  }
  std::vector<std::string> first = Rows(
      "SELECT EMPLEADO FROM EMP WHERE TIPO_NOM = 'QUIN' AND CLASE_NOM = '01' AND ESTADO = ' ' "
      "ORDER BY APELLIDO, EMPLEADO");
  ASSERT_FALSE(first.empty());
  const std::string code = first[0];
  // "AAA" keeps the employee first in the order, so on the first page.
  Exec(*db_.Open(),
       "UPDATE EMP SET APELLIDO = 'AAA' || char(27) || ']2;retitled' || char(7) || "
       "'Z' WHERE EMPLEADO = '" +
           code + "'");
  std::string dir = db_.File("controls");
  ASSERT_EQ(Shell("mkdir " + Quote(dir)).exit_code, 0);
  std::string command = Quote(TAVLO_BINARY) + " run --db " + Quote(db_.db()) +
                        " --concept PRIM --period 24 --class 01 --destination Pantalla --output " +
                        Quote(dir + "/prima") + " --replace; echo $? > " + Quote(dir + "/rc") +
                        "; exec sleep 600";
  Terminal t(dir, command, 160, 30);
  ASSERT_TRUE(t.started()) << t.start_error();
  bool ok = false;
  std::string screen = t.WaitForPlace({1, 1}, &ok);
  ASSERT_TRUE(ok) << screen;
  std::string row;
  for (const std::string& line : ScreenLines(screen)) {
    if (line.find(code) != std::string::npos) row = line;
  }
  // The whole row: the code, the surname escaped, then the date of entry
  // and the figures, in their columns.
  std::vector<Field> fields = Fields(row);
  ASSERT_GE(fields.size(), 4u) << screen;
  EXPECT_EQ(fields[0].text, code) << row;
  EXPECT_EQ(fields[1].text.rfind("AAA\\x1b]2;retitled\\x07Z ", 0), 0u) << row;
  EXPECT_EQ(fields[2].text.size(), 10u) << row;  // DD.MM.YYYY
  EXPECT_EQ(fields[2].text[2], '.') << row;
  std::string title = Shell(t.tmux() + "display -p '#{pane_title}'").out;
  EXPECT_EQ(title.find("retitled"), std::string::npos) << title;
  t.Keys("q");
  screen = t.WaitForText("¿Imprimir? (s/n)", &ok);
  ASSERT_TRUE(ok) << screen;
  t.Keys("n");
  EXPECT_EQ(WaitForFile(dir + "/rc"), "0\n") << t.Screen();
  title = Shell(t.tmux() + "display -p '#{pane_title}'").out;
  EXPECT_EQ(title.find("retitled"), std::string::npos) << title;
}

INSTANTIATE_TEST_SUITE_P(Engines, PreviewLayoutTest, ::testing::Values("sqlite"));

}  // namespace
}  // namespace tavlo::testing
