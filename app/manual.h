// The manual page tavlo(1), in roff, made from the table of commands, each
// command's table of options and the table of exit statuses, with the
// environment and the files the command reads and writes, in the language of
// the messages (Tr()): the option tables give their meanings in it, and the
// page's own texts are in the same catalogue.
//
// Thread safety: pure function.
// Failure contract: none.
#ifndef TAVLO_APP_MANUAL_H_
#define TAVLO_APP_MANUAL_H_

#include <string>

namespace tavlo::app {

std::string ManualPage();

// `text` made safe for roff: backslashes and dashes escaped, a leading dot or
// quote kept from being read as a request.
std::string Roff(const std::string& text);

}  // namespace tavlo::app

#endif  // TAVLO_APP_MANUAL_H_
