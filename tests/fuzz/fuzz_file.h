// A scratch file for one fuzz input, removed afterwards.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Names a file by process id and suffix, creates it only in write() and unlinks it on destruction,
// so two live objects with the same suffix share one path.
class ScratchFile {
 public:
  explicit ScratchFile(const char* suffix) {
    const char* dir = std::getenv("TMPDIR");
    path_ = std::string(dir && *dir ? dir : "/tmp") + "/zep-fuzz-" + std::to_string(::getpid()) + "." + suffix;
  }
  ~ScratchFile() { ::unlink(path_.c_str()); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  bool write(const std::uint8_t* data, std::size_t size) {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    // A write may take only part of the data, so the loop continues from there; empty input still
    // leaves an empty file.
    while (size > 0 && ok) {
      const ssize_t n = ::write(fd, data, size);
      ok = n > 0;
      if (ok) {
        data += n;
        size -= static_cast<std::size_t>(n);
      }
    }
    // Closing comes first, so a failed write still releases the descriptor.
    return ::close(fd) == 0 && ok;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace fuzz
