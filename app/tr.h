// The command's own messages in the user's language. The messages are
// written in English in the code; a catalogue (po/es.po, compiled into
// tavlo.mo) gives them in Spanish. UseUserLanguage() picks the language from
// LANGUAGE, LC_ALL, LC_MESSAGES and LANG as gettext does; until it is called,
// and for any language without a catalogue, Tr() gives the English text.
//
// Only the messages are translated: numbers, the report and everything the
// procedure writes keep the C locale.
//
// Thread safety: call UseUserLanguage() once, before other threads start;
// Tr() and Format() may then be called from any thread.
// Failure contract: nothing fails; a missing catalogue means English.
#ifndef TAVLO_APP_TR_H_
#define TAVLO_APP_TR_H_

#include <string>
#include <string_view>

namespace tavlo::app {

// Marks a message kept in a table, translated where it is shown by Tr().
#define N_(text) text

// The translation of `msgid`, or `msgid` itself.
const char* Tr(const char* msgid);

// Sets the messages' language from the environment and finds the catalogue.
void UseUserLanguage();

// The folder the catalogue is looked up in: $TAVLO_LOCALEDIR, else
// "locale" beside the executable (the build tree), else the install's
// share/locale relative to it.
std::string LocaleDir();

namespace tr_internal {
std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline const char* Arg(const std::string& s) { return s.c_str(); }
inline const char* Arg(const char* s) { return s; }
}  // namespace tr_internal

// `format` with each "%s" (or "%1$s", "%2$s", ... in a translation that puts
// them in another order) replaced by the next argument, all of them texts.
template <class... Args>
std::string Format(const char* format, const Args&... args) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  return tr_internal::FormatC(format, tr_internal::Arg(args)...);
#pragma GCC diagnostic pop
}

}  // namespace tavlo::app

#endif  // TAVLO_APP_TR_H_
