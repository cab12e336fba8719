#include "tape/exe_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// Closes a descriptor when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Reads up to `size` bytes at `offset`, retrying short reads; -1 on error.
long read_at(int fd, std::uint8_t* data, std::size_t size, off_t offset) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, data + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::string directory_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

DriveSettings drive_settings_of(const DriveSettingsBlock& block) {
  // Read byte by byte through volatile: the stored bytes are whatever the file held at start,
  // never the factory values the compiler saw.
  const volatile std::uint8_t* src = block.record.raw;
  DriveSettings out;
  for (std::size_t i = 0; i < sizeof out.raw; ++i) out.raw[i] = src[i];
  return out;
}

TestSettings test_settings_of(const TestSettingsBlock& block) {
  const volatile std::uint8_t* src = reinterpret_cast<const volatile std::uint8_t*>(&block.record);
  TestSettings out;
  auto* dst = reinterpret_cast<std::uint8_t*>(&out);
  for (std::size_t i = 0; i < sizeof out; ++i) dst[i] = src[i];
  return out;
}

ExeMarker exe_marker_from_key(const ExeMarker& key) {
  const volatile char* src = key.data();
  ExeMarker marker{};
  for (std::size_t i = 0; i < marker.size(); ++i) {
    const char c = src[i];
    marker[i] = c == ' ' ? c : static_cast<char>(c ^ 0x20);
  }
  return marker;
}

std::uint32_t exe_find_marker(int fd, const ExeMarker& marker, std::size_t chunk) {
  constexpr std::size_t kLen = std::tuple_size_v<ExeMarker>;
  if (chunk <= kLen) return 0;
  std::vector<std::uint8_t> buffer(chunk);
  const std::string_view needle(marker.data(), kLen);
  std::uint32_t chunk_pos = 0;
  for (;;) {
    const long got = read_at(fd, buffer.data(), chunk, static_cast<off_t>(chunk_pos));
    if (got < 0) return 0;
    const auto n = static_cast<std::size_t>(got);
    // Positions i < n - 8 are compared: the match must end before the chunk's last byte.
    if (n > kLen) {
      const std::string_view hay(reinterpret_cast<const char*>(buffer.data()), n - 1);
      const auto i = hay.find(needle);
      if (i != std::string_view::npos)
        return chunk_pos + static_cast<std::uint32_t>(i + kLen);
    }
    if (n < chunk) return 0;
    // The next chunk starts 8 bytes before this one ended, so the chunks overlap by 8.
    const std::uint64_t next = std::uint64_t{chunk_pos} + (n - kLen);
    if (next > UINT32_MAX) return 0;
    chunk_pos = static_cast<std::uint32_t>(next);
  }
}

ExeSaveResult exe_save_records(const std::string& path, std::span<const ExeRecord> records,
                               std::size_t chunk) {
  ExeSaveResult result;
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) {
    result.error = errno;
    return result;
  }
  const std::string target = resolved;

  Fd src(::open(target.c_str(), O_RDONLY | O_CLOEXEC));
  if (src.get() < 0) {
    result.error = errno;
    return result;
  }
  struct stat st {};
  if (::fstat(src.get(), &st) != 0) {
    result.error = errno;
    return result;
  }

  struct Patch {
    std::uint32_t offset;
    std::span<const std::uint8_t> bytes;
  };
  std::vector<Patch> patches;
  for (const ExeRecord& record : records) {
    const std::uint32_t at = exe_find_marker(src.get(), exe_marker_from_key(record.key), chunk);
    if (at == 0) continue;
    if (std::uint64_t{at} + record.bytes.size() > static_cast<std::uint64_t>(st.st_size)) continue;
    patches.push_back({at, record.bytes});
  }
  if (patches.empty()) return result;

  std::vector<std::uint8_t> image(static_cast<std::size_t>(st.st_size));
  const long got = read_at(src.get(), image.data(), image.size(), 0);
  if (got < 0 || static_cast<std::size_t>(got) != image.size()) {
    result.error = got < 0 ? errno : EIO;
    return result;
  }
  for (const Patch& p : patches)
    std::memcpy(image.data() + p.offset, p.bytes.data(), p.bytes.size());

  // The copy lives beside the file so that the rename stays on one file system.
  std::string temp = target + ".XXXXXX";
  Fd out(::mkstemp(temp.data()));
  if (out.get() < 0) {
    result.error = errno;
    return result;
  }
  const auto fail = [&](int err) {
    ::unlink(temp.c_str());
    result.error = err;
    return result;
  };
  if (::fchmod(out.get(), st.st_mode & 07777) != 0) return fail(errno);
  if (!write_all(out.get(), image.data(), image.size())) return fail(errno);
  if (::fsync(out.get()) != 0) return fail(errno);
  if (::close(out.release()) != 0) return fail(errno);
  if (::rename(temp.c_str(), target.c_str()) != 0) return fail(errno);

  // Make the rename itself durable.
  Fd dir(::open(directory_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  result.records_written = static_cast<int>(patches.size());
  return result;
}

ExeSaveResult settings_save_to_exe(const std::string& path, const DriveSettings& drive,
                                   const TestSettings& test) {
  const ExeRecord records[] = {
      {kDriveSettingsKey, std::span<const std::uint8_t>(drive.raw, sizeof drive.raw)},
      {kTestSettingsKey,
       std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(&test), sizeof test)},
  };
  return exe_save_records(path, records, kGanvikSearchChunk);
}

ExeSaveResult drive_settings_save_to_exe(const std::string& path, const DriveSettings& drive) {
  const ExeRecord records[] = {
      {kDriveSettingsKey, std::span<const std::uint8_t>(drive.raw, sizeof drive.raw)},
  };
  return exe_save_records(path, records, kLorvanSearchChunk);
}

std::string own_executable_path() {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string path(buf, static_cast<std::size_t>(n));
  // A file replaced while the process runs reads as "<path> (deleted)"; the path itself is
  // where the program's file now is.
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.size() > kDeleted.size() && path.ends_with(kDeleted) && ::access(path.c_str(), F_OK) != 0)
    path.resize(path.size() - kDeleted.size());
  return path;
}
