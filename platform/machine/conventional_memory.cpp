/*
 * Hands out blocks by a first-fit walk over the map of live blocks, sorted by start, so the space
 * of a released block is found again by a later search.
 */
#include "platform/machine/conventional_memory.h"

namespace pc {

std::optional<std::uint32_t> ConventionalMemory::allocate(std::size_t size) {
  if (size == 0 || size > 0x10000) return std::nullopt;
  const auto need = std::uint32_t(size);
  std::uint32_t candidate = kFirstFree;
  auto fits = [&](std::uint32_t start) {
    // move to the next page when the block would cross a 64 KiB boundary
    if ((start & 0xFFFF) + need > 0x10000) start = (start | 0xFFFF) + 1;
    return start;
  };
  candidate = fits(candidate);
  for (const auto& [start, length] : blocks_) {
    if (candidate + need <= start) break;
    // Rounding up to 16 keeps paragraph alignment: a block of 0x123 bytes at 0x10000 moves the
    // candidate to 0x10130.
    if (start + length > candidate) candidate = fits((start + length + 15) & ~15u);
  }
  if (candidate + need > kTop) return std::nullopt;
  blocks_.emplace(candidate, need);
  return candidate;
}

void ConventionalMemory::release(std::uint32_t linear) { blocks_.erase(linear); }

}  // namespace pc
