#include "host/print/printer.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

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
  std::string n = std::to_string(copies < 1 ? 1 : copies);
  std::string paper = "media=" + media;
  std::vector<const char*> argv = {"lp", "-d", printer.c_str(), "-n", n.c_str()};
  // The pages are landscape already: the print system turns them onto the
  // sheet as it is fed.
  if (!media.empty()) argv.insert(argv.end(), {"-o", paper.c_str()});
  argv.insert(argv.end(), {"/dev/stdin", nullptr});
  if (lseek(fd, 0, SEEK_SET) != 0) {
    return Status::Error("printing to " + printer + ": " + std::strerror(errno));
  }
  int err_pipe[2];
  if (pipe(err_pipe) != 0) {
    return Status::Error("printing to " + printer + ": " + std::strerror(errno));
  }
  pid_t pid = fork();
  if (pid < 0) {
    close(err_pipe[0]);
    close(err_pipe[1]);
    return Status::Error("printing to " + printer + ": " + std::strerror(errno));
  }
  if (pid == 0) {
    close(err_pipe[0]);
    dup2(fd, STDIN_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) dup2(devnull, STDOUT_FILENO);
    execvp("lp", const_cast<char* const*>(argv.data()));
    _exit(kNotStarted);
  }
  close(err_pipe[1]);
  // What the print command says, read until it closes its standard error or
  // the wait for it ends; then it is waited for what is left of the bound.
  const int bound = CommandTimeoutSeconds();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(bound);
  auto left_ms = [&deadline] {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
  };
  std::string said;
  char buf[512];
  while (PollUnlessInterrupted(err_pipe[0], POLLIN, left_ms()) == 1) {
    ssize_t got = read(err_pipe[0], buf, sizeof(buf));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    if (said.size() < 2000) said.append(buf, static_cast<size_t>(got));
  }
  close(err_pipe[0]);
  int status = 0;
  const int left = (left_ms() + 999) / 1000;
  switch (WaitForChild(pid, left, &status)) {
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
  if (fd < 0) {
    std::string path = dir + "/tavlo-print-XXXXXX";
    fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd >= 0) unlink(path.c_str());
  }
  if (fd < 0) {
    return Status::Error("printing: cannot make a temporary file in " + dir + ": " +
                         std::strerror(errno));
  }
  Status printed = WritePdf("/proc/self/fd/" + std::to_string(fd), pages, width, height, 1, paper);
  if (!printed.ok()) {
    close(fd);
    return printed;
  }
  // Handed to the print command only once the run is committed.
  StagePrint(run, fd, printer.current, printer.copies, paper == nullptr ? "" : paper->media);
  return printed;
}

}  // namespace tavlo
