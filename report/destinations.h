// The pieces of the output steps that the steps share: the destination
// tests, the noting of written and failed outputs, and the making of an empty
// text file.
//
// Thread safety: works on the calling thread's host and run frame.
// Failure contract: nothing here stops the run; a file that cannot be made is
// reported by the return value and its reason left in the file object.
#ifndef TAVLO_REPORT_DESTINATIONS_H_
#define TAVLO_REPORT_DESTINATIONS_H_

#include <string>
#include <string_view>

#include "frame/frame.h"

namespace tavlo {

// SYF:DESTINO without trailing blanks, in upper case, equals `upper`.
bool DestinationIs(const Host& h, std::string_view upper);
// SYF:TMPFILE without trailing blanks: the base of every output file name.
std::string OutputBase(const Host& h);

// Adds `what` to the run's failures / `path` to its outputs, once each.
void NoteFailure(Host& h, const std::string& what);
void NoteOutput(Host& h, const std::string& path);

// Names `file` `name` and makes it empty: open, close, delete, create, close,
// open again to read and write with others only reading. Returns whether it
// is open at the end; if not, `*error` names the step that failed.
bool MakeEmptyFile(TextFile& file, const std::string& name, std::string* error);

// For "MetaFile": copies each page image that opens and is not empty to the
// base name with the next three-digit number and ".wmf", then writes the
// ".wsy" index of the copies when there is at least one.
void WriteMetafiles(Frame& f);

// The thread's text file object, made on the thread's first use.
TextFile& ThreadTextFile();

}  // namespace tavlo

#endif  // TAVLO_REPORT_DESTINATIONS_H_
