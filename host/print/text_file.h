// The line-oriented text file of the run, and the copy of a file.
//
// A TextFile is one file object whose record is one line, STRING (a
// blank-padded text of 255 bytes; trailing blanks are not written); its NAME
// (a zero-terminated path of at most 255 bytes) is set before each use. The
// sharing of an open file is kept with advisory locks: a file opened to read
// and write lets others read it; one opened to read alone shuts others out.
// Appended lines are gathered in a buffer and written a buffer at a time, so
// a line's write error may show only at a later Append() or at Close().
//
// Thread safety: an object belongs to one thread.
// Failure contract: every operation but Size() returns a status; an error
// names the file, the step and the system's reason ("NAME: cannot open:
// ..."). A file is complete only when Close() returns ok. CopyFileTo()
// returns a Status too. None throws.
#ifndef TAVLO_HOST_PRINT_TEXT_FILE_H_
#define TAVLO_HOST_PRINT_TEXT_FILE_H_

#include <string>

#include "tavlo/status.h"
#include "tavlo/types.h"

namespace tavlo {

enum class FileAccess {
  kReadWriteDenyWrite,  // read and write; others may only read
  kReadOnlyDenyAll,     // read only; no sharing
};

class TextFile {
 public:
  TextFile() = default;
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  Text<256> NAME;
  Fixed<255> STRING;  // the record: one line

  Status Open(FileAccess access);
  // Writes the lines still in the buffer and closes the file; an error when
  // a line could not be written, now or at an Append() whose error was
  // returned. Ok when no file is open.
  Status Close();
  // Makes the file NAME empty (replacing one that is there), closed.
  Status Create();
  Status Remove();
  // Appends STRING without its trailing blanks, and a line end. An error
  // when the file is not open to write, or when writing the buffer failed
  // (then and at every later Append()).
  Status Append();
  // Bytes in the open file, the buffered lines counted; -1 when none is open.
  long Size() const;
  bool is_open() const { return fd_ >= 0; }

 private:
  // The I/O error of step `what` on NAME, with the reason in errno.
  Status Fail(const char* what) const;
  // Writes the buffer at the end of the file; the first error is kept.
  Status Flush();

  int fd_ = -1;
  bool writable_ = false;
  int write_error_ = 0;  // errno of the first write that failed
  std::string buffer_;   // lines appended and not yet written
};

// Copies `from` to `to` byte for byte, replacing `to` (a regular file; a
// symbolic link at `to` fails and its target is left alone), and flushes it
// to disk. On failure returns an I/O error whose message is the reason (not
// the names).
Status CopyFileTo(const std::string& from, const std::string& to);

}  // namespace tavlo

#endif  // TAVLO_HOST_PRINT_TEXT_FILE_H_
