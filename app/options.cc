#include "app/options.h"

#include <charconv>
#include <functional>
#include <limits>

#include "tavlo/ascii.h"
#include "tavlo/records.h"

namespace tavlo::app {
namespace {

Status Bad(std::string message) {
  return Status::Error(Status::Code::kInvalidUse, std::move(message));
}

struct Option {
  const char* name;
  bool takes_value;
  // Stores `value`, or says what is wrong with it.
  std::function<Status(const std::string& value)> store;
};

Status Walk(const std::vector<std::string>& args, const std::vector<Option>& options) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.rfind("--", 0) != 0) return Bad("unexpected argument " + arg);
    std::string name = arg, value;
    bool inline_value = false;
    if (size_t eq = arg.find('='); eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      inline_value = true;
    }
    const Option* found = nullptr;
    for (const Option& o : options) {
      if (name == o.name) found = &o;
    }
    if (found == nullptr) return Bad("unknown option " + name);
    if (found->takes_value && !inline_value) {
      if (i + 1 == args.size()) return Bad(name + " needs a value");
      value = args[++i];
    } else if (!found->takes_value && inline_value) {
      return Bad(name + " takes no value");
    }
    Status st = found->store(value);
    if (!st.ok()) return st;
  }
  return Status::Ok();
}

bool ParseInt(const std::string& s, int64_t* out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, *out);
  return !s.empty() && ec == std::errc() && p == end;
}

bool ParseUint(const std::string& s, uint64_t* out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, *out);
  return !s.empty() && ec == std::errc() && p == end;
}

// The width in bytes of the column `column` of Record's table.
template <class Record>
size_t ColumnWidth(const char* column) {
  return TextWidth(*FindField(DescOf<Record>(), column));
}

// An option stored into a text field of `max` bytes.
Option TextOption(const char* name, size_t max, std::string* field, bool* given = nullptr) {
  return {name, true, [=](const std::string& v) -> Status {
            if (v.size() > max) {
              return Bad(std::string(name) + " must be at most " + std::to_string(max) + " bytes");
            }
            *field = v;
            if (given != nullptr) *given = true;
            return Status::Ok();
          }};
}

Option FlagOption(const char* name, std::function<void()> set) {
  return {name, false, [=](const std::string&) -> Status {
            set();
            return Status::Ok();
          }};
}

Status ParseFont(const std::string& v, DeviceRequest* d) {
  static const char kUsage[] = "--font must be FACE,SIZE[,COLOR[,STYLE]]";
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t comma = v.find(',', start);
    parts.push_back(v.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (parts.size() < 2 || parts.size() > 4 || parts[0].empty()) return Bad(kUsage);
  constexpr size_t kFace = decltype(Syf::TYPEFACE)::kSize;
  if (parts[0].size() > kFace) {
    return Bad("--font face must be at most " + std::to_string(kFace) + " bytes");
  }
  int64_t n[3] = {0, 0, 0};
  for (size_t i = 1; i < parts.size(); ++i) {
    if (!ParseInt(parts[i], &n[i - 1]) || n[i - 1] < 0 ||
        n[i - 1] > std::numeric_limits<Long>::max()) {
      return Bad(kUsage);
    }
  }
  if (n[0] < 1) return Bad("--font size must be at least 1");
  d->select_font = true;
  d->typeface = parts[0];
  d->font_size = static_cast<int>(n[0]);
  d->font_color = static_cast<int>(n[1]);
  d->font_style = static_cast<int>(n[2]);
  return Status::Ok();
}

}  // namespace

std::string CanonicalDestination(std::string_view name) {
  for (const char* known : {"Pantalla", "Disco", "Archivo", "MetaFile"}) {
    std::string_view k = known;
    if (k.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < k.size() && same; ++i) {
      same = AsciiUpper(k[i]) == AsciiUpper(name[i]);
    }
    if (same) return known;
  }
  return "";
}

bool IsPostgresUrl(std::string_view db) {
  return db.starts_with("postgresql://") || db.starts_with("postgres://");
}

