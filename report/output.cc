#include "report/output.h"

namespace tavlo {

void PrepareReport(Frame&) {}
void ApplyPrinterSettings(Frame&) {}
void OpenTextFile(Frame&) {}
void ShowReport(Frame&) {}
void PrintDetailLine(Frame&) {}
void EndReport(Frame&) {}
void CloseReport(Frame&) {}

}  // namespace tavlo
