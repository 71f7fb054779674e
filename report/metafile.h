// WriteMetafiles: the output of the destination "MetaFile", the page images
// of the report copied out beside the run's other outputs, with their index.
//
// Thread safety: works on the frame of the calling thread's run.
// Failure contract: nothing here stops the run; a copy or an index that
// cannot be written is named in the run's failures, and then none of the
// copies nor the index is published (StagePageSet()).
#ifndef TAVLO_REPORT_METAFILE_H_
#define TAVLO_REPORT_METAFILE_H_

#include "frame/frame.h"

namespace tavlo {

// Copies each page image that opens and is not empty to the base name with
// the next three-digit number and ".wmf" (numbers without gaps), then writes
// the ".wsy" index of the copies when there is at least one; a page whose
// image the report could not write takes its number and fails the set. The
// copies and the index are staged as one set, so that the copies of an
// earlier run beyond them go when they are published. Uses the run's
// text file object. REQUIRES: the run's page list and text file exist.
void WriteMetafiles(Frame& f);

}  // namespace tavlo

#endif  // TAVLO_REPORT_METAFILE_H_
