/*
 * Turns the arguments of each command into its options struct, and gives the help for them from
 * the same tables. A table function builds a list of Option entries, each with its help and a
 * store function that writes into the caller's struct. Walk matches the arguments against the list
 * and runs the stores; HelpOf keeps only the help. The Parse functions reset the struct, call Walk
 * and then check what a single store cannot see. The stores hold plain pointers, so the struct and
 * any flag beside it must outlive the table. After an error the struct may be partly filled.
 */
#include "app/options.h"

#include <charconv>
#include <functional>
#include <limits>

#include "app/suggest.h"
#include "app/tr.h"
#include "tavlo/ascii.h"
#include "tavlo/engine.h"
#include "tavlo/records.h"
#include "tavlo/report_engine.h"

namespace tavlo::app {
namespace {

// Gives the errors of this parser one code, kInvalidUse, so callers can tell wrong usage from
// other failures.
Status Bad(std::string message) {
  return Status::Error(Status::Code::kInvalidUse, std::move(message));
}

// One option of a command's table: its help and how its value is stored.
struct Option {
  // Walk compares help.name, dashes included, with the argument, and takes an empty help.value as
  // the mark of a flag.
  OptionHelp help;
  // Stores `value` (empty for a flag), or says what is wrong with it.
  std::function<Status(const std::string& value)> store;
};

// The value text must not be empty, or Walk would treat the option as a flag and refuse a value
// for it. It is only shown in the help; the check of a value belongs to the store.
Option Valued(const char* name, const char* value, std::string meaning, std::string fallback,
              std::function<Status(const std::string&)> store, bool required = false) {
  return {{name, value, std::move(meaning), std::move(fallback), required}, std::move(store)};
}

// The empty value makes Walk call the store with an empty text and refuse --name=value. A flag is
// not marked as required.
Option Flag(const char* name, std::string meaning, std::string fallback,
            std::function<Status(const std::string&)> store) {
  return {{name, "", std::move(meaning), std::move(fallback), false}, std::move(store)};
}

// A flag's store: sets `*field`.
std::function<Status(const std::string&)> SetTrue(bool* field) {
  // Captures the pointer, not the bool, so the field must still exist when Walk runs the store.
  // Giving the flag twice changes nothing more.
  return [field](const std::string&) {
    *field = true;
    return Status::Ok();
  };
}

// Keeps the order of the table, which is therefore the order the options are shown in. The copies
// do not refer to the stores, so the struct behind the table may go away afterwards.
std::vector<OptionHelp> HelpOf(const std::vector<Option>& options) {
  std::vector<OptionHelp> help;
  for (const Option& o : options) help.push_back(o.help);
  return help;
}

// A command's arguments that are no option (import's files, export's
// folder): stores one, or says what is wrong with it.
using Positional = std::function<Status(const std::string& arg)>;

// Stores every option of `args`, and each argument that is no option with
// `positional` (without one, such an argument is unexpected); then `command`
// needs each required option given with a value that is not empty.
Status Walk(const char* command, const std::vector<std::string>& args,
            const std::vector<Option>& options, const Positional& positional = nullptr) {
  // Runs parallel to the options: given[k] belongs to options[k].
  std::vector<bool> given(options.size(), false);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Only two leading dashes make an option, so a text like -x is handled as a plain argument.
    // The value of an option does not get here, because it is taken together with its option
    // below.
    if (arg.rfind("--", 0) != 0) {
      if (!positional) return Bad(Format(Tr("unexpected argument %s"), arg));
      if (Status st = positional(arg); !st.ok()) return st;
      continue;
    }
    std::string name = arg, value;
    bool inline_value = false;
    // Splits at the first equals sign only: --output=a=b gives the name --output and the value
    // a=b.
    if (size_t eq = arg.find('='); eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      inline_value = true;
    }
    // The size of the table, which is no valid index, stands for "not found".
    size_t found = options.size();
    for (size_t k = 0; k < options.size(); ++k) {
      if (name == options[k].help.name) found = k;
    }
    if (found == options.size()) {
      std::vector<std::string> names;
      for (const Option& o : options) names.push_back(o.help.name);
      // Only the names of this command's own table are candidates for the nearest one.
      return Bad(UnknownOption(name, Nearest(name, names)));
    }
    const Option& option = options[found];
    const bool takes_value = !option.help.value.empty();
    if (takes_value && !inline_value) {
      if (i + 1 == args.size()) return Bad(Format(Tr("%s needs a value"), name));
      // Takes the next argument whatever it looks like and moves the index past it. So --copies -1
      // reaches the store of --copies, which refuses it, and is not read as two arguments.
      value = args[++i];
    } else if (!takes_value && inline_value) {
      return Bad(Format(Tr("%s takes no value"), name));
    }
    // Stores run in the order of the arguments, so for a plain field the last one given wins. The
    // first failure ends the walk, and fields stored before it keep their values.
    Status st = option.store(value);
    if (!st.ok()) return st;
    // An empty value does not count as given: --db= runs its store but still ends in the error
    // below that the command needs --db. A flag counts as soon as it is there.
    given[found] = given[found] || !takes_value || !value.empty();
  }
  // Waits for all arguments, since options may come in any order. When several are missing, the
  // first one in the order of the table is named.
  for (size_t k = 0; k < options.size(); ++k) {
    if (options[k].help.required && !given[k]) {
      return Bad(Format(Tr("%s needs %s"), command, options[k].help.name));
    }
  }
  return Status::Ok();
}

// Accepts the whole text or nothing: 12x stops before the end and fails, as do a leading blank, a
// plus sign and a number beyond 64 bits. A minus is accepted, so callers check the range. After a
// failure *out may have been written, so only the result tells.
bool ParseInt(const std::string& s, int64_t* out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, *out);
  return !s.empty() && ec == std::errc() && p == end;
}

