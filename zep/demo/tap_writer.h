// The SIMH .tap image the generators of the Files-11, RT-11 and DOS-11 demo tapes write: per
// record its 32-bit little-endian length, the data padded to even and the length again; a tape
// mark is a length of 0.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class TapImage {
 public:
  void record(const std::string& data) {
    length(static_cast<std::uint32_t>(data.size()));
    out_ += data;
    if (data.size() % 2 != 0) out_ += '\0';
    length(static_cast<std::uint32_t>(data.size()));
  }
  void tape_mark() { length(0); }

  // Writes the image to `path`: 0, or 1 after the host's message on standard error.
  int save(const char* path) const {
    std::FILE* out = std::fopen(path, "wb");
    if (!out) {
      std::perror(path);
      return 1;
    }
    const bool ok = std::fwrite(out_.data(), 1, out_.size(), out) == out_.size();
    if (std::fclose(out) != 0 || !ok) {
      std::perror(path);
      return 1;
    }
    return 0;
  }

 private:
  void length(std::uint32_t n) {
    for (int i = 0; i < 4; ++i) out_ += static_cast<char>((n >> (8 * i)) & 0xFF);
  }
  std::string out_;
};
