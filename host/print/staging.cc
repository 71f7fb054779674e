/*
 * Holds back what a run writes until the run is known to be good. StageOutput creates an empty
 * file in a hidden folder beside the final name, and the caller fills it under the temporary name.
 * PublishOutputs then renames the files into place and sends the print jobs, while DiscardOutputs
 * deletes both. The lists in RunState carry everything between these calls, and either ending
 * leaves them empty.
 */
#include "tavlo/staging.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "host/print/printer.h"

namespace tavlo {
namespace {

Status Failed(const std::string& name, const char* what, int error) {
  return Status::Error(Status::Code::kIOError,
                       name + ": cannot " + what + ": " + std::strerror(error), error);
}

// The folder part of `path` ("." when it has none) and its last part.
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string LastPart(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The private folder of the run beside `folder`, made at its first use.
Status StagingFolder(RunState& run, const std::string& folder, std::string* out) {
  // For "/" the folder part is dropped, so the prefix is "/.tavlo-" and not "//.tavlo-".
  const std::string prefix = (folder == "/" ? std::string() : folder) + "/.tavlo-";
  for (const std::string& made : run.staging_folders) {
    // The second test turns down a folder that lies deeper, inside another one with this prefix.
    if (made.starts_with(prefix) && made.find('/', prefix.size()) == std::string::npos) {
      *out = made;
      return Status::Ok();
    }
  }
  std::string pattern = prefix + "XXXXXX";
  // The message stays empty; StageOutput builds one from the error number and the final name.
  if (mkdtemp(pattern.data()) == nullptr) return Status::Error(Status::Code::kIOError, "", errno);
  run.staging_folders.push_back(pattern);
  *out = pattern;
  return Status::Ok();
}

// Flushes the file or folder at `path` to disk; 0 or the reason.
int Flush(const std::string& path, bool folder) {
  int fd =
      open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  // The first error wins, and the descriptor is closed in either case.
  int error = fsync(fd) == 0 ? 0 : errno;
  if (close(fd) != 0 && error == 0) error = errno;
  return error;
}

void RemoveFolders(RunState& run) {
  for (const std::string& folder : run.staging_folders) {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  run.staging_folders.clear();
}

}  // namespace

Status StageOutput(RunState& run, const std::string& final_name, std::string* temp) {
  std::string folder;
  Status made = StagingFolder(run, FolderOf(final_name), &folder);
  if (!made.ok()) return Failed(final_name, "create", made.number());
  std::string path = folder + "/" + LastPart(final_name);
  // Staging a name again replaces the earlier output. Both use the same temporary path, so the old
  // file must go before the O_EXCL open below, which fails on an existing one.
  for (auto it = run.staged.begin(); it != run.staged.end(); ++it) {
    if (it->final_name == final_name) {
      unlink(it->temp.c_str());
      run.staged.erase(it);
      break;
    }
  }
  // 0666 less the umask gives the file the mode of any new file, and the rename carries it to the
  // final name.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return Failed(final_name, "create", errno);
  close(fd);
  run.staged.push_back(StagedOutput{path, final_name, false});
  *temp = path;
  return Status::Ok();
}

void SpoilOutput(RunState& run, const std::string& path) {
  // Callers may know the file by either name, so both are compared.
  for (StagedOutput& s : run.staged) {
    if (s.temp == path || s.final_name == path) s.spoiled = true;
  }
}

std::string WithFinalNames(const RunState& run, std::string text) {
  for (const StagedOutput& s : run.staged) {
    // For example "out/.tavlo-ab12cd/r.pdf" in a message becomes "out/r.pdf".
    for (size_t at; (at = text.find(s.temp)) != std::string::npos;) {
      text.replace(at, s.temp.size(), s.final_name);
    }
  }
  return text;
}

void StagePrint(RunState& run, const std::string& file, const std::string& printer, int copies) {
  run.prints.push_back(StagedPrint{file, printer, copies});
}

void PublishOutputs(RunState& run) {
  // The same message is listed only once, however many outputs or jobs fail with it.
  auto fail = [&run](const std::string& what) {
    if (std::find(run.failures.begin(), run.failures.end(), what) == run.failures.end()) {
      run.failures.push_back(what);
    }
  };
  std::vector<std::string> folders;
  for (const StagedOutput& s : run.staged) {
    if (s.spoiled) {
      unlink(s.temp.c_str());
      continue;
    }
    // The data must be on disk before the rename; otherwise a crash could leave the final name on
    // an incomplete file in place of the old one.
    if (int error = Flush(s.temp, false); error != 0) {
      fail(Failed(s.final_name, "write", error).message());
      continue;
    }
    // The staging folder is a child of the target folder, so the rename replaces an old file in
    // one step. After a failure the old file stays and RemoveFolders clears the temporary one.
    if (rename(s.temp.c_str(), s.final_name.c_str()) != 0) {
      fail(Failed(s.final_name, "put in place", errno).message());
      continue;
    }
    std::string folder = FolderOf(s.final_name);
    // Each folder is flushed once, however many files went into it.
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(folder);
    }
    if (std::find(run.outputs.begin(), run.outputs.end(), s.final_name) == run.outputs.end()) {
      run.outputs.push_back(s.final_name);
    }
  }
  // A crash from here on finds the renames on disk.
  for (const std::string& folder : folders) Flush(folder, true);
  run.staged.clear();
  RemoveFolders(run);
  // Jobs go out after the files are in place. SendToPrinter waits for lp to end, and the PDF is
  // deleted whether or not it succeeded.
  for (const StagedPrint& p : run.prints) {
    Status printed = SendToPrinter(p.file, p.printer, p.copies);
    if (!printed.ok()) fail(printed.message());
    unlink(p.file.c_str());
  }
  run.prints.clear();
}

// Final names are never touched here, so files from earlier runs stay as they were.
void DiscardOutputs(RunState& run) {
  for (const StagedOutput& s : run.staged) unlink(s.temp.c_str());
  run.staged.clear();
  RemoveFolders(run);
  for (const StagedPrint& p : run.prints) unlink(p.file.c_str());
  run.prints.clear();
}

}  // namespace tavlo
