#include "tape/exe_settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include "platform/dos/safe_rewrite.h"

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
  Fd src(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (src.get() < 0) {
    result.error = errno;
    return result;
  }
  const off_t size = ::lseek(src.get(), 0, SEEK_END);
  std::vector<dos::BytePatch> patches;
  for (const ExeRecord& record : records) {
    const std::uint32_t at = exe_find_marker(src.get(), exe_marker_from_key(record.key), chunk);
    // A marker too near the end for its record is no record.
    if (at != 0 && std::int64_t{at} + static_cast<std::int64_t>(record.bytes.size()) <= size)
      patches.push_back({at, record.bytes});
  }
  if (patches.empty()) return result;
  // The running executable cannot be written in place: a patched copy replaces it.
  result.error = dos::rewrite_with_patches(path, patches);
  if (result.error == 0) result.records_written = static_cast<int>(patches.size());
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