// Like ParseInt, but a minus is refused too, because from_chars does not read one into an unsigned
// type.
bool ParseUint(const std::string& s, uint64_t* out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, *out);
  return !s.empty() && ec == std::errc() && p == end;
}

// The width in characters of the column `column` of Record's table.
template <class Record>
size_t ColumnWidth(const char* column) {
  // The result of FindField is dereferenced unchecked, so the column must be one that Record's
  // table describes.
  return TextWidth(*FindField(DescOf<Record>(), column));
}

// Stores `v` into a text field of `max` characters.
std::function<Status(const std::string&)> StoreText(const char* name, size_t max,
                                                    std::string* field, bool* given = nullptr) {
  return [=](const std::string& v) -> Status {
    // The limit is in characters, not bytes: ñ takes two bytes in UTF-8 but counts once. A text
    // that is too long leaves the field as it was.
    if (Utf8Length(v) > max) {
      return Bad(Format(Tr("%s must be at most %s characters"), name, std::to_string(max)));
    }
    *field = v;
    // Set for an empty value as well, which lets the caller tell --company "" from no --company at
    // all.
    if (given != nullptr) *given = true;
    return Status::Ok();
  };
}

// Stores a code whose width is checked later, against the table that holds
// the codes, so that the message can list them.
std::function<Status(const std::string&)> StoreCode(std::string* field) {
  // Accepts any text here, an empty one too; Walk refuses the empty one where the option is
  // required.
  return [=](const std::string& v) -> Status {
    *field = v;
    return Status::Ok();
  };
}

// Serves the help and several of the error messages, so both word a limit the same way.
std::string AtMostCharacters(size_t n) {
  return Format(Tr("at most %s characters"), std::to_string(n));
}

std::function<Status(const std::string&)> StoreCsv(std::string* field) {
  return [=](const std::string& v) -> Status {
    // An empty name must not be stored: ParseRun reads an empty csv field as no file asked for.
    if (v.empty()) return Bad(Tr("--csv must not be empty"));
    *field = v;
    return Status::Ok();
  };
}

// Splits at the commas, checks every part and writes to the request only at the end, so a refused
// value leaves it unchanged. For example Mono,10,255 gives the face Mono, size 10, colour 255 and,
// as no style came, style 0.
Status ParseFont(const std::string& v, DeviceRequest* d) {
  const char* usage = Tr("--font must be FACE,SIZE[,COLOR[,STYLE]]");
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t comma = v.find(',', start);
    // For the last part comma is npos, and the huge count that results is cut by substr to the end
    // of the text. Empty parts are kept, so Mono,,5 fails below because its size is no number.
    parts.push_back(v.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // Needs at least face and size. Since commas separate the parts, a face cannot contain one.
  if (parts.size() < 2 || parts.size() > 4 || parts[0].empty()) return Bad(usage);
  constexpr size_t kFace = decltype(Syf::TYPEFACE)::kSize;
  if (Utf8Length(parts[0]) > kFace) {
    return Bad(Format(Tr("--font face must be at most %s characters"), std::to_string(kFace)));
  }
  // Points. The report's tallest band, the page header, is 1583 thousandths
  // of an inch (114 points) and a detail line 188 (13.5 points): a letter of
  // 200 points (2.8 inches) is taller than any band already, so a report has
  // no use for a larger one; up to it, a size turned into device units stays
  // far from overflowing an int.
  constexpr int64_t kMinSize = 1, kMaxSize = 200;
  // Size, colour and style in this order; the zeros are what an omitted colour or style gets.
  int64_t n[3] = {0, 0, 0};
  if (!ParseInt(parts[1], &n[0]) || n[0] < kMinSize || n[0] > kMaxSize) {
    return Bad(Format(Tr("--font size must be a whole number from %s to %s"),
                      std::to_string(kMinSize), std::to_string(kMaxSize)));
  }
  for (size_t i = 2; i < parts.size(); ++i) {
    // The number in parts[i] goes to n[i - 1], since parts[0] is the face. Reading into 64 bits
    // lets a value above Long's largest be compared and refused before it is narrowed.
    if (!ParseInt(parts[i], &n[i - 1]) || n[i - 1] < 0 ||
        n[i - 1] > std::numeric_limits<Long>::max()) {
      return Bad(usage);
    }
  }
  // Tells a font that was asked for from the report's own.
  d->select_font = true;
  d->typeface = parts[0];
  d->font_size = static_cast<int>(n[0]);
  d->font_color = static_cast<int>(n[1]);
  d->font_style = static_cast<int>(n[2]);
  return Status::Ok();
}

}  // namespace

