/*
 * Keeps one text file open on a POSIX descriptor and gathers appended lines in memory before
 * writing them. Open() takes the descriptor and a lock on it, Append() fills buffer_, and Flush()
 * empties it into the file, called by Append() when the buffer is full and by Close() for the
 * rest. A negative fd_ means closed; write_error_ holds the first write failure until Close()
 * resets it. CopyFileTo() stands apart from the class.
 */
#include "host/print/text_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace tavlo {
namespace {

// Lines are written to the file this many bytes at a time.
constexpr size_t kBufferBytes = 64 * 1024;

}  // namespace

TextFile::~TextFile() { Close(); }

Status TextFile::Fail(const char* what) const {
  // Taken first, since building the message may change errno; callers must set errno just before
  // calling.
  int error = errno;
  return Status::Error(Status::Code::kIOError,
                       std::string(NAME.View()) + ": cannot " + what + ": " + std::strerror(error),
                       error);
}

Status TextFile::Open(FileAccess access) {
  Close();
  writable_ = access == FileAccess::kReadWriteDenyWrite;
  std::string name(NAME.View());
  int fd = open(name.c_str(), (writable_ ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return Fail("open");
  // LOCK_NB makes a held lock fail at once instead of waiting.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int saved = errno;
    close(fd);
    errno = saved;
    return Fail("open (in use)");
  }
  // Opening a directory with O_RDONLY succeeds, so it is turned away here.
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    errno = EISDIR;
    return Fail("open");
  }
  // Set only after every check, so a failed Open() leaves the object closed.
  fd_ = fd;
  return Status::Ok();
}

Status TextFile::Close() {
  if (fd_ < 0) return Status::Ok();
  Status flushed = Flush();
  if (close(fd_) != 0 && flushed.ok() && writable_) flushed = Fail("write");
  fd_ = -1;
  write_error_ = 0;
  buffer_.clear();
  return flushed;
}

Status TextFile::Flush() {
  if (write_error_ == 0 && !buffer_.empty()) {
    // The offset starts at 0 after Open(), so without this seek new lines would overwrite the
    // file's existing text.
    bool written = lseek(fd_, 0, SEEK_END) >= 0;
    size_t done = 0;
    while (written && done < buffer_.size()) {
      ssize_t n = write(fd_, buffer_.data() + done, buffer_.size() - done);
      if (n < 0 && errno == EINTR) continue;
      // A write of 0 bytes sets no errno; EIO gives the failure a reason.
      if (n == 0) errno = EIO;
      written = n > 0;
      if (written) done += static_cast<size_t>(n);
    }
    if (!written) write_error_ = errno;
  }
  // Dropped after a failure too, so Size() stops counting lines that were not written.
  buffer_.clear();
  if (write_error_ == 0) return Status::Ok();
  errno = write_error_;
  return Fail("write");
}

Status TextFile::Create() {
  Close();
  std::string name(NAME.View());
  int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return Fail("create");
  close(fd);
  return Status::Ok();
}

Status TextFile::Remove() {
  std::string name(NAME.View());
  if (unlink(name.c_str()) != 0) return Fail("remove");
  return Status::Ok();
}

Status TextFile::Append() {
  if (fd_ < 0 || !writable_) {
    errno = EBADF;
    return Fail("write");
  }
  // Flush() finds the stored error, writes nothing and returns it; STRING is not added.
  if (write_error_ != 0) return Flush();
  buffer_.append(STRING.Trimmed());
  buffer_.push_back('\n');
  if (buffer_.size() < kBufferBytes) return Status::Ok();
  return Flush();
}

long TextFile::Size() const {
  if (fd_ < 0) return -1;
  struct stat st;
  if (fstat(fd_, &st) != 0) return -1;
  return static_cast<long>(st.st_size) + static_cast<long>(buffer_.size());
}

Status CopyFileTo(const std::string& from, const std::string& to) {
  auto failed = [](int error) {
    return Status::Error(Status::Code::kIOError, std::strerror(error), error);
  };
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return failed(errno);
  // A link at `to` is an error, never a way to write into its target.
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (out < 0) {
    int error = errno;
    close(in);
    return failed(error);
  }
  int error = 0;
  char buf[65536];
  for (;;) {
    ssize_t got = read(in, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error = errno;
    if (got <= 0) break;
    for (ssize_t done = 0; done < got && error == 0;) {
      ssize_t n = write(out, buf + done, static_cast<size_t>(got - done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) error = errno;
      if (n > 0) done += n;
    }
    if (error != 0) break;
  }
  if (error == 0 && fsync(out) != 0) error = errno;
  // close() stands first so that `out` is closed even after an earlier error, which is kept.
  if (close(out) != 0 && error == 0) error = errno;
  close(in);
  return error == 0 ? Status::Ok() : failed(error);
}

}  // namespace tavlo
