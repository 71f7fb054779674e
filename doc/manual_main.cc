// Writes the manual page tavlo(1) on standard output.
#include <cstdio>

#include "app/manual.h"

int main() {
  std::fputs(tavlo::app::ManualPage().c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
