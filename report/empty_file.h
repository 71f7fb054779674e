// MakeEmptyFile: a text file of the run's outputs (the ".syt" lines, the
// ".wsy" index) made empty and left open to be written, whatever was there.
//
// Thread safety: works on the text file it is given, on the run's thread.
// Failure contract: returns an error status when the file is not open at the
// end, with the reason of the step that failed; the file object stays usable.
#ifndef TAVLO_REPORT_EMPTY_FILE_H_
#define TAVLO_REPORT_EMPTY_FILE_H_

#include <string>

#include "host/print/text_file.h"
#include "tavlo/status.h"

namespace tavlo {

// Names `file` `name` and makes it empty: open, close, delete, create, close,
// open again to read and write with others only reading. A failure of the
// first open or of the delete does not count (the file may not be there);
// when the last open fails, the error is the create's if that failed, else
// the open's.
Status MakeEmptyFile(TextFile& file, const std::string& name);

}  // namespace tavlo

#endif  // TAVLO_REPORT_EMPTY_FILE_H_
