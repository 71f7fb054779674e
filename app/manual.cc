/*
 * Builds the roff source of the manual page as one string, section by section. The fixed tables
 * give the environment, the files, the report's columns and the text file's fields; Commands(),
 * the option function of each command and ExitStatuses() give the rest. Texts marked with N_ are
 * translated by Tr only while the page is built, so the page follows the language in force at that
 * moment. Plain text is escaped by Roff once, and font codes and requests are put around the
 * result; a second pass would print the escapes themselves.
 */
#include "app/manual.h"

#include "app/commands.h"
#include "app/help.h"
#include "app/tr.h"

namespace tavlo::app {
namespace {

struct Entry {
  // kFiles and kTextFields have their names translated; those of kEnvironment are printed as they
  // stand.
  const char* name;
  // Plain text that goes through Tr and then Roff. The meanings not marked with N_ are column
  // headings, which are the same in every language.
  const char* meaning;
};

// What the command reads from its environment.
const Entry kEnvironment[] = {
    {"TAVLO_LIBRARY",
     N_("The procedure library to load instead of the one installed with the command.")},
    {"LANGUAGE, LC_ALL, LC_MESSAGES, LANG",
     N_("The language of the command's messages: Spanish for es (es_CO.UTF-8, ...), English "
        "otherwise. The report is the same in every language.")},
    {"TAVLO_LOCALEDIR",
     N_("The folder of the message catalogues instead of the one installed with the command.")},
    {"PRINTER", N_("The printer when --printer is not given.")},
    {"LPDEST", N_("The printer when neither --printer nor PRINTER is given.")},
    {"HOME", N_("Where the print system's own options file, ~/.cups/lpoptions, is looked for.")},
    {"USER", N_("The user the run is recorded for when the login name cannot be found.")},
    {"PATH", N_("Where lp (printing) and the clipboard tools wl-copy, xclip and xsel are found.")},
    {"WAYLAND_DISPLAY, DISPLAY", N_("Which clipboard tool is used, if any.")},
    {"TAVLO_COMMAND_TIMEOUT",
     N_("The seconds the command waits for a program it runs (lp, xdg-open), a whole number from "
        "1 to 86400, 60 by default; past it the program is ended and named in the message.")},
    {"PGHOST, PGPORT, PGUSER, PGPASSWORD, PGDATABASE, PGCONNECT_TIMEOUT",
     N_("Read by the PostgreSQL client library for what a postgresql:// URL leaves out. A "
        "connection waits 10 seconds at most unless PGCONNECT_TIMEOUT says otherwise. Passwords "
        "never appear in a message.")},
};

// What the command reads and writes besides the database.
const Entry kFiles[] = {
    {"BASE.syt", N_("The text file of the destination Archivo: one comma-separated line per "
                    "employee of the report; its fields are listed under REPORT.")},
    {"BASE001.wmf, BASE002.wmf, ...", N_("The page images of the destination MetaFile.")},
    {"BASE.wsy", N_("The index of the page images.")},
    {"BASE",
     N_("The PDF that printing writes for the destination Disco (prima.pdf without --output).")},
    {N_("FILE of --csv"),
     N_("The report's lines for a spreadsheet and the electronic payroll: a header row, then one "
        "row per line with the employee, name, hire date, days paid, hours, exact value, value in "
        "whole pesos, cost centre (COD_1), observation and the bonus element's days, payment and "
        "non-salary payment. Commas, decimal points and dates YYYY-MM-DD; under a Spanish locale "
        "or with --decimal-comma semicolons, decimal commas and dates DD/MM/YYYY. A text that "
        "starts with =, +, -, @, a tab or a carriage return is written after an apostrophe.")},
    {"~/.cups/lpoptions, /etc/cups/lpoptions",
     N_("The print system's default printer, when no other is named.")},
    {"../lib/libtavlo.so.1", N_("The procedure, relative to the folder of the command.")},
    {"../share/locale/es/LC_MESSAGES/tavlo.mo",
     N_("The Spanish messages, relative to the folder of the command.")},
};

// The columns of the printed report, left to right: heading, picture, unit
// and meaning.
struct Column {
  // Printed without Tr, since the report's headings do not change with the language; the manual's
  // test looks each one up in this spelling.
  const char* heading;
  // Must equal the picture the report prints the column with: the manual's test takes that one
  // from the report's layout and searches for it here.
  const char* picture;
  // Empty for a text column, whose tag then shows the picture alone.
  const char* unit;
  const char* meaning;
};

const Column kReportColumns[] = {
    {"Carnet", "s12", "", N_("The employee's code, EMP.EMPLEADO.")},
    {"Apellidos Nombre", "s30", "", N_("Surnames and given names, cut to 30 bytes.")},
    {"Fecha Ingreso", "d6.", N_("date"), N_("The hire (seniority) date, EMP.F_ANTIGUEDAD.")},
    {"Salario Dia", "n10.2", N_("pesos a day"),
     N_("The current salary (the HSL row in force on the period's last day) over TNM.DIAS_P: the "
        "base of the fixed way; on the average way shown only, not used.")},
    {"Dias Prima", "n6", N_("days"),
     N_("The days paid: the bonus days of the 360-day calendar from F_IniSem (or the hire date) to "
        "F_FinalSem, with earlier spells when they count, less Ausencia. A fraction of a day is "
        "rounded here, not in the value.")},
    {"Ausencia", "n6.2", N_("days"),
     N_("The hours of the absence grouping (Agrup_Cpt_AU) from F_IniAcu (or the hire date) to "
        "F_InicialPr, with those of earlier spells, over TNM.HRS_DIA. Summed on the average way "
        "only: on the fixed way 0 unless earlier spells counted.")},
    {"Promedio", "n11", N_("pesos an hour"),
     N_("Average way: the pay base (Agrup_Cpt_BA summed, the projected pay, the earlier spells' "
        "pay) over Hr.Sem; on the fallback (no pay summed) the current hourly salary, blended with "
        "the previous one after a recent change. Fixed way: 0, or the pay summed in earlier "
        "spells; no rate.")},
    {"Valor Prima", "n11", N_("pesos"),
     N_("The bonus: days paid times Dias_Pag times the daily base over Dias_Sem, in whole pesos; "
        "the novelty (NVN.VALOR) keeps the cents. Zero or negative: no novelty.")},
    {"Sindical", "s5", "", N_("RS: and the union relation, EMP.REL_SINDICAL.")},
    {"Ccosto", "s9", "",
     N_("CC: and the cost centre EMP.CCOSTO cut to 6 bytes (NVN.COD_1 holds it whole).")},
    {"Observaciones", "s25", "",
     N_("Empty; Sin Salario Definido (no salary: no value); Sin Base de Liquidacion (no base: "
        "value 0); Sin Novedad, alone or after another observation, for a line without a "
        "novelty.")},
    {"T.C.", "s2", "", N_("The first two characters of the contract type, EMP.TP_CONTR.")},
    {"Hr.Sem", "n8.2", N_("hours"),
     N_("Average way: the hours base, the hours of Agrup_Cpt_BH summed from F_IniAcu (or the hire "
        "date) to F_InicialPr, plus the projection's days times TNM.HRS_DIA times the employee's "
        "factor, plus the earlier spells' hours. Blank on the fixed way.")},
};

// The fields of a line of BASE.syt, in order: name, picture, meaning.
const Entry kTextFields[] = {
    {N_("1 employee (text)"), N_("Carnet, the code whole.")},
    {N_("2 name (text)"), "Apellidos Nombre."},
    {N_("3 hire date (DD.MM.YYYY)"), "Fecha Ingreso."},
    {N_("4 daily salary (n015.2)"), N_("Salario Dia, pesos a day.")},
    {N_("5 days paid (n06)"), "Dias Prima."},
    {N_("6 absence days (n06.2)"), "Ausencia."},
    {N_("7 average (n015)"), N_("Promedio, pesos an hour.")},
    {N_("8 bonus (n-015)"), N_("Valor Prima, whole pesos.")},
    {N_("9 union relation (text)"), "Sindical."},
    {N_("10 cost centre (text)"), "Ccosto."},
    {N_("11 observation (text)"), "Observaciones."},
    {N_("12 contract type (text)"), N_("T.C., the code whole.")},
    {N_("13 hours base (n015.2)"), N_("Hr.Sem, 0 on the fixed way.")},
};

// The font codes are added after Roff has run: passed through it, their backslashes would be
// printed instead of switching the font. \fR goes back to the roman font.
std::string Bold(const std::string& s) { return "\\fB" + Roff(s) + "\\fR"; }
std::string Italic(const std::string& s) { return "\\fI" + Roff(s) + "\\fR"; }

// The tag must be roff already (from Bold, Italic or Roff), while the text is plain and is escaped
// here. The .TP request takes the next line as the tag and indents what follows it.
std::string TaggedParagraph(const std::string& tag, const std::string& text) {
  return ".TP\n" + tag + "\n" + Roff(text) + "\n";
}

// Gives an introduction, one tagged paragraph per printed column, the arithmetic of the daily
// base, and then a subsection with one paragraph per field of the text file. The manual's test
// finds the section and the subsection by their heading lines.
std::string ReportSection() {
  std::string m =
      ".SH " + Roff(Tr("REPORT")) + "\n" +
      Roff(Tr("The report \"Liquidacion de Prima de Servicios\" has one line per "
              "employee who reaches the bonus value or has no salary, in the order of "
              "EMP.APELLIDO. Its heading holds the company, the time of the run "
              "(HH.MM.SS), the page, the class and the first two characters of the "
              "payroll type (Nómina), the month, year and period of the month "
              "(Periodo), the day of the run (Fecha) and the user. Total General adds "
              "the Valor Prima of every line as printed. A picture nW.D prints a number "
              "right-aligned in W characters with D decimals after a point, no "
              "thousands mark, rounded half away from zero (# characters when it does "
              "not fit); d6. a date DD.MM.YYYY; sW the first W characters of a text.")) +
      "\n";
  for (const Column& c : kReportColumns) {
    std::string figure = c.picture;
    // Salario Dia gets the figure "n10.2, pesos a day". An empty unit is kept away from Tr,
    // because a gettext catalogue answers the empty text with its own header.
    if (*c.unit != '\0') figure += std::string(", ") + Tr(c.unit);
    m += TaggedParagraph(Bold(c.heading) + " (" + Roff(figure) + ")", Tr(c.meaning));
  }
  m +=
      ".PP\n" +
      Roff(Tr("The daily base of the value: on the fixed way (Tipo_Sal other than P) Salario Dia; "
              "on the average way (Tipo_Sal P) Promedio, before it is rounded, times TNM.HRS_DIA, "
              "which the report does not print: Salario Dia is then only the current salary. On "
              "every way the base is Valor Prima times Dias_Sem over Dias Prima times Dias_Pag, to "
              "the rounding of the printed figures.")) +
      "\n";
  // A file name, so this heading is not translated. The .SS request opens a subsection, which
  // keeps the fields inside REPORT.
  m += ".SS BASE.syt\n" +
       Roff(Tr("One line per line of the report, in its order, without a heading line: the "
               "columns' values, each followed by a comma, a text in double quotes when it holds "
               "a comma, a quote or a line break. Numbers are read back from the printed columns "
               "and written zero-filled with a decimal point (n015.2: 15 characters, 2 decimals, "
               "a minus first when negative).")) +
       "\n";
  // Each name begins with the field's number, which the manual's test looks for directly after the
  // .TP line.
  for (const Entry& e : kTextFields) m += TaggedParagraph(Roff(Tr(e.name)), Tr(e.meaning));
  return m;
}

// Callers mark the title with N_ so that it gets into the catalogue; the translation itself
// happens only here.
std::string Heading(const char* title) { return ".SH " + Roff(Tr(title)) + "\n"; }

}  // namespace

// Works in one pass over the input, so a backslash it adds is not escaped again: a\b-c becomes
// a\eb\-c.
std::string Roff(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      // A bare dash may be set as a typographic hyphen; the escaped one stays a minus that can be
      // copied into a shell.
      out += "\\-";
    } else {
      out += c;
    }
  }
  // Comes after the loop, which would otherwise escape the guard's own backslash. The code \&
  // prints nothing: ../lib becomes \&../lib. Only the start of the whole text is looked at, so a
  // later line in it must not begin with either mark.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