Status ParseInit(const std::vector<std::string>& args, InitOptions* out) {
  *out = InitOptions();
  std::vector<Option> options = {
      {"--db", true,
       [&](const std::string& v) -> Status {
         out->db = v;
         return Status::Ok();
       }},
      {"--demo", true,
       [&](const std::string& v) -> Status {
         if (!ParseInt(v, &out->demo) || out->demo < 1 || out->demo > kMaxDemoEmployees) {
           return Bad("--demo must be a whole number from 1 to " +
                      std::to_string(kMaxDemoEmployees));
         }
         return Status::Ok();
       }},
      {"--seed", true,
       [&](const std::string& v) -> Status {
         if (!ParseUint(v, &out->seed)) return Bad("--seed must be a whole number");
         return Status::Ok();
       }},
  };
  Status st = Walk(args, options);
  if (!st.ok()) return st;
  if (out->db.empty()) return Bad("init needs --db");
  return Status::Ok();
}

Status ParseRun(const std::vector<std::string>& args, RunOptions* out) {
  *out = RunOptions();
  DeviceRequest& d = out->device;
  bool print_given = false;
  std::vector<Option> options = {
      {"--db", true,
       [&](const std::string& v) -> Status {
         out->db = v;
         return Status::Ok();
       }},
      TextOption("--concept", ColumnWidth<CptRecord>("CODIGO"), &out->concept_code),
      TextOption("--period", ColumnWidth<CprRecord>("CODIGO"), &out->period),
      TextOption("--class", ColumnWidth<NvnRecord>("CLASE_NOM"), &out->class_nom),
      TextOption("--type", ColumnWidth<TnmRecord>("TIPO_NOM"), &out->type),
      TextOption("--run-number", ColumnWidth<NvnRecord>("ENVIO"), &out->run_number),
      TextOption("--user", decltype(Glo::USUARIO)::kSize - 1, &out->user),
      TextOption("--company", ColumnWidth<VsyRecord>("EMPRESA"), &out->company, &out->has_company),
      {"--destination", true,
       [&](const std::string& v) -> Status {
         d.destination = CanonicalDestination(v);
         if (d.destination.empty()) {
           return Bad("unknown destination " + v + ": use Pantalla, Disco, Archivo or MetaFile");
         }
         out->has_destination = true;
         return Status::Ok();
       }},
      {"--output", true,
       [&](const std::string& v) -> Status {
         if (v.empty()) return Bad("--output must not be empty");
         constexpr size_t kOutput = decltype(Syf::TMPFILE)::kSize;
         if (v.size() > kOutput) {
           return Bad("--output must be at most " + std::to_string(kOutput) + " bytes");
         }
         d.output = v;
         return Status::Ok();
       }},
      {"--print", false,
       [&](const std::string&) -> Status {
         if (print_given && !d.print) return Bad("--print and --no-print exclude each other");
         d.print = print_given = true;
         return Status::Ok();
       }},
      {"--no-print", false,
       [&](const std::string&) -> Status {
         if (print_given && d.print) return Bad("--print and --no-print exclude each other");
         print_given = true;
         d.print = false;
         return Status::Ok();
       }},
      TextOption("--printer", decltype(Syf::GENPRINT)::kSize - 1, &d.printer),
      {"--copies", true,
       [&](const std::string& v) -> Status {
         int64_t n = 0;
         if (!ParseInt(v, &n) || n < 1 || n > std::numeric_limits<Short>::max()) {
           return Bad("--copies must be a whole number from 1 to 32767");
         }
         d.copies = static_cast<int>(n);
         return Status::Ok();
       }},
      {"--font", true, [&](const std::string& v) { return ParseFont(v, &d); }},
      FlagOption("--landscape", [&] { d.landscape = true; }),
      FlagOption("--replace", [&] { out->replace = true; }),
  };
  Status st = Walk(args, options);
  if (!st.ok()) return st;
  if (out->db.empty()) return Bad("run needs --db");
  if (out->concept_code.empty()) return Bad("run needs --concept");
  if (out->period.empty()) return Bad("run needs --period");
  if (out->class_nom.empty()) return Bad("run needs --class");
  if (out->run_number.empty()) return Bad("--run-number must not be empty");
  return Status::Ok();
}

}  // namespace tavlo::app
