#include "procedure/entry.h"

extern "C" __attribute__((visibility("default"))) void TAVLO() { tavlo::RunProcedure(); }
