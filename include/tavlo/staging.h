// The run's outputs held back until its commit. Each file the run writes
// outside the database (the text file, the page images and their index, the
// print file) is made under a temporary name in a private folder beside its
// final name, so that putting it in place is one rename on the same
// filesystem; a print is kept as a job. After the commit PublishOutputs()
// renames the files onto their final names and hands the prints to the print
// command; a run that is not committed calls DiscardOutputs(), and the files
// that were at the final names stay as they were.
//
// A rename replaces whatever stands at the final name, a symbolic link too,
// and never writes through it; the temporary files are made with O_EXCL and
// O_NOFOLLOW in a folder only this process can write. The outputs of one
// folder are put in place under a lock on that folder, so that the outputs of
// two runs at the same names are never mixed.
//
// A private folder (PrivateFolder) is locked while its process lives; a
// process killed before it removed its folders leaves them unlocked, and the
// next run that makes a folder of the same kind in the same place removes
// them.
//
// Thread safety: works on the RunState it is given, on its host's thread;
// PrivateFolder objects are independent of each other.
// Failure contract: StageOutput() returns a status; PublishOutputs() names
// every output that could not be put in place in RunState::failures and
// lists only those that were in RunState::outputs. Nothing throws.
#ifndef TAVLO_STAGING_H_
#define TAVLO_STAGING_H_

#include <string>

#include "tavlo/host.h"
#include "tavlo/status.h"

namespace tavlo {

// A folder of temporary files, PARENT/PREFIXxxxxxx, that only its user may
// enter, locked (flock) from its making to its removal.
class PrivateFolder {
 public:
  PrivateFolder() = default;
  ~PrivateFolder();  // Remove()
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  // Removes the leftovers of PREFIX in `parent` (RemoveLeftovers()), then
  // makes the folder; 0 or the reason (an errno value). REQUIRES: not made.
  int Make(const std::string& parent, const std::string& prefix);
  bool made() const { return lock_ >= 0; }
  // The folder's path; empty until made.
  const std::string& path() const { return path_; }
  // Removes the folder and everything in it, then lets go of its lock.
  void Remove();

 private:
  std::string path_;
  int lock_ = -1;  // the folder, open and locked
};

// Removes every folder PARENT/PREFIXxxxxxx of this user that was locked once
// (it holds a mark made under the lock), and every PARENT/PREFIXnew-xxxxxx
// (a folder being made), whose lock no live process holds: what a process
// that ended without removing it left.
void RemoveLeftovers(const std::string& parent, const std::string& prefix);

// The folder of temporary files: $TMPDIR, or /tmp.
std::string TemporaryFolder();

// The name of page copy `number` of `base`: BASE001.wmf, BASE002.wmf, ...
std::string PageCopyName(const std::string& base, int number);

// Makes an empty file that becomes `final_name` once published; `*temp` gets
// its path. A name staged before is staged anew (the earlier one dropped).
// On failure the error names `final_name`: "NAME: cannot create: REASON".
Status StageOutput(RunState& run, const std::string& final_name, std::string* temp);

// The output staged at `path` (its temporary or its final name) is not to be
// published: its writing failed. It is removed with the rest.
void SpoilOutput(RunState& run, const std::string& path);

// `text` with every temporary name of a staged output replaced by its final
// name, for messages that name the file being written.
std::string WithFinalNames(const RunState& run, std::string text);

// The page copies PageCopyName(base, 1..pages) and their index BASE.wsy,
// staged by this run, are one set: it is published whole or not at all (an
// output of it that is missing, spoiled or cannot be flushed keeps every
// other back), and once it is, the copies of `base` numbered above `pages`
// that an earlier run left are removed.
void StagePageSet(RunState& run, const std::string& base, int pages);

// Keeps the file open as `fd` (a file without a name, which goes with the
// process however it ends; the job owns the descriptor and closes it) to be
// printed with `lp` on `printer` once the run is committed, on the paper
// `media` (the print command's name for it) unless it is empty.
void StagePrint(RunState& run, int fd, const std::string& printer, int copies,
                const std::string& media = "");

// Publishes every output staged, in the order staged, under a lock on each
// of their folders: each file is flushed to disk, renamed onto its final
// name, and its folder flushed; then each print is handed to the print
// command. Empties the staged lists.
void PublishOutputs(RunState& run);

// Removes every output staged and every print kept, and their folders; the
// final names are left alone. Empties the staged lists.
void DiscardOutputs(RunState& run);

}  // namespace tavlo

#endif  // TAVLO_STAGING_H_