// Compares without regard to ASCII letter case and returns the table's spelling, so ARCHIVO
// becomes Archivo and later code can compare exactly. An unknown name gives an empty text, which
// the store of --destination turns into an error.
std::string CanonicalDestination(std::string_view name) {
  for (const char* known : {"Pantalla", "Disco", "Archivo", "MetaFile"}) {
    std::string_view k = known;
    // Rules out abbreviations such as Arch, and keeps name[i] below within its length.
    if (k.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < k.size() && same; ++i) {
      same = AsciiUpper(k[i]) == AsciiUpper(name[i]);
    }
    if (same) return known;
  }
  return "";
}

namespace {

std::vector<Option> InitTable(InitOptions* out) {
  return {
      Valued(
          "--db", "DB",
          Tr("The database to create the tables in: an SQLite file (made if missing) or a "
             "postgresql:// URL. It must have no tables yet."),
          "",
          [=](const std::string& v) -> Status {
            // Takes any text; as the option is required, Walk reports an empty one.
            out->db = v;
            return Status::Ok();
          },
          /*required=*/true),
      Valued("--demo", "N",
             Format(Tr("Fill it with a demo company of N employees, 1 to %s."),
                    std::to_string(kMaxDemoEmployees)),
             Tr("the tables only"),
             [=](const std::string& v) -> Status {
               // The number is read directly into the struct, so a refused one, such as 0, may
               // remain there; callers must go by the Status.
               if (!ParseInt(v, &out->demo) || out->demo < 1 || out->demo > kMaxDemoEmployees) {
                 return Bad(Format(Tr("--demo must be a whole number from 1 to %s"),
                                   std::to_string(kMaxDemoEmployees)));
               }
               return Status::Ok();
             }),
      Valued("--seed", "S",
             Tr("The seed of the demo company, a whole number; the same seed gives the same "
                "data."),
             "1",
             [=](const std::string& v) -> Status {
               // The seed may use all 64 bits, hence the unsigned reading; -1 is refused.
               if (!ParseUint(v, &out->seed)) return Bad(Tr("--seed must be a whole number"));
               return Status::Ok();
             }),
  };
}

// `print_given` says whether --print or --no-print came already.
std::vector<Option> RunTable(RunOptions* out, bool* print_given) {
  // Points into the caller's struct, and the stores copy the pointer, so out must stay where it is
  // while the table is in use.
  DeviceRequest* d = &out->device;
  // The limits come from the tables and fields that hold the values, so a changed width reaches
  // the help and the checks together. For the concept, the period and the type the width is only
  // shown: StoreCode leaves their check for later.
  const size_t concept_width = ColumnWidth<CptRecord>("CODIGO");
  const size_t period_width = ColumnWidth<CprRecord>("CODIGO");
  const size_t class_width = ColumnWidth<NvnRecord>("CLASE_NOM");
  const size_t type_width = ColumnWidth<TnmRecord>("TIPO_NOM");
  const size_t run_width = ColumnWidth<NvnRecord>("ENVIO");
  const size_t user_width = decltype(Glo::USUARIO)::kSize - 1;
  const size_t company_width = ColumnWidth<VsyRecord>("EMPRESA");
  const size_t printer_width = decltype(Syf::GENPRINT)::kSize - 1;
  constexpr size_t kOutput = decltype(Syf::TMPFILE)::kSize;
  constexpr size_t kFace = decltype(Syf::TYPEFACE)::kSize;
  const size_t employee_width = decltype(EmpRecord::EMPLEADO)::kSize - 1;
  return {
      Valued(
          "--db", "DB", Tr("The payroll database: an SQLite file or a postgresql:// URL."), "",
          [=](const std::string& v) -> Status {
            out->db = v;
            return Status::Ok();
          },
          /*required=*/true),
      Valued("--concept", "CPT",
             Format(Tr("The concept of the bonus, a code of the table CPT (%s)."),
                    AtMostCharacters(concept_width)),
             "", StoreCode(&out->concept_code), /*required=*/true),
      Valued("--period", "CPR",
             Format(Tr("The period of the run, a code of the table CPR (%s); it gives the year, "
                       "month, period and payroll type of the run."),
                    AtMostCharacters(period_width)),
             "", StoreCode(&out->period), /*required=*/true),
      Valued("--class", "CLASS",
             Format(Tr("The payroll class of the run (%s)."), AtMostCharacters(class_width)), "",
             StoreText("--class", class_width, &out->class_nom), /*required=*/true),
      Valued("--type", "TNM",
             Format(Tr("The payroll type, a code of the table TNM (%s)."),
                    AtMostCharacters(type_width)),
             Tr("the period's type"), StoreCode(&out->type)),
      Valued("--run-number", "ENVIO",
             Format(Tr("The run number the novelties are recorded with (%s)."),
                    AtMostCharacters(run_width)),
             "1", StoreText("--run-number", run_width, &out->run_number)),
      Valued("--user", "NAME",
             Format(Tr("The user the run is recorded for (%s)."), AtMostCharacters(user_width)),
             Tr("the login name"), StoreText("--user", user_width, &out->user)),
      Valued("--company", "NAME",
             Format(Tr("The company name on the report (%s)."), AtMostCharacters(company_width)),
             Tr("the name in the table VSY"),
             StoreText("--company", company_width, &out->company, &out->has_company)),
      Valued("--destination", "DEST",
             Tr("Where the report goes, in any letter case: Pantalla (a preview), Archivo (the "
                "text file BASE.syt), MetaFile (page images BASE001.wmf, ... and their index "
                "BASE.wsy) or Disco (printing, which --print asks for, goes to the PDF file "
                "BASE)."),
             Tr("Pantalla; at a terminal the command asks"),
             [=](const std::string& v) -> Status {
               // Stored before it is tested, so after an unknown name the field is empty.
               // Otherwise it holds the spelling of CanonicalDestination, whatever the user's
               // letter case.
               d->destination = CanonicalDestination(v);
               if (d->destination.empty()) {
                 return Bad(Format(
                     Tr("unknown destination %s: use Pantalla, Disco, Archivo or MetaFile"), v));
               }
               // Needed beside the value because leaving the option out is a case of its own: at a
               // terminal the command then asks.
               out->has_destination = true;
               return Status::Ok();
             }),
      Valued("--output", "BASE",
             Format(Tr("The base name of the files written (%s); for Disco, the name of the print "
                       "file."),
                    AtMostCharacters(kOutput)),
             Tr("prima; prima.pdf for Disco"),
             [=](const std::string& v) -> Status {
               if (v.empty()) return Bad(Tr("--output must not be empty"));
               if (Utf8Length(v) > kOutput) {
                 return Bad(Format(Tr("--output must be %s"), AtMostCharacters(kOutput)));
               }
               d->output = v;
               // Tells a name that was given from the default, which is not the same for Disco as
               // for the other destinations.
               out->has_output = true;
               return Status::Ok();
             }),
      Flag("--print",
           Tr("Answer yes when the preview asks whether to print (a run with no terminal)."),
           Tr("no, as --no-print"),
           [=](const std::string&) -> Status {
             // A flag that came already with print still false can only have been --no-print, so
             // --no-print --print fails here. Giving --print twice passes.
             if (*print_given && !d->print) {
               return Bad(Tr("--print and --no-print exclude each other"));
             }
             d->print = *print_given = true;
             return Status::Ok();
           }),
      Flag("--no-print", Tr("Answer no when the preview asks whether to print."), "",
           [=](const std::string&) -> Status {
             // The same test from the other side, so the pair is refused in either order.
             if (*print_given && d->print) {
               return Bad(Tr("--print and --no-print exclude each other"));
             }
             *print_given = true;
             d->print = false;
             return Status::Ok();
           }),
      Valued("--printer", "NAME",
             Format(Tr("The printer the run prints on, whatever $PRINTER and $LPDEST say (%s)."),
                    AtMostCharacters(printer_width)),
             Tr("$PRINTER, else $LPDEST, else the print system's default"),
             StoreText("--printer", printer_width, &d->printer)),
      Valued("--copies", "N",
             Tr("The number of copies printed, 1 to 32767; the print file of Disco holds them "
                "all, one after the other."),
             "1",
             [=](const std::string& v) -> Status {
               int64_t n = 0;
               // The upper limit is that of Short, while the help and the message write 32767 out;
               // they must change together.
               if (!ParseInt(v, &n) || n < 1 || n > std::numeric_limits<Short>::max()) {
                 return Bad(Tr("--copies must be a whole number from 1 to 32767"));
               }
               d->copies = static_cast<int>(n);
               return Status::Ok();
             }),
      Valued("--font", "FACE,SIZE[,COLOR[,STYLE]]",
             Format(Tr("The report's font: its face (%s), its size in points, and its colour and "
                       "weight as whole numbers."),
                    AtMostCharacters(kFace)),
             Tr("the report's own font"), [=](const std::string& v) { return ParseFont(v, d); }),
      Flag("--landscape",
           Tr("Print the report with the longer side of the page across. The report is laid "
              "out so already (14 by 11 inches, and --paper turns its sheet the same way): the "
              "option changes none of its outputs."),
           Tr("the report's own layout"), SetTrue(&d->landscape)),
      Valued("--paper", "letter|legal|oficio|a4",
             Tr("The paper the report is printed on, in any letter case: letter (8.5 by 11 "
                "inches), legal (8.5 by 14), oficio (8.5 by 13) or a4 (210 by 297 millimetres), "
                "turned with its longer side across. Each page is scaled alike both ways to fit "
                "the sheet, centred: the print file, the PDF of the desktop's viewer and the "
                "print are of that size, and lp is asked for that paper (-o media=). The page "
                "images keep the report's page."),
             Tr("the report's page, 14 by 11 inches"),
             [=](const std::string& v) -> Status {
               // Gives null for a name that is no paper, which must be tested before the name is
               // read.
               const Paper* paper = FindPaper(v);
               if (paper == nullptr) {
                 return Bad(Format(Tr("unknown paper %s: use letter, legal, oficio or a4"), v));
               }
               // Keeps the name from the paper table and not the user's text, so the letter case
               // typed goes no further.
               d->paper = paper->name;
               return Status::Ok();
             }),
      Valued("--viewer", "terminal|desktop",
             Tr("Where Pantalla shows the pages: at the terminal, or as one PDF in the desktop's "
                "viewer (through xdg-open, where $DISPLAY or $WAYLAND_DISPLAY is set)."),
             "terminal",
             [=](const std::string& v) -> Status {
               // Matched exactly, unlike --destination and --paper: Desktop with a capital is
               // refused.
               if (v != "terminal" && v != "desktop") {
                 return Bad(Tr("--viewer must be terminal or desktop"));
               }
               d->desktop_viewer = v == "desktop";
               return Status::Ok();
             }),
      Flag("--replace",
           Tr("Replace the novelties of a run recorded already, in the same transaction, and say "
              "what changed against them."),
           Tr("a recorded run is refused"), SetTrue(&out->replace)),
      Flag("--dry-run",
           Tr("Compute and report the whole run, then roll it back: no novelty is recorded, no "
              "file is written and nothing is printed."),
           Tr("the run is recorded"), SetTrue(&out->dry_run)),
      Flag("--json",
           Tr("Print the summary as one JSON object on standard output instead of its lines."),
           Tr("the summary's lines"), SetTrue(&out->json)),
      Valued("--csv", "FILE",
             Tr("Also write the report's lines to FILE for a spreadsheet, after the commit like "
                "the other outputs: one row per line with a header row, with the figures of the "
                "electronic payroll's bonus element. Under a Spanish locale it is separated by "
                "semicolons, with decimal commas and dates DD/MM/YYYY."),
             Tr("no such file"), StoreCsv(&out->csv)),
      Flag("--decimal-comma",
           Tr("Write the --csv file with semicolons, decimal commas and dates DD/MM/YYYY "
              "whatever the locale."),
           Tr("as the locale: Spanish, else commas, decimal points and dates YYYY-MM-DD"),
           SetTrue(&out->decimal_comma)),
      Flag("--trace",
           Tr("Trace every employee into RRU, as the concept variable DEBUG set to 1 would, "
              "without changing CVR; earlier trace lines are dropped."),
           Tr("the trace of CVR's DEBUG and DebugEmp"),
           [=](const std::string&) -> Status {
             // Leaves trace.employee alone, just as --trace-employee leaves trace.all alone, so
             // the two combine in either order.
             out->trace.given = out->trace.all = true;
             return Status::Ok();
           }),
      Valued("--trace-employee", "EMPLEADO",
             Format(Tr("Trace only this employee into RRU, as the concept variable DebugEmp would, "
                       "without changing CVR (%s); with --trace the run's statement is traced "
                       "too. Earlier trace lines are dropped."),
                    AtMostCharacters(employee_width)),
             "",
             [=](const std::string& v) -> Status {
               // Trailing blanks are cut only for this test, so a value of nothing but blanks is
               // refused. The length check and the stored value use the text as given.
               if (TrimRight(v).empty()) return Bad(Tr("--trace-employee must not be empty"));
               if (Utf8Length(v) > employee_width) {
                 return Bad(
                     Format(Tr("--trace-employee must be %s"), AtMostCharacters(employee_width)));
               }
               out->trace.given = true;
               out->trace.employee = v;
               return Status::Ok();
             }),
  };
}

std::vector<Option> TraceTable(TraceOptions* out) {
  const size_t employee_width = decltype(EmpRecord::EMPLEADO)::kSize - 1;
  return {
      Valued(
          "--db", "DB", Tr("The payroll database: an SQLite file or a postgresql:// URL."), "",
          [=](const std::string& v) -> Status {
            out->db = v;
            return Status::Ok();
          },
          /*required=*/true),
      Valued("--employee", "EMPLEADO",
             Format(Tr("Only the lines of this employee's trace, from its first line to the next "
                       "employee's (a code of %s, matched as DebugEmp is: in any letter case)."),
                    AtMostCharacters(employee_width)),
             Tr("every line"),
             [=](const std::string& v) -> Status {
               // Every line is shown by leaving the option out; an empty or blank code is refused
               // and not taken to mean that.
               if (TrimRight(v).empty()) return Bad(Tr("--employee must not be empty"));
               if (Utf8Length(v) > employee_width) {
                 return Bad(Format(Tr("--employee must be %s"), AtMostCharacters(employee_width)));
               }
               out->employee = v;
               return Status::Ok();
             }),
  };
}

// The run's key as `run` takes it, then the employees and --json.
std::vector<Option> ExplainTable(ExplainOptions* out) {
  // Only the stores of --print and --no-print hold the address of this local, and both are dropped
  // with the rest of the run table. Added to the names below, they would write through a pointer
  // to a variable that is gone.
  bool print_given = false;
  std::vector<Option> run = RunTable(&out->run, &print_given);
  std::vector<Option> options;
  for (Option& o : run) {
    // Picks the entries that name a run, with stores that write into out->run. They keep the order
    // of the run table, not of this list.
    for (const char* name : {"--db", "--concept", "--period", "--class", "--type"}) {
      if (o.help.name != name) continue;
      options.push_back(std::move(o));
      break;
    }
  }
  const size_t employee_width = decltype(EmpRecord::EMPLEADO)::kSize - 1;
  options.push_back(Valued(
      "--employee", "EMPLEADO",
      Format(Tr("The employee to explain, a code of EMP (%s), matched as DebugEmp is: in any "
                "letter case; given again, each employee in turn."),
             AtMostCharacters(employee_width)),
      "",
      [=](const std::string& v) -> Status {
        if (TrimRight(v).empty()) return Bad(Tr("--employee must not be empty"));
        if (Utf8Length(v) > employee_width) {
          return Bad(Format(Tr("--employee must be %s"), AtMostCharacters(employee_width)));
        }
        // Compares without trailing blanks and ASCII letter case, so ab1 after AB1 is the same
        // employee. The repeat is accepted but not added, which keeps the first spelling and the
        // order given.
        for (const std::string& e : out->employees) {
          if (AsciiUpper(TrimRight(e)) == AsciiUpper(TrimRight(v))) return Status::Ok();
        }
        out->employees.push_back(v);
        return Status::Ok();
      },
      /*required=*/true));
  // Writes the json field of the ExplainOptions. The run table's own --json is not among the
  // entries picked above, so the name occurs once.
  options.push_back(Flag("--json",
                         Tr("Print each explanation as one JSON object on a line of standard "
                            "output, with the same figures, every amount in full."),
                         Tr("the explanation's text"), SetTrue(&out->json)));
  return options;
}

// The options of `run` that name a run's key (and its database), as `run`
// takes them: the options of totals and compare that name a recorded run.
std::vector<Option> KeyTable(RunOptions* out) {
  // As in ExplainTable, this local may go out of scope because the options that hold its address
  // are not picked.
  bool print_given = false;
  std::vector<Option> key;
  // The temporary table lives until the loop ends, so its entries can be moved out of it.
  for (Option& o : RunTable(out, &print_given)) {
    for (const char* name :
         {"--db", "--concept", "--period", "--class", "--type", "--run-number"}) {
      if (o.help.name == name) key.push_back(std::move(o));
    }
  }
  return key;
}

// Stores the centre column of --by, in any letter case.
Status StoreCentre(const std::string& v, std::string* by) {
  // Compares and stores the upper-case form, so cod_2 becomes COD_2. The message quotes the text
  // as typed, and a refused value leaves the field unchanged.
  std::string upper;
  for (char c : v) upper.push_back(AsciiUpper(c));
  if (upper != "COD_1" && upper != "COD_2" && upper != "COD_3") {
    return Bad(Format(Tr("--by must be COD_1, COD_2 or COD_3, not %s"), v));
  }
  *by = upper;
  return Status::Ok();
}

// The key options write into out->run, the options added here into out itself. The key options
// come first and so lead the help.
std::vector<Option> TotalsTable(TotalsOptions* out) {
  const size_t grouping_width = ColumnWidth<AgrRecord>("AGRUPACION");
  std::vector<Option> table = KeyTable(&out->run);
  table.push_back(Valued(
      "--by", "COD_1|COD_2|COD_3",
      Tr("The code the novelties are totalled by: COD_1, the employee's cost centre, or the codes "
         "COD_2 and COD_3 that the run copies from EMP."),
      "COD_1", [=](const std::string& v) { return StoreCentre(v, &out->by); }));
  table.push_back(
      Valued("--provision-grouping", "GROUPING",
             Format(Tr("The grouping of AGR whose concepts hold the monthly provision of the bonus "
                       "(%s); the provision booked from F_IniSem to F_FinalSem is shown beside the "
                       "bonus, with the adjustment."),
                    AtMostCharacters(grouping_width)),
             Tr("the concept variable Agrup_Cpt_PV; none when it is not set"),
             [=](const std::string& v) -> Status {
               if (TrimRight(v).empty()) return Bad(Tr("--provision-grouping must not be empty"));
               if (Utf8Length(v) > grouping_width) {
                 return Bad(Format(Tr("--provision-grouping must be %s"),
                                   AtMostCharacters(grouping_width)));
               }
               // Stored without trailing blanks, although the length check above counts them.
               out->provision_grouping = std::string(TrimRight(v));
               return Status::Ok();
             }));
  table.push_back(Flag("--json", Tr("Print the totals as one JSON object on standard output."),
                       Tr("a table of the totals"), SetTrue(&out->json)));
  table.push_back(Valued("--csv", "FILE",
                         Tr("Also write the totals per centre into FILE, a CSV file for the "
                            "ledger: a header row, one row per centre, commas and decimal points."),
                         "", StoreCsv(&out->csv)));
  return table;
}

// Parses --over: "10%" or an amount "1000"; neither negative.
Status ParseThreshold(const std::string& v, Threshold* out) {
  // A copy, so that the percent sign can be cut off while the message below still shows the text
  // as typed.
  std::string number = v;
  // 10% gives percent true and the amount 10; 1000 gives percent false and the amount 1000. A lone
  // % leaves nothing to read and is refused.
  out->percent = !number.empty() && number.back() == '%';
  if (out->percent) number.pop_back();
  const char* end = number.data() + number.size();
  // Reads a decimal point whatever the locale. The fixed format excludes exponents: 1e3 stops at
  // the e and fails the test for the end.
  auto [p, ec] = std::from_chars(number.data(), end, out->amount, std::chars_format::fixed);
  // Written as a negated comparison because from_chars also reads nan, which is neither below zero
  // nor at least zero; testing for less than zero would let it pass.
  if (number.empty() || ec != std::errc() || p != end || !(out->amount >= 0)) {
    // The sample 10% goes in as an argument, which keeps a bare percent sign out of the text that
    // Format fills in.
    return Bad(Format(Tr("--over must be an amount (1000) or a percent (%s), not %s"), "10%", v));
  }
  // Set only after every check, so a refused threshold is not marked as given.
  out->given = true;
  return Status::Ok();
}

// `given` says which of the second run's key options came.
struct WithGiven {
  // Kept apart from the values, because a value alone cannot tell whether its option came: the run
  // number, for one, has a default.
  bool concept_code = false, period = false, class_nom = false, type = false, run_number = false;
};

// Builds the first run's key options, the matching --with options for the second run, and those of
// the output. The --with options are not required, since ParseCompare fills in from the first run
// what did not come.
std::vector<Option> CompareTable(CompareOptions* out, WithGiven* given) {
  const size_t class_width = ColumnWidth<NvnRecord>("CLASE_NOM");
  const size_t run_width = ColumnWidth<NvnRecord>("ENVIO");
  RunOptions* w = &out->with;
  // Makes a store like StoreCode's that also notes that the option came. The inner function copies
  // both pointers, as the parameters here are gone by the time Walk calls it.
  auto code = [](std::string* field, bool* was) {
    return [=](const std::string& v) -> Status {
      *field = v;
      *was = true;
      return Status::Ok();
    };
  };
  std::vector<Option> table = KeyTable(&out->run);
  table.push_back(Valued("--with-concept", "CPT",
                         Tr("The concept of the run compared with, in place of --concept's."),
                         "--concept", code(&w->concept_code, &given->concept_code)));
  table.push_back(Valued("--with-period", "CPR",
                         Tr("The period of the run compared with, in place of --period's."),
                         "--period", code(&w->period, &given->period)));
  table.push_back(Valued("--with-class", "CLASS",
                         Tr("The payroll class of the run compared with, in place of --class's."),
                         "--class", [=](const std::string& v) -> Status {
                           // Noted before the width is checked; if that check fails, Walk stops
                           // and the flag is not used.
                           given->class_nom = true;
                           return StoreText("--with-class", class_width, &w->class_nom)(v);
                         }));
  table.push_back(Valued("--with-type", "TNM",
                         Tr("The payroll type of the run compared with, in place of --type's."),
                         "--type", code(&w->type, &given->type)));
  table.push_back(Valued("--with-run-number", "ENVIO",
                         Tr("The run number of the run compared with, in place of --run-number's."),
                         "--run-number", [=](const std::string& v) -> Status {
                           // An empty number passes here and is refused by ParseCompare after the
                           // walk.
                           given->run_number = true;
                           return StoreText("--with-run-number", run_width, &w->run_number)(v);
                         }));
  table.push_back(Valued(
      "--over", "AMOUNT|PERCENT%",
      Tr("Show only the employees whose value changed by more than AMOUNT pesos, or by more than "
         "PERCENT percent of the old value (an employee added or removed changes by all of it)."),
      Tr("every change"), [=](const std::string& v) { return ParseThreshold(v, &out->over); }));
  table.push_back(Flag("--json", Tr("Print the comparison as one JSON object on standard output."),
                       Tr("a table of the changes"), SetTrue(&out->json)));
  table.push_back(Valued("--csv", "FILE",
                         Tr("Also write the employees shown into FILE, a CSV file: a header row, "
                            "one row per employee, commas and decimal points."),
                         "", StoreCsv(&out->csv)));
  return table;
}

// The CSV files are no options and have no entry here; ParseImport hands Walk a function for them,
// so they may stand before, between or after the options.
std::vector<Option> ImportTable(ImportOptions* out) {
  return {
      Valued(
          "--db", "DB", Tr("The database to load: an SQLite file or a postgresql:// URL."), "",
          [=](const std::string& v) -> Status {
            out->db = v;
            return Status::Ok();
          },
          /*required=*/true),
      Flag("--replace",
           Tr("Replaces the rows of each table that a file names: its rows are deleted, then the "
              "file's loaded, in the same one transaction."),
           Tr("the files' rows are added to those the tables hold"), SetTrue(&out->replace)),
  };
}

// The folder is likewise a plain argument, which ParseExport handles.
std::vector<Option> ExportTable(ExportOptions* out) {
  return {
      Valued(
          "--db", "DB", Tr("The database to write out: an SQLite file or a postgresql:// URL."), "",
          [=](const std::string& v) -> Status {
            out->db = v;
            return Status::Ok();
          },
          /*required=*/true),
  };
}

}  // namespace

