#include "app/tr.h"

#include <libintl.h>
#include <unistd.h>

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#ifndef TAVLO_LOCALE_DIR
#error "TAVLO_LOCALE_DIR must name the catalogues' folder relative to the executable's"
#endif

namespace tavlo::app {
namespace {

constexpr char kDomain[] = "tavlo";

std::string ExecutableDir() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : exe.parent_path().string();
}

// The language the environment asks the messages in, as gettext reads it
// ("es_CO" of "es_CO.UTF-8"); "" for C, POSIX or none.
std::string WantedLanguage() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (v == nullptr || *v == '\0') continue;
    std::string name = v;
    name = name.substr(0, name.find_first_of(".@"));
    return name == "C" || name == "POSIX" ? "" : name;
  }
  return "";
}

}  // namespace

const char* Tr(const char* msgid) { return dgettext(kDomain, msgid); }

std::string LocaleDir() {
  const char* env = std::getenv("TAVLO_LOCALEDIR");
  if (env != nullptr && *env != '\0') return env;
  const std::string dir = ExecutableDir();
  // The build tree's folder beside the command; in an install, beside the
  // command may be a program of that name (/usr/bin/locale), not a folder.
  std::string beside = dir + "/locale";
  std::error_code ec;
  if (std::filesystem::is_directory(beside, ec) && access(beside.c_str(), R_OK | X_OK) == 0) {
    return beside;
  }
  return dir + "/" TAVLO_LOCALE_DIR;
}

void UseUserLanguage() {
  // LC_MESSAGES only: the decimal point and the letters stay those of C.
  if (std::setlocale(LC_MESSAGES, "") == nullptr) {
    // The locale asked for is not installed (not generated): the messages
    // still follow its language, through LANGUAGE, which gettext reads in
    // any locale but C.
    const char* language = std::getenv("LANGUAGE");
    std::string wanted = WantedLanguage();
    if (!wanted.empty() && std::setlocale(LC_MESSAGES, "C.UTF-8") != nullptr &&
        (language == nullptr || *language == '\0')) {
      setenv("LANGUAGE", wanted.c_str(), 1);
    }
  }
  bindtextdomain(kDomain, LocaleDir().c_str());
  bind_textdomain_codeset(kDomain, "UTF-8");
  // The messages of the libraries (libpq's, the C library's reasons) come in
  // the character set of LC_CTYPE: "C" turns every accent into "?". C.UTF-8
  // gives them in UTF-8, as the command's own, and classifies each byte as
  // "C" does, so nothing the command reads or writes changes; the numbers
  // keep LC_NUMERIC "C".
  std::setlocale(LC_CTYPE, "C.UTF-8");
}

namespace tr_internal {

std::string FormatC(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string out;
  if (n > 0) {
    out.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), format, again);
    out.resize(static_cast<size_t>(n));
  }
  va_end(again);
  return out;
}

}  // namespace tr_internal
}  // namespace tavlo::app
