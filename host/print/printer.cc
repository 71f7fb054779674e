/*
 * Writes a report's pages as one PDF and gets it to a file or to lp, in two steps. PrintPages
 * comes first and only stages: the print file as an output of the run, or a nameless temporary
 * file as a print job that carries its open descriptor. At the commit, PublishOutputs calls
 * SendToPrinter for each job and closes the descriptor after it.
 */
#include "host/print/printer.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host/base/child.h"
#include "host/print/pdf_writer.h"
#include "tavlo/interrupt.h"
#include "tavlo/staging.h"

namespace tavlo {
namespace {

// The print command's own exit code when it could not be started.
constexpr int kNotStarted = 127;

}  // namespace

Status SendToPrinter(int fd, const std::string& printer, int copies, const std::string& media) {
  if (printer.empty()) return Status::Error("no printer to print to: no current printer is set");
  // A signal came once the run was committed: the command ends without
  // starting another program.
  if (int sig = PendingInterrupt(); sig != 0) {
    return Status::Error("printing to " + printer + " failed: the print command lp was not run, " +
                         "the command was ended by " + SignalName(sig));
  }
  // A count below 1 becomes one copy: 0 and -3 both give "-n 1".
  std::string n = std::to_string(copies < 1 ? 1 : copies);
  ChildCommand lp;
  lp.argv = {"lp", "-d", printer, "-n", n};
  // The pages are landscape already: the print system turns them onto the
  // sheet as it is fed.
  if (!media.empty()) lp.argv.insert(lp.argv.end(), {"-o", "media=" + media});
  lp.argv.push_back("/dev/stdin");
  // The child shares this descriptor's offset, so its standard input begins at the first byte
  // whatever was read or written through fd before.
  if (lseek(fd, 0, SEEK_SET) != 0) {
    return Status::Error("printing to " + printer + ": " + std::strerror(errno));
  }
  lp.stdin_fd = fd;
  lp.keep_stderr = true;
  const int bound = CommandTimeoutSeconds();
  lp.timeout_seconds = bound;
  const ChildOutcome ran = RunChild(lp);
  if (ran.start_errno != 0) {
    return Status::Error("printing to " + printer + ": " + std::strerror(ran.start_errno));
  }
  const int status = ran.status;
  std::string said = ran.said;
  switch (ran.end) {
    case ChildEnd::kExited:
      break;
    case ChildEnd::kTimedOut:
      return Status::Error("printing to " + printer + " failed: the print command lp did not " +
                           "finish within " + std::to_string(bound) +
                           (bound == 1 ? " second" : " seconds") + " (TAVLO_COMMAND_TIMEOUT)");
    case ChildEnd::kInterrupted:
      return Status::Error("printing to " + printer +
                           " failed: the print command lp was ended at " +
                           SignalName(PendingInterrupt()));
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return Status::Ok();
  // Exit code 127 with no output is read as a program that was not found. With output it falls
  // through to the general message, which quotes what was said; a child killed by a signal ends
  // there too.
  if (WIFEXITED(status) && WEXITSTATUS(status) == kNotStarted && said.empty()) {
    return Status::Error("no printer to print to: the print command lp is not installed");
  }
  while (!said.empty() && (said.back() == '\n' || said.back() == ' ')) said.pop_back();
  return Status::Error("printing to " + printer + " failed" + (said.empty() ? "" : ": " + said));
}

Status PrintPages(const PageWalk& pages, int width, int height, const Paper* paper,
                  const PrinterState& printer, RunState& run) {
  if (printer.to_file) {
    if (printer.file.empty()) return Status::Error("print file: no file name is set");
    std::string temp;
    Status pdf = StageOutput(run, printer.file, &temp);
    if (pdf.ok()) pdf = WritePdf(temp, pages, width, height, std::max(printer.copies, 1), paper);
    if (!pdf.ok()) {
      // A spoiled output is deleted at the commit instead of renamed, so a half-written PDF does
      // not replace the file already there.
      SpoilOutput(run, printer.file);
      return Status::Error(pdf.code(), WithFinalNames(run, pdf.message()), pdf.number());
    }
    return pdf;
  }
  if (printer.current.empty()) {
    return Status::Error("no printer to print to: no current printer is set");
  }
  std::error_code ec;
  std::string dir = std::filesystem::temp_directory_path(ec).string();
  if (dir.empty()) dir = "/tmp";
  // The PDF is a file without a name: a run that is killed leaves nothing.
  int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // Some file systems refuse O_TMPFILE. The named file made instead loses its name at once and
  // lives on through the descriptor alone.
  if (fd < 0) {
    std::string path = dir + "/tavlo-print-XXXXXX";
    fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd >= 0) unlink(path.c_str());
  }
  if (fd < 0) {
    return Status::Error("printing: cannot make a temporary file in " + dir + ": " +
                         std::strerror(errno));
  }
  // One copy here, unlike the print file: the count goes to lp, so three copies become "-n 3" and
  // not a PDF with the pages tripled.
  Status printed = WritePdf("/proc/self/fd/" + std::to_string(fd), pages, width, height, 1, paper);
  if (!printed.ok()) {
    // The descriptor belongs to this call until StagePrint takes it; from then on the run's commit
    // or discard closes it.
    close(fd);
    return printed;
  }
  // Handed to the print command only once the run is committed.
  StagePrint(run, fd, printer.current, printer.copies, paper == nullptr ? "" : paper->media);
  return printed;
}

}  // namespace tavlo
