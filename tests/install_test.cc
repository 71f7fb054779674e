// An install into a scratch prefix: the command, both libraries with their
// SONAME links, the headers, the pkg-config file, the user's guide, the
// copyright and changelog, and the Spanish messages; the installed command runs (and finds its
// messages) from a moved prefix, and the example program builds against the install through
// pkg-config and gives what `tavlo run` gives. The manual page in English and in Spanish,
// compressed, the Spanish one made from the same tables under the Spanish catalogue, and shown by
// `man`.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "tests/testing/testing.h"

namespace tavlo::testing {
namespace {

namespace fs = std::filesystem;

// Runs `command` with /bin/sh, its output into `log`; true when it exits 0.
bool Shell(const std::string& command, const std::string& log) {
  int rc = std::system((command + " >" + log + " 2>&1").c_str());
  return rc == 0;
}

std::vector<std::string> SummaryOf(const std::string& out) {
  std::vector<std::string> lines;
  for (const std::string& line : SplitLines(out)) {
    if (line.starts_with("novelties written:") || line.starts_with("total ")) {
      lines.push_back(line);
    }
  }
  return lines;
}

TEST(InstallTest, AScratchPrefixHoldsAWorkingInstall) {
  TempDir dir;
  const std::string log = dir.File("log");
  const std::string prefix = dir.File("installed");
  ASSERT_TRUE(Shell("cmake --install '" TAVLO_BUILD_DIR "' --prefix '" + prefix + "'", log))
      << ReadFile(log);

  const std::string version = TAVLO_VERSION;
  const std::string major = version.substr(0, version.find('.'));
  for (const char* lib : {"libtavlo", "libtavlohost"}) {
    std::string base = prefix + "/lib/" + lib + ".so";
    EXPECT_EQ(fs::read_symlink(base).string(), std::string(lib) + ".so." + major);
    EXPECT_EQ(fs::read_symlink(base + "." + major).string(), std::string(lib) + ".so." + version);
    EXPECT_TRUE(fs::is_regular_file(base + "." + version));
  }
  for (const char* file :
       {"bin/tavlo", "include/tavlo/host.h", "include/tavlo/status.h", "include/tavlo/tavlo.h",
        "lib/pkgconfig/tavlo.pc", "share/locale/es/LC_MESSAGES/tavlo.mo"}) {
    EXPECT_TRUE(fs::is_regular_file(prefix + "/" + file)) << file;
  }
  // The installed headers are the procedure's and the command's interface
  // only: each stands on its own with nothing but the installed folder, and
  // the host's own services (the preview, the runtime, the text file) stay
  // with their modules.
  for (const auto& entry : fs::directory_iterator(prefix + "/include/tavlo")) {
    const std::string header = entry.path().string();
    EXPECT_TRUE(Shell(
        "c++ -std=c++20 -fsyntax-only -I'" + prefix + "/include' -x c++ '" + header + "'", log))
        << header << ": " << ReadFile(log);
  }
  for (const char* own : {"preview.h", "runtime.h", "text_file.h"}) {
    EXPECT_FALSE(fs::exists(prefix + "/include/tavlo/" + own)) << own;
  }
  EXPECT_EQ(ReadFile(prefix + "/share/doc/tavlo/guia.md"),
            ReadFile(TAVLO_SOURCE_DIR "/doc/guia.md"));
  EXPECT_NE(ReadFile(prefix + "/share/doc/tavlo/guia.md"), "");
  // What a Debian package's documents need: the copyright in the
  // machine-readable format and the changelog, compressed, of this version.
  const std::string copyright = ReadFile(prefix + "/share/doc/tavlo/copyright");
  EXPECT_TRUE(copyright.starts_with(
      "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
      << copyright;
  EXPECT_NE(copyright.find("\nFiles: *\nCopyright: "), std::string::npos) << copyright;
  const std::string changelog =
      CaptureCommand("gzip -dc '" + prefix + "/share/doc/tavlo/changelog.gz'");
  EXPECT_EQ(changelog, ReadFile(TAVLO_SOURCE_DIR "/doc/debian/changelog"));
  EXPECT_TRUE(changelog.starts_with("tavlo (" TAVLO_VERSION ") ")) << changelog;

  const std::string pc = "PKG_CONFIG_PATH='" + prefix + "/lib/pkgconfig' ";
  EXPECT_EQ(CaptureCommand(pc + "pkg-config --cflags --libs tavlo"),
            "-I" + prefix + "/include -L" + prefix + "/lib -ltavlohost \n");
  const std::string procedure = CaptureCommand(pc + "pkg-config --variable=procedure tavlo");
  EXPECT_EQ(procedure, prefix + "/lib/libtavlo.so." + major + "\n");

  for (const char* db : {"a.db", "b.db"}) {
    ASSERT_TRUE(Shell(
        std::string("'" TAVLO_BINARY "' init --db '") + dir.File(db) + "' --demo 40 --seed 5", log))
        << ReadFile(log);
  }
#ifdef TAVLO_SANITIZED
  // The installed libraries carry the sanitizers' runtime: so must the program.
  const std::string flags = "CXXFLAGS='-O1 -g -fsanitize=address,undefined' ";
#else
  const std::string flags;
#endif
  ASSERT_TRUE(Shell("cd '" + dir.path() + "' && " + pc + flags +
                        "make -f '" TAVLO_SOURCE_DIR "/examples/procedure/Makefile'",
                    log))
      << ReadFile(log);
  std::string by_example = CaptureCommand("env -u TAVLO_LIBRARY '" + dir.File("run_bonus") + "' '" +
                                          SplitLines(procedure)[0] + "' '" + dir.File("b.db") +
                                          "' PRIM 24 01 '" + dir.File("b") + "'");

  // Moved as a whole, the install still finds its own libraries.
  const std::string moved = dir.File("moved");
  fs::rename(prefix, moved);
  const std::string tavlo = "env -u TAVLO_LIBRARY '" + moved + "/bin/tavlo'";
  // Beside the command in /usr/bin stands the C library's program "locale":
  // the messages are still found under share/locale.
  std::ofstream(moved + "/bin/locale") << "#!/bin/sh\n";
  fs::permissions(moved + "/bin/locale", fs::perms::owner_all);
  EXPECT_EQ(CaptureCommand(tavlo + " --version"), "tavlo " + version + "\n");
  EXPECT_EQ(CaptureCommand("env -u TAVLO_LOCALEDIR -u LC_ALL -u LANGUAGE LANG=es_CO.UTF-8 " +
                           tavlo + " rnu 2>&1"),
            "tavlo: comando desconocido rnu. ¿Quiso decir run?\n"
            "Pruebe 'tavlo help' para ver el uso.\n");
  std::string by_command =
      CaptureCommand(tavlo + " run --db '" + dir.File("a.db") +
                     "' --concept PRIM --period 24 --class 01 --destination Archivo --output '" +
                     dir.File("a") + "'");
  std::vector<std::string> summary = SummaryOf(by_command);
  ASSERT_EQ(summary.size(), 3u) << by_command;
  EXPECT_NE(summary[0], "novelties written: 0");
  EXPECT_EQ(SummaryOf(by_example), summary) << by_example;
  EXPECT_NE(ReadFile(dir.File("b.syt")), "");
}

// `text` as the manual page writes it.
std::string Roff(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '-' ? "\\-" : c == '\\' ? "\\e" : std::string(1, c);
  return out;
}

// What `tavlo help COMMAND` under `lang` says of each option but --help, the
// meaning's wrapped lines joined again: {"  --db DB", "The database ..."}.
std::vector<std::pair<std::string, std::string>> HelpOptions(const std::string& lang,
                                                             const std::string& command) {
  CommandResult r = RunTavloWith({"LANG=" + lang}, {"help", command});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::pair<std::string, std::string>> options;
  for (const std::string& line : SplitLines(r.out)) {
    if (line.starts_with("  --")) {
      options.emplace_back(line.substr(2), "");
    } else if (line.starts_with("      ") && !options.empty()) {
      std::string& meaning = options.back().second;
      meaning += (meaning.empty() ? "" : " ") + line.substr(6);
    }
  }
  if (!options.empty() && options.back().first == "--help") options.pop_back();
  return options;
}

TEST(InstallTest, TheManualPageInEnglishAndInSpanish) {
  TempDir dir;
  const std::string log = dir.File("log");
  const std::string prefix = dir.File("installed");
  ASSERT_TRUE(Shell("cmake --install '" TAVLO_BUILD_DIR "' --prefix '" + prefix + "'", log))
      << ReadFile(log);

  // Compressed as gzip -9n leaves them: no name, no time, best compression;
  // inflated, the pages the build made.
  const std::string man = prefix + "/share/man";
  struct Page {
    std::string installed, built;
  };
  const Page pages[] = {{man + "/man1/tavlo.1.gz", TAVLO_BUILD_DIR "/tavlo.1"},
                        {man + "/es/man1/tavlo.1.gz", TAVLO_BUILD_DIR "/tavlo.es.1"}};
  for (const Page& p : pages) {
    const std::string gz = ReadFile(p.installed);
    ASSERT_GT(gz.size(), 10u) << p.installed;
    EXPECT_EQ(gz.substr(0, 3), "\x1f\x8b\x08") << p.installed;
    EXPECT_EQ(gz[3] & 0x08, 0) << p.installed << " holds a file name";
    EXPECT_EQ(gz.substr(4, 4), std::string(4, '\0')) << p.installed << " holds a time";
    EXPECT_EQ(gz[8], '\x02') << p.installed << " is not compressed with -9";
    EXPECT_EQ(CaptureCommand("gzip -dc '" + p.installed + "'"), ReadFile(p.built));
  }
  EXPECT_FALSE(fs::exists(man + "/man1/tavlo.1"));
  const std::string english = ReadFile(pages[0].built);
  const std::string spanish = ReadFile(pages[1].built);
  ASSERT_NE(spanish, "");
  for (const char* part :
       {".TH TAVLO 1 \"\" \"tavlo " TAVLO_VERSION "\" \"Comandos de usuario\"\n",
        ".SH NOMBRE\ntavlo \\- calcula la prima de servicios legal de una nómina\n",
        ".SH DESCRIPCIÓN\n", ".SH ESTADO DE SALIDA\n", ".SH ENTORNO\n", ".SH ARCHIVOS\n",
        ".SH INFORME\n"}) {
    EXPECT_NE(spanish.find(part), std::string::npos) << part;
  }

  // Every option of every command, with the meaning its help gives in each
  // language: the pages come from the tables and the catalogue, not a copy.
  for (const char* command : {"init", "run", "import", "export", "trace", "explain"}) {
    for (const auto& [lang, page] : {std::pair{"C", &english}, {"es_CO.UTF-8", &spanish}}) {
      const auto options = HelpOptions(lang, command);
      EXPECT_FALSE(options.empty()) << command;
      for (const auto& [written, meaning] : options) {
        const size_t space = written.find(' ');
        std::string tag = "\\fB" + Roff(written.substr(0, space)) + "\\fR";
        if (space != std::string::npos) tag += " \\fI" + Roff(written.substr(space + 1)) + "\\fR";
        EXPECT_NE(page->find(".TP\n" + tag + "\n" + Roff(meaning) + "\n"), std::string::npos)
            << lang << " " << command << " " << written << ": " << meaning;
      }
    }
  }
  // The help's Spanish is the catalogue's: one option's text, word for word.
  EXPECT_NE(
      spanish.find("\\fB\\-\\-db\\fR \\fIDB\\fR\nLa base de datos de nómina: un archivo SQLite "
                   "o una URL postgresql://. Obligatoria.\n"),
      std::string::npos);

  // Line for line the same page: each text of it is said in Spanish, save
  // the report's own words, the tags, the synopsis and the examples.
  const std::vector<std::string> en = SplitLines(english), es = SplitLines(spanish);
  ASSERT_EQ(en.size(), es.size());
  const std::set<std::string> the_same = {
      "Apellidos Nombre.", "Fecha Ingreso.",
      "Dias Prima.",       "Ausencia.",
      "Sindical.",         "Ccosto.",
      "Observaciones.",    "\\fBlp\\fR(1), \\fBpkg\\-config\\fR(1)"};
  bool verbatim = false;
  for (size_t i = 0; i < en.size(); ++i) {
    if (en[i] == ".nf" || en[i] == ".fi") verbatim = en[i] == ".nf";
    if (verbatim || en[i].starts_with(".") || (i > 0 && en[i - 1] == ".TP") ||
        the_same.count(en[i]) != 0) {
      continue;
    }
    EXPECT_NE(es[i], en[i]) << "line " << i + 1 << " is not translated";
  }

  // `man tavlo` shows the page of the reader's language, in a locale made
  // for the test (the system's own need not have it).
  if (CaptureCommand("command -v man localedef") == "") GTEST_SKIP() << "no man or localedef";
  ASSERT_TRUE(Shell("localedef -i es_CO -f UTF-8 '" + dir.File("es_CO.UTF-8") + "'", log))
      << ReadFile(log);
  const std::string env = "env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LOCPATH='" + dir.path() +
                          "' MANPATH='" + man + "' MANWIDTH=80 ";
  const std::string shown_es = CaptureCommand(env + "LANG=es_CO.UTF-8 man -P cat tavlo 2>&1");
  EXPECT_NE(shown_es.find("\nDESCRIPCIÓN\n"), std::string::npos) << shown_es.substr(0, 400);
  EXPECT_NE(shown_es.find("\nESTADO DE SALIDA\n"), std::string::npos);
  const std::string shown_en = CaptureCommand(env + "LANG=C.UTF-8 man -P cat tavlo 2>&1");
  EXPECT_NE(shown_en.find("\nDESCRIPTION\n"), std::string::npos) << shown_en.substr(0, 400);
}

}  // namespace
}  // namespace tavlo::testing
