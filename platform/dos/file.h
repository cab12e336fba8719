// Binary files through DOS-style handles.
//
// `dos::File` owns one POSIX descriptor; it closes it when it goes out of scope. Every call
// reports failure in its result and keeps the errno in `error()`; nothing throws. Sizes and
// positions are 64-bit (DOS had 32). Paths are std::string and are used whole.
//
// Differences from DOS, on purpose:
// - there is no text mode: every file is binary (a caller that wants CR LF handling does it);
// - `read` and `write` retry after EINTR and after a short transfer, so a short count from
//   `read` means the end of the file and `write` either writes everything or fails (a full
//   disk is an error, never a short success);
// - `create` truncates an existing file and gives a new one the mode 0666 less the umask.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dos {

enum class OpenMode { read, write, read_write };
enum class Seek { set, cur, end };

class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens an existing file. Check is_open() (or error()) afterwards.
  static File open(const std::string& path, OpenMode mode);
  // Creates a file for reading and writing, truncating an existing one.
  static File create(const std::string& path);
  // Takes ownership of a descriptor (used by the safe rewrite for its temporary file).
  static File adopt(int fd);

  bool is_open() const { return fd_ >= 0; }
  int error() const { return error_; }  // errno of the last failure, 0 if none
  int fd() const { return fd_; }

  // Bytes read (fewer than n only at the end of the file), or -1.
  std::int64_t read(void* buffer, std::size_t n);
  // n, or -1 when not every byte could be written.
  std::int64_t write(const void* buffer, std::size_t n);
  // The new position, or -1.
  std::int64_t seek(std::int64_t offset, Seek whence = Seek::set);
  std::int64_t tell();
  std::int64_t size();  // -1 on failure
  // Flushes the file to the disk.
  bool sync();
  // Closes the handle; false when the close reported an error (the handle is gone either way).
  bool close();

 private:
  explicit File(int fd, int error) : fd_(fd), error_(error) {}
  int fail();

  int fd_ = -1;
  int error_ = 0;
};

// DOS-named entry points.
inline File open(const std::string& path, OpenMode mode) { return File::open(path, mode); }
inline File create(const std::string& path) { return File::create(path); }
// Deletes a file (not a directory); false and errno set on failure.
bool remove_file(const std::string& path);

// True when `path` names a regular file (a symbolic link is followed).
bool is_regular_file(const std::string& path);
// True when `path` names a directory (a symbolic link is followed).
bool is_directory(const std::string& path);

}  // namespace dos
