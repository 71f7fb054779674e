// The complete types of the report objects that the run frame holds, so that
// the frame can free them.
#ifndef TAVLO_REPORT_REPORT_OBJECTS_H_
#define TAVLO_REPORT_REPORT_OBJECTS_H_

#include "tavlo/preview.h"
#include "tavlo/report_engine.h"
#include "tavlo/text_file.h"

#endif  // TAVLO_REPORT_REPORT_OBJECTS_H_
