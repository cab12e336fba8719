/*
 * Wraps a file descriptor in a movable owner with DOS-like calls, plus a few path tests. A File
 * owns its descriptor from open(), create() or adopt() until close(), a move or the destructor,
 * and fd_ is -1 when it holds none. Failing operations go through fail() or set error_ themselves;
 * a later success does not clear error_.
 */
#include "platform/dos/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace dos {

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

// The source is left with -1, so its destructor does not close the descriptor that has moved.
File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), error_(std::exchange(other.error_, 0)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    error_ = std::exchange(other.error_, 0);
  }
  return *this;
}

File File::open(const std::string& path, OpenMode mode) {
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::read: flags |= O_RDONLY; break;
    // Existing contents are kept and a missing file is not made; create() is the call that
    // truncates or makes one.
    case OpenMode::write: flags |= O_WRONLY; break;
    case OpenMode::read_write: flags |= O_RDWR; break;
  }
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) return File(-1, errno);
  // DOS opened files only; a directory must fail here rather than at the first read.
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return File(-1, EISDIR);
  }
  return File(fd, 0);
}

File File::create(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return fd < 0 ? File(-1, errno) : File(fd, 0);
}

// Ownership passes to the File, so the caller must not close fd itself.
File File::adopt(int fd) { return File(fd, 0); }

// Must be called straight after the failing system call, before anything else can change errno.
int File::fail() {
  error_ = fd_ < 0 ? EBADF : errno;
  return -1;
}

// Reads on until n bytes have arrived, so a smaller count means the end of the file. An error
// after some bytes still returns -1.
std::int64_t File::read(void* buffer, std::size_t n) {
  if (fd_ < 0) return fail();
  auto* p = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = ::read(fd_, p + done, n - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail();
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<std::int64_t>(done);
}

std::int64_t File::write(const void* buffer, std::size_t n) {
  if (fd_ < 0) return fail();
  const auto* p = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t put = ::write(fd_, p + done, n - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return fail();
    }
    if (put == 0) {
      // A write that takes nothing sets no errno, and repeating it could loop forever, so it is
      // reported as a full disk.
      errno = ENOSPC;
      return fail();
    }
    done += static_cast<std::size_t>(put);
  }
  return static_cast<std::int64_t>(done);
}

std::int64_t File::seek(std::int64_t offset, Seek whence) {
  if (fd_ < 0) return fail();
  const int w = whence == Seek::set ? SEEK_SET : whence == Seek::cur ? SEEK_CUR : SEEK_END;
  const off_t pos = ::lseek(fd_, static_cast<off_t>(offset), w);
  return pos < 0 ? fail() : static_cast<std::int64_t>(pos);
}

std::int64_t File::tell() { return seek(0, Seek::cur); }

std::int64_t File::size() {
  if (fd_ < 0) return fail();
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return fail();
  return static_cast<std::int64_t>(st.st_size);
}

bool File::sync() {
  if (fd_ < 0 || ::fsync(fd_) != 0) {
    fail();
    return false;
  }
  return true;
}

bool File::close() {
  if (fd_ < 0) {
    fail();
    return false;
  }
  // fd_ becomes -1 before the result is known, so the destructor cannot close the same number
  // again after it has been reused.
  const int rc = ::close(std::exchange(fd_, -1));
  // After close() the descriptor is released even on EINTR (Linux), so never retry it.
  if (rc != 0 && errno != EINTR) {
    error_ = errno;
    return false;
  }
  return true;
}

bool remove_file(const std::string& path) {
  struct stat st {};
  // lstat looks at the link itself, so a symbolic link to a directory can be removed while a real
  // directory is refused.
  if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  return ::unlink(path.c_str()) == 0;
}

bool is_regular_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_directory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace dos