// The struct only lends its fields' addresses to the table: HelpOf runs no store, so nothing is
// written to it. The other help functions work in the same way.
std::vector<OptionHelp> InitOptionHelp() {
  InitOptions unused;
  return HelpOf(InitTable(&unused));
}

std::vector<OptionHelp> RunOptionHelp() {
  RunOptions unused;
  // Must be declared here, as the stores of RunTable keep its address.
  bool print_given = false;
  return HelpOf(RunTable(&unused, &print_given));
}

std::vector<OptionHelp> TraceOptionHelp() {
  TraceOptions unused;
  return HelpOf(TraceTable(&unused));
}

// Resetting the struct first means that nothing from an earlier call is left in it.
Status ParseInit(const std::vector<std::string>& args, InitOptions* out) {
  *out = InitOptions();
  return Walk("init", args, InitTable(out));
}

Status ParseRun(const std::vector<std::string>& args, RunOptions* out) {
  *out = RunOptions();
  // Starts false for each parse, so the exclusion of --print and --no-print looks at these
  // arguments only.
  bool print_given = false;
  Status st = Walk("run", args, RunTable(out, &print_given));
  if (!st.ok()) return st;
  // The option is not required, so Walk accepts --run-number= with its empty value, and it has to
  // be refused here.
  if (out->run_number.empty()) return Bad(Tr("--run-number must not be empty"));
  // Checked after the walk, so it does not matter which of the two options comes first.
  if (out->decimal_comma && out->csv.empty()) return Bad(Tr("--decimal-comma needs --csv"));
  return Status::Ok();
}

