// The messages that come from the host library (the engines, the outputs,
// the print command) speak the user's language as the command's own do, and
// the libraries' own words (libpq's, the C library's reasons) arrive in
// UTF-8, accents and all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e.h"
#include "tests/run_outputs.h"
#include "tests/testing/testing.h"

namespace tavlo::testing {
namespace {

// Each command runs once in English and once in Spanish, and the last line it writes to standard
// error is compared whole, including the words that come from libpq, SQLite or the C library.
TEST(HostMessagesTest, TheHostsMessagesInEnglishAndSpanish) {
  TempDir dir;
  const std::string db = dir.File("nomina.db");
  MakeDemo(db, 10, 2);
  std::ofstream(dir.File("emp.csv")) << "EMPLEADO\nE1\n";
  // A print command that fails, as one whose printer is off does.
  const std::string bin = dir.File("bin");
  // The folder must exist before the script is written, since an ofstream creates a file but not
  // its folder.
  std::filesystem::create_directory(bin);
  std::ofstream(bin + "/lp") << "#!/bin/sh\necho 'lp: the printer is off' >&2\nexit 1\n";
  // A file made by ofstream has no execute permission, and without it the shell's search of PATH
  // would pass over this lp.
  std::filesystem::permissions(bin + "/lp", std::filesystem::perms::owner_all);
  // Nothing creates this path, so the database, the socket folder and the output file placed under
  // it all fail for a missing file or folder.
  const std::string none = dir.File("none");  // neither a file nor a folder
  // The run is repeated on one database, for two cases in two languages. Without --replace a later
  // run could be refused because its novelties exist already, with another status and message.
  const std::string run = "run --db " + Quote(db) +
                          " --concept PRIM --period 24 --class 01 --destination Archivo --replace";
  struct Case {
    std::string command;  // after "tavlo "
    int exit_code;
    std::string english, spanish;  // the last line on standard error
  } cases[] = {
      {"export --db " + Quote(none + ".db") + " " + Quote(dir.File("out")), 2,
       "tavlo: database file " + none + ".db does not exist",
       "tavlo: el archivo de base de datos " + none + ".db no existe"},
      {"import --db " + Quote(none + "/x.db") + " " + Quote(dir.File("emp.csv")), 2,
       "tavlo: cannot open database " + none + "/x.db: unable to open database file",
       "tavlo: no se puede abrir la base de datos " + none + "/x.db: unable to open database file"},
      {"trace --db " + Quote("postgresql://clerk@/payroll?host=" + none), 2,
       "tavlo: cannot connect to PostgreSQL database \"payroll\" on socket " + none +
           " (port 5432), user \"clerk\": connection to server on socket \"" + none +
           "/.s.PGSQL.5432\" failed: No such file or directory Is the server running locally and "
           "accepting connections on that socket?",
       "tavlo: no se puede conectar a la base de datos PostgreSQL \"payroll\" en el socket " +
           none +
           " (puerto 5432), usuario \"clerk\": falló la conexión al servidor en el socket «" +
           none +
           "/.s.PGSQL.5432»: No existe el fichero o el directorio ¿Está el servidor en ejecución "
           "localmente y aceptando conexiones en ese socket?"},
      {"trace --db " + Quote("postgresql://clerk:pw@[::1/payroll"), 2,
       "tavlo: cannot connect to PostgreSQL: libpq cannot read the connection URL postgresql://…: "
       "end of string reached when looking for matching",
       "tavlo: no se puede conectar a PostgreSQL: libpq no puede leer la URL de conexión "
       "postgresql://…: se encontró el fin de la cadena mientras se buscaba el"},
      {run + " --output " + Quote(none + "/prima"), 4,
       "tavlo: not written: " + none + "/prima.syt: cannot create: No such file or directory",
       "tavlo: no escrito: " + none +
           "/prima.syt: no se puede crear: No existe el fichero o el directorio"},
      {run + " --print --output " + Quote(dir.File("prima")), 4,
       "tavlo: not written: printing to hall failed: lp: the printer is off",
       "tavlo: no escrito: la impresión en hall falló: lp: the printer is off"},
  };
  for (const Case& c : cases) {
    // One language is set through LC_ALL and the other through LANG, the variable of lowest rank,
    // so both ways of choosing it are covered.
    for (const char* language : {"LC_ALL=C", "LANG=es_CO.UTF-8"}) {
      SCOPED_TRACE(c.command + " " + language);
      std::string err = dir.File("err");
      // The inherited locale variables are removed first, as any of them could outrank the LANG
      // under test. The bin folder leads PATH so that its lp is found before the system's, and
      // PRINTER supplies the name hall seen in the message. Standard input and output are tied to
      // /dev/null.
      ShellResult r =
          Shell("env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG " + std::string(language) +
                " PRINTER=hall PATH=" + Quote(bin) + ":\"$PATH\" " + Quote(TAVLO_BINARY) + " " +
                c.command + " 2>" + Quote(err) + " >/dev/null </dev/null");
      EXPECT_EQ(r.exit_code, c.exit_code);
      std::vector<std::string> lines = SplitLines(ReadFile(err));
      // back() on an empty vector is undefined, so a command that wrote nothing must stop the test
      // here.
      ASSERT_FALSE(lines.empty());
      // The second character tells the settings apart: it is C in LC_ALL=C and A in
      // LANG=es_CO.UTF-8. A further language whose variable starts with LC would be taken for
      // English.
      EXPECT_EQ(lines.back(), language[1] == 'C' ? c.english : c.spanish);
    }
  }
}

}  // namespace
}  // namespace tavlo::testing
