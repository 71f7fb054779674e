// The help texts of the command, made from the table of commands and each
// command's table of options.
//
// Thread safety: pure functions.
// Failure contract: none.
#ifndef TAVLO_APP_HELP_H_
#define TAVLO_APP_HELP_H_

#include <string>
#include <vector>

#include "app/commands.h"

namespace tavlo::app {

// "tavlo run --db DB ... [--replace]": the required options bare, the others
// in brackets, then the operands; one line.
std::string Synopsis(const Command& c);

// The synopsis after `lead`, broken between options into lines of at most
// `width` columns, the later ones under the first option.
std::string WrappedSynopsis(const Command& c, const std::string& lead, size_t width = 79);

// `text` broken into lines of at most `width` columns (a longer word stands
// alone), each line after `indent` spaces and ending in a newline.
std::string Wrap(const std::string& text, size_t indent, size_t width = 79);

// What `tavlo help` prints: the synopsis of every command, what DB is, a line
// on each command and the exit statuses.
std::string UsageText();

// What `tavlo help COMMAND` prints: its synopsis, what it does and every
// option with its meaning, whether it is required and its default.
std::string CommandHelp(const Command& c);

}  // namespace tavlo::app

#endif  // TAVLO_APP_HELP_H_
