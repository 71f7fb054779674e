// The messages of the host library in the user's language. The host (the
// engines, the outputs, the printer) speaks English and knows nothing of the
// command's catalogue; its messages reach the user through the command,
// which says each again through Tr() when it has one of the shapes below,
// the pieces in it (names, the system's reasons) as they came:
//   database file F does not exist
//   cannot open database F: R
//   cannot connect to PostgreSQL: libpq cannot read the connection URL S: R
//   cannot connect to PostgreSQL database "D" on socket S (port P), user "U": R
//     (the socket or host, the port and the user each when known)
//   F: cannot create: R       F: cannot write: R       F: cannot put in place: R
//   F: cannot be written: R   page image F: cannot be written
//   printing to P failed[: R] printing to P: R
// Any other message stays as it is.
//
// Thread safety: pure functions (after UseUserLanguage()).
// Failure contract: none.
#ifndef TAVLO_APP_HOST_MESSAGES_H_
#define TAVLO_APP_HOST_MESSAGES_H_

#include <string>

namespace tavlo::app {

std::string HostMessage(const std::string& text);

}  // namespace tavlo::app

#endif  // TAVLO_APP_HOST_MESSAGES_H_
