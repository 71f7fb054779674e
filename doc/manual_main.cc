// Writes the manual page tavlo(1) on standard output, in the language the
// environment asks the messages in: the build runs it under LC_ALL=C for the
// English page and under a Spanish locale for the Spanish one, with the
// catalogue of the build tree.
#include <cstdio>

#include "app/manual.h"
#include "app/tr.h"

int main() {
  tavlo::app::UseUserLanguage();
  std::fputs(tavlo::app::ManualPage().c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