Status ParseTrace(const std::vector<std::string>& args, TraceOptions* out) {
  *out = TraceOptions();
  return Walk("trace", args, TraceTable(out));
}

std::vector<OptionHelp> ExplainOptionHelp() {
  ExplainOptions unused;
  return HelpOf(ExplainTable(&unused));
}

Status ParseExplain(const std::vector<std::string>& args, ExplainOptions* out) {
  *out = ExplainOptions();
  // --employee is required and its store refuses blank codes, so a good result comes with at least
  // one employee.
  return Walk("explain", args, ExplainTable(out));
}

std::vector<OptionHelp> TotalsOptionHelp() {
  TotalsOptions unused;
  return HelpOf(TotalsTable(&unused));
}

std::vector<OptionHelp> CompareOptionHelp() {
  CompareOptions unused;
  WithGiven given;
  return HelpOf(CompareTable(&unused, &given));
}

Status ParseTotals(const std::vector<std::string>& args, TotalsOptions* out) {
  *out = TotalsOptions();
  Status st = Walk("totals", args, TotalsTable(out));
  // An error from Walk is returned first; the run number is looked at only after a walk without
  // one.
  if (st.ok() && out->run.run_number.empty()) return Bad(Tr("--run-number must not be empty"));
  return st;
}

// Reads both runs, then completes the second from the first. With --concept PRIM --period 24
// --class 01 --with-run-number 2, the second run gets PRIM, 24 and 01 from the first and keeps its
// own number 2.
Status ParseCompare(const std::vector<std::string>& args, CompareOptions* out) {
  *out = CompareOptions();
  WithGiven given;
  Status st = Walk("compare", args, CompareTable(out, &given));
  if (!st.ok()) return st;
  const RunOptions& r = out->run;
  RunOptions& w = out->with;
  if (r.run_number.empty()) return Bad(Tr("--run-number must not be empty"));
  // Only a number that was given is tested, because without the option the first run's number,
  // already known not to be empty, is copied below.
  if (given.run_number && w.run_number.empty()) {
    return Bad(Tr("--with-run-number must not be empty"));
  }
  std::string db = r.db;
  // The flags decide, not the values, so a --with option given with an empty text is not replaced
  // by the first run's value. The copying has to wait for the end of the walk, as the options may
  // come in any order.
  if (!given.concept_code) w.concept_code = r.concept_code;
  if (!given.period) w.period = r.period;
  if (!given.class_nom) w.class_nom = r.class_nom;
  if (!given.type) w.type = r.type;
  if (!given.run_number) w.run_number = r.run_number;
  // There is no --with-db, so both runs are read from the same database.
  w.db = db;
  return Status::Ok();
}

