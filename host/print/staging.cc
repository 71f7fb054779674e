#include "tavlo/staging.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "host/print/printer.h"

namespace tavlo {
namespace {

// The staging folders beside the outputs.
constexpr const char* kStagingPrefix = ".tavlo-";
// The random part of a folder's name (mkdtemp).
constexpr size_t kRandomPart = 6;
// Between the prefix and the random part of a folder while it is being made.
constexpr const char* kMakingPart = "new-";
// Made in a private folder once it is locked: a folder without it is being
// made, or was made by a build that held no lock, and is never taken for a
// leftover.
constexpr const char* kHeldMark = ".held";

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

std::string Join(const std::string& folder, const std::string& name) {
  return (folder == "/" ? std::string() : folder) + "/" + name;
}

int OpenFolder(const std::string& path) {
  return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Whether `fd` is still the file at `path` (not removed, nor replaced).
bool StillAt(int fd, const std::string& path) {
  struct stat held, now;
  return fstat(fd, &held) == 0 && lstat(path.c_str(), &now) == 0 && held.st_dev == now.st_dev &&
         held.st_ino == now.st_ino;
}

int Lock(int fd, int how) {
  int r;
  while ((r = flock(fd, how)) != 0 && errno == EINTR) {
  }
  return r;
}

// The private folder of the run beside `folder`, made at its first use.
Status StagingFolder(RunState& run, const std::string& folder, std::string* out) {
  for (const auto& made : run.staging_folders) {
    if (FolderOf(made->path()) == folder) {
      *out = made->path();
      return Status::Ok();
    }
  }
  auto made = std::make_shared<PrivateFolder>();
  if (int error = made->Make(folder, kStagingPrefix); error != 0) {
    return Status::Error(Status::Code::kIOError, "", error);
  }
  run.staging_folders.push_back(made);
  *out = made->path();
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
  for (const auto& folder : run.staging_folders) folder->Remove();
  run.staging_folders.clear();
}

// The outputs of `set` among the staged: its index and its copies, each at
// its place (null when not staged).
std::vector<StagedOutput*> Members(RunState& run, const StagedPageSet& set) {
  std::vector<StagedOutput*> members(static_cast<size_t>(set.pages) + 1, nullptr);
  for (StagedOutput& s : run.staged) {
    if (s.final_name == set.base + ".wsy") members[0] = &s;
    for (int n = 1; n <= set.pages; ++n) {
      if (s.final_name == PageCopyName(set.base, n)) members[static_cast<size_t>(n)] = &s;
    }
  }
  return members;
}

// Holds a lock on each folder of the staged outputs, taken in the order of
// their names (so two runs never wait for each other), until destroyed.
class FolderLocks {
 public:
  explicit FolderLocks(const std::vector<StagedOutput>& staged) {
    std::vector<std::string> folders;
    for (const StagedOutput& s : staged) folders.push_back(FolderOf(s.final_name));
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    for (const std::string& folder : folders) {
      // A folder that cannot be opened has its renames fail and named.
      int fd = OpenFolder(folder);
      if (fd < 0) continue;
      Lock(fd, LOCK_EX);
      fds_.push_back(fd);
    }
  }
  ~FolderLocks() {
    for (int fd : fds_) close(fd);
  }
  FolderLocks(const FolderLocks&) = delete;
  FolderLocks& operator=(const FolderLocks&) = delete;

 private:
  std::vector<int> fds_;
};

}  // namespace

PrivateFolder::~PrivateFolder() { Remove(); }

int PrivateFolder::Make(const std::string& parent, const std::string& prefix) {
  RemoveLeftovers(parent, prefix);
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Made under a name of its own first, locked and marked there, and only
    // then given its name: a process killed in between leaves a folder that
    // no build takes for a live one (RemoveLeftovers() removes it).
    std::string making = Join(parent, prefix + kMakingPart + std::string(kRandomPart, 'X'));
    if (mkdtemp(making.data()) == nullptr) return errno;
    // Another run may take the new folder for a leftover before it is
    // locked, and remove it: then another one is made.
    int fd = OpenFolder(making);
    if (fd < 0) {
      int error = errno;
      if (error == ENOENT) continue;
      rmdir(making.c_str());
      return error;
    }
    if (Lock(fd, LOCK_EX) != 0 || !StillAt(fd, making)) {
      close(fd);
      continue;
    }
    int mark = openat(fd, kHeldMark, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (mark >= 0) close(mark);
    std::string pattern = Join(parent, prefix + making.substr(making.size() - kRandomPart));
    if (renameat2(AT_FDCWD, making.c_str(), AT_FDCWD, pattern.c_str(), RENAME_NOREPLACE) != 0) {
      int error = errno;
      std::error_code ec;
      std::filesystem::remove_all(making, ec);
      close(fd);
      if (error == EEXIST) continue;
      return error;
    }
    path_ = pattern;
    lock_ = fd;
    return 0;
  }
  return EAGAIN;
}

void PrivateFolder::Remove() {
  if (lock_ < 0) return;
  std::error_code ec;
  if (StillAt(lock_, path_)) std::filesystem::remove_all(path_, ec);
  close(lock_);
  lock_ = -1;
  path_.clear();
}

void RemoveLeftovers(const std::string& parent, const std::string& prefix) {
  const std::string making = prefix + kMakingPart;
  struct Found {
    std::string name;
    bool being_made;  // PREFIXnew-xxxxxx: never held by a live run once unlocked
  };
  std::vector<Found> found;
  if (DIR* dir = opendir(parent.c_str())) {
    while (dirent* e = readdir(dir)) {
      std::string name = e->d_name;
      if (name.size() == making.size() + kRandomPart && name.starts_with(making)) {
        found.push_back({name, true});
      } else if (name.size() == prefix.size() + kRandomPart && name.starts_with(prefix)) {
        found.push_back({name, false});
      }
    }
    closedir(dir);
  }
  for (const Found& f : found) {
    std::string path = Join(parent, f.name);
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) continue;
    int fd = OpenFolder(path);
    if (fd < 0) continue;
    // Its lock is free: the process that made it is gone (a live one holds
    // it until the folder is removed).
    if (Lock(fd, LOCK_EX | LOCK_NB) == 0 && StillAt(fd, path) &&
        (f.being_made || faccessat(fd, kHeldMark, F_OK, AT_SYMLINK_NOFOLLOW) == 0)) {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
    close(fd);
  }
}

std::string TemporaryFolder() {
  std::error_code ec;
  std::string base = std::filesystem::temp_directory_path(ec).string();
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base.empty() ? "/tmp" : base;
}

std::string PageCopyName(const std::string& base, int number) {
  char digits[16];
  std::snprintf(digits, sizeof(digits), "%03d", number);
  return base + digits + ".wmf";
}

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

void StagePageSet(RunState& run, const std::string& base, int pages) {
  for (StagedPageSet& set : run.page_sets) {
    if (set.base == base) {
      set.pages = pages;
      return;
    }
  }
  run.page_sets.push_back(StagedPageSet{base, pages});
}

void StagePrint(RunState& run, int fd, const std::string& printer, int copies,
                const std::string& media) {
  run.prints.push_back(StagedPrint{fd, printer, copies, media});
}

void PublishOutputs(RunState& run) {
  auto fail = [&run](const std::string& what) {
    if (std::find(run.failures.begin(), run.failures.end(), what) == run.failures.end()) {
      run.failures.push_back(what);
    }
  };
  {
    FolderLocks locks(run.staged);
    for (StagedOutput& s : run.staged) {
      if (s.spoiled) continue;
      if (int error = Flush(s.temp, false); error != 0) {
        fail(Failed(s.final_name, "write", error).message());
        s.spoiled = true;
      }
    }
    // A set short of one of its outputs is kept back whole.
    std::vector<StagedPageSet> whole;
    for (const StagedPageSet& set : run.page_sets) {
      std::vector<StagedOutput*> members = Members(run, set);
      bool complete = std::all_of(members.begin(), members.end(), [](const StagedOutput* s) {
        return s != nullptr && !s->spoiled;
      });
      if (complete) {
        whole.push_back(set);
        continue;
      }
      for (StagedOutput* s : members) {
        if (s != nullptr) s->spoiled = true;
      }
    }
    std::vector<std::string> folders;
    for (StagedOutput& s : run.staged) {
      if (s.spoiled) {
        unlink(s.temp.c_str());
        continue;
      }
      if (rename(s.temp.c_str(), s.final_name.c_str()) != 0) {
        fail(Failed(s.final_name, "put in place", errno).message());
        unlink(s.temp.c_str());
        s.spoiled = true;
        continue;
      }
      std::string folder = FolderOf(s.final_name);
      if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
        folders.push_back(folder);
      }
      if (std::find(run.outputs.begin(), run.outputs.end(), s.final_name) == run.outputs.end()) {
        run.outputs.push_back(s.final_name);
      }
    }
    // The copies of an earlier run with more pages go: they are numbered on
    // from the last one of this run, without gaps.
    for (const StagedPageSet& set : whole) {
      std::vector<StagedOutput*> members = Members(run, set);
      if (std::any_of(members.begin(), members.end(),
                      [](const StagedOutput* s) { return s->spoiled; })) {
        continue;
      }
      for (int n = set.pages + 1; unlink(PageCopyName(set.base, n).c_str()) == 0; ++n) {
      }
    }
    // A crash from here on finds the renames on disk.
    for (const std::string& folder : folders) Flush(folder, true);
  }
  run.staged.clear();
  run.page_sets.clear();
  RemoveFolders(run);
  for (const StagedPrint& p : run.prints) {
    Status printed = SendToPrinter(p.fd, p.printer, p.copies, p.media);
    if (!printed.ok()) fail(printed.message());
    close(p.fd);
  }
  run.prints.clear();
}

void DiscardOutputs(RunState& run) {
  for (const StagedOutput& s : run.staged) unlink(s.temp.c_str());
  run.staged.clear();
  run.page_sets.clear();
  RemoveFolders(run);
  for (const StagedPrint& p : run.prints) close(p.fd);
  run.prints.clear();
}

}  // namespace tavlo
