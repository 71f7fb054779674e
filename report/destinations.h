// Where the run's report goes: the destination named in SYF:DESTINO and the
// base name of every output file, SYF:TMPFILE.
//
// Thread safety: reads the host it is given; call on that host's thread.
// Failure contract: none; pure tests of the host's settings.
#ifndef TAVLO_REPORT_DESTINATIONS_H_
#define TAVLO_REPORT_DESTINATIONS_H_

#include <string>
#include <string_view>

#include "tavlo/host.h"

namespace tavlo {

// SYF:DESTINO without trailing blanks, in upper case, equals `upper`.
bool DestinationIs(const Host& h, std::string_view upper);
// Whether the destination is "Archivo", in any letter case: the detail lines
// then go to the ".syt" text file as well.
bool IsFileDestination(const Host& h);
// SYF:TMPFILE without trailing blanks: the base of every output file name.
std::string OutputBase(const Host& h);

}  // namespace tavlo

#endif  // TAVLO_REPORT_DESTINATIONS_H_
