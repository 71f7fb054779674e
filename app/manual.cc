#include "app/manual.h"

#include "app/commands.h"
#include "app/help.h"

namespace tavlo::app {
namespace {

struct Entry {
  const char* name;
  const char* meaning;
};

// What the command reads from its environment.
const Entry kEnvironment[] = {
    {"TAVLO_LIBRARY",
     "The procedure library to load instead of the one installed with the command."},
    {"LANGUAGE, LC_ALL, LC_MESSAGES, LANG",
     "The language of the command's messages: Spanish for es (es_CO.UTF-8, ...), English "
     "otherwise. The report is the same in every language."},
    {"TAVLO_LOCALEDIR",
     "The folder of the message catalogues instead of the one installed with the command."},
    {"PRINTER", "The printer when --printer is not given."},
    {"LPDEST", "The printer when neither --printer nor PRINTER is given."},
    {"HOME", "Where the print system's own options file, ~/.cups/lpoptions, is looked for."},
    {"USER", "The user the run is recorded for when the login name cannot be found."},
    {"PATH", "Where lp (printing) and the clipboard tools wl-copy, xclip and xsel are found."},
    {"WAYLAND_DISPLAY, DISPLAY", "Which clipboard tool is used, if any."},
    {"TAVLO_COMMAND_TIMEOUT",
     "The seconds the command waits for a program it runs (lp, xdg-open), a whole number from "
     "1 to 86400, 60 by default; past it the program is ended and named in the message."},
    {"PGHOST, PGPORT, PGUSER, PGPASSWORD, PGDATABASE, PGCONNECT_TIMEOUT",
     "Read by the PostgreSQL client library for what a postgresql:// URL leaves out. A "
     "connection waits 10 seconds at most unless PGCONNECT_TIMEOUT says otherwise. Passwords "
     "never appear in a message."},
};

// What the command reads and writes besides the database.
const Entry kFiles[] = {
    {"BASE.syt",
     "The text file of the destination Archivo: one comma-separated line per "
     "employee of the report."},
    {"BASE001.wmf, BASE002.wmf, ...", "The page images of the destination MetaFile."},
    {"BASE.wsy", "The index of the page images."},
    {"BASE",
     "The PDF that printing writes for the destination Disco (prima.pdf without --output)."},
    {"~/.cups/lpoptions, /etc/cups/lpoptions",
     "The print system's default printer, when no other is named."},
    {"../lib/libtavlo.so.1", "The procedure, relative to the folder of the command."},
    {"../share/locale/es/LC_MESSAGES/tavlo.mo",
     "The Spanish messages, relative to the folder of the command."},
};

std::string Bold(const std::string& s) { return "\\fB" + Roff(s) + "\\fR"; }
std::string Italic(const std::string& s) { return "\\fI" + Roff(s) + "\\fR"; }

std::string TaggedParagraph(const std::string& tag, const std::string& text) {
  return ".TP\n" + tag + "\n" + Roff(text) + "\n";
}

}  // namespace

std::string Roff(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

std::string ManualPage() {
  std::string m = std::string(".TH TAVLO 1 \"\" \"tavlo ") + Version() + "\" \"User Commands\"\n";
  m += ".SH NAME\ntavlo \\- compute the legal service bonus of a payroll\n";
  m += ".SH SYNOPSIS\n.nf\n";
  for (const Command& c : Commands()) m += Roff(WrappedSynopsis(c, "", 72));
  m += "tavlo \\-\\-version\n.fi\n";
  m += ".SH DESCRIPTION\n" +
       Roff(
           "tavlo keeps the tables of a payroll in SQLite or PostgreSQL, computes the legal "
           "service bonus of its employees with the procedure library libtavlo.so.1, records "
           "each bonus as a payroll novelty and writes the report. DB is an SQLite file or a "
           "postgresql:// URL.") +
       "\n";
  m += ".SH COMMANDS\n";
  for (const Command& c : Commands()) {
    m += ".SS " + Roff(std::string("tavlo ") + c.name) + "\n" + Roff(c.description) + "\n";
    if (c.options == nullptr) continue;
    for (const OptionHelp& o : c.options()) {
      std::string tag = Bold(o.name) + (o.value.empty() ? "" : " " + Italic(o.value));
      std::string text = o.meaning;
      if (o.required) text += " Required.";
      if (!o.fallback.empty()) text += " Default: " + o.fallback + ".";
      m += TaggedParagraph(tag, text);
    }
    m += TaggedParagraph(Bold("--help"), "Show the options of " + std::string(c.name) + ".");
  }
  m += TaggedParagraph(Bold("tavlo --version"), "Print the version, tavlo X.Y.Z.");
  m += ".SH EXIT STATUS\n";
  for (const ExitMeaning& e : ExitStatuses()) {
    m += TaggedParagraph(Bold(std::to_string(e.status)), e.meaning);
  }
  m += ".SH ENVIRONMENT\n";
  for (const Entry& e : kEnvironment) m += TaggedParagraph(Bold(e.name), e.meaning);
  m += ".SH FILES\n";
  for (const Entry& e : kFiles) m += TaggedParagraph(Italic(e.name), e.meaning);
  m += ".SH EXAMPLES\n.nf\n" +
       Roff(
           "tavlo init --db demo.db --demo 300\n"
           "tavlo run --db demo.db --concept PRIM --period 24 --class 01 --destination Archivo\n") +
       ".fi\n";
  m += ".SH SEE ALSO\n" + Bold("lp") + "(1), " + Bold("pkg-config") + "(1)\n";
  return m;
}

}  // namespace tavlo::app
