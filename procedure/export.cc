/*
 * Wraps the procedure in an unmangled C function with default visibility.
 */
#include "procedure/entry.h"
#include "tavlo/tavlo.h"

extern "C" __attribute__((visibility("default"))) void TAVLO() { tavlo::RunProcedure(); }
