// The PC's first megabyte, where DMA buffers live so that their linear addresses, and the 8237's
// 64 KiB page rule, mean what they meant on the PC. Blocks are handed out paragraph-aligned and
// never across a 64 KiB boundary; the low 64 KiB (vectors, BIOS data, DOS) are not handed out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace pc {

class ConventionalMemory {
 public:
  static constexpr std::uint32_t kSize = 1u << 20;
  static constexpr std::uint32_t kFirstFree = 0x10000;
  static constexpr std::uint32_t kTop = 0xA0000;  // video memory and ROMs above

  ConventionalMemory() : bytes_(kSize, 0) {}

  std::uint8_t* at(std::uint32_t linear) { return bytes_.data() + linear; }
  bool contains(std::uint32_t linear) const { return linear < kSize; }

  // A block of `size` bytes (1 to 64 KiB) that does not cross a 64 KiB page, or nothing.
  std::optional<std::uint32_t> allocate(std::size_t size);
  void release(std::uint32_t linear);
  std::size_t blocks() const { return blocks_.size(); }

 private:
  std::vector<std::uint8_t> bytes_;
  std::map<std::uint32_t, std::uint32_t> blocks_;  // start -> size
};

}  // namespace pc