std::vector<OptionHelp> ImportOptionHelp() {
  ImportOptions unused;
  return HelpOf(ImportTable(&unused));
}

std::vector<OptionHelp> ExportOptionHelp() {
  ExportOptions unused;
  return HelpOf(ExportTable(&unused));
}

Status ParseImport(const std::vector<std::string>& args, ImportOptions* out) {
  *out = ImportOptions();
  // Adds the files in the order given, and a file named twice is kept twice.
  Status st = Walk("import", args, ImportTable(out), [out](const std::string& path) {
    out->paths.push_back(path);
    return Status::Ok();
  });
  // Walk checks required options only, so a missing file has to be noticed here.
  if (st.ok() && out->paths.empty()) return Bad(Tr("import needs at least one CSV file"));
  return st;
}

Status ParseExport(const std::vector<std::string>& args, ExportOptions* out) {
  *out = ExportOptions();
  Status st = Walk("export", args, ExportTable(out), [out](const std::string& dir) -> Status {
    // Accepts one folder: a second argument finds dir filled and is refused.
    if (!out->dir.empty()) return Bad(Format(Tr("unexpected argument %s"), dir));
    out->dir = dir;
    return Status::Ok();
  });
  // An empty argument leaves dir empty, so it ends in this error just as no argument does.
  if (st.ok() && out->dir.empty()) return Bad(Tr("export needs the folder to write the files to"));
  return st;
}

}  // namespace tavlo::app