std::string ManualPage() {
  // The arguments of .TH are the title, the section, a date (empty here), the source and the name
  // of the manual. The quotes keep a text with blanks together as one argument.
  std::string m = std::string(".TH TAVLO 1 \"\" \"tavlo ") + Version() + "\" \"" +
                  Roff(Tr("User Commands")) + "\"\n";
  m += Heading(N_("NAME"));
  m += "tavlo \\- " + Roff(Tr("compute the legal service bonus of a payroll")) + "\n";
  // .nf turns filling off until .fi, so the line breaks of the synopses stay; with filling on they
  // would run together into one paragraph.
  m += Heading(N_("SYNOPSIS")) + ".nf\n";
  for (const Command& c : Commands()) m += Roff(WrappedSynopsis(c, "", 72));
  // This literal does not go through Roff, so its dashes are escaped by hand.
  m += "tavlo \\-\\-version\n.fi\n";
  m += Heading(N_("DESCRIPTION")) +
       Roff(Tr("tavlo keeps the tables of a payroll in SQLite or PostgreSQL, computes the legal "
               "service bonus of its employees with the procedure library libtavlo.so.1, records "
               "each bonus as a payroll novelty and writes the report. DB is an SQLite file or a "
               "postgresql:// URL.")) +
       "\n";
  m += Heading(N_("COMMANDS"));
  for (const Command& c : Commands()) {
    m += ".SS " + Roff(std::string("tavlo ") + c.name) + "\n" + Roff(Tr(c.description)) + "\n";
    // A command without an option table gets its description only, and no --help entry either.
    if (c.options == nullptr) continue;
    // The tables give each meaning in the messages' language already.
    for (const OptionHelp& o : c.options()) {
      // For --copies the tag is the bold name, a blank and an italic N; a flag has no value and
      // gets the bold name alone.
      std::string tag = Bold(o.name) + (o.value.empty() ? "" : " " + Italic(o.value));
      std::string text = o.meaning;
      // Both additions are made while the text is still plain, since TaggedParagraph escapes the
      // whole. Each begins with a blank because it follows a finished sentence.
      if (o.required) text += Tr(" Required.");
      if (!o.fallback.empty()) text += Format(Tr(" Default: %s."), o.fallback);
      m += TaggedParagraph(tag, text);
    }
    // The tables do not need an entry for --help: it is added here for each command that has a
    // table.
    m += TaggedParagraph(Bold("--help"), Format(Tr("Show the options of %s."), c.name));
  }
  m += TaggedParagraph(Bold("tavlo --version"), Tr("Print the version, tavlo X.Y.Z."));
  m += ReportSection();
  m += Heading(N_("EXIT STATUS"));
  for (const ExitMeaning& e : ExitStatuses()) {
    m += TaggedParagraph(Bold(std::to_string(e.status)), Tr(e.meaning));
  }
  m += Heading(N_("ENVIRONMENT"));
  for (const Entry& e : kEnvironment) m += TaggedParagraph(Bold(e.name), Tr(e.meaning));
  m += Heading(N_("FILES"));
  // The names are translated here, because one of them, the FILE of --csv, holds words and not
  // just a path.
  for (const Entry& e : kFiles) m += TaggedParagraph(Italic(Tr(e.name)), Tr(e.meaning));
  // The commands are plain text with their own line breaks, so the block is set without filling
  // and escaped as a whole.
  m += Heading(N_("EXAMPLES")) + ".nf\n" +
       Roff(
           "tavlo init --db demo.db --demo 300\n"
           "tavlo run --db demo.db --concept PRIM --period 24 --class 01 --destination Archivo\n"
           "tavlo totals --db demo.db --concept PRIM --period 24 --class 01 --csv centres.csv\n"
           "tavlo compare --db demo.db --concept PRIM --period 24 --class 01 --with-run-number 2 "
           "--over 10%\n") +
       ".fi\n";
  m += Heading(N_("SEE ALSO")) + Bold("lp") + "(1), " + Bold("pkg-config") + "(1)\n";
  return m;
}

}  // namespace tavlo::app
