#include "lador/checksum.h"

#include <algorithm>
#include <bit>
#include <cstring>

void checksum_add(uint16_t& sum, uint16_t word) {
  const uint16_t old = sum;
  sum = static_cast<uint16_t>(sum + word);
  if (sum < old) sum = static_cast<uint16_t>(sum + 1);
}

namespace {
// Any fold of a sum by a multiple of 16 bits keeps it congruent modulo 0xFFFF and keeps a
// non-zero sum non-zero, which is all the end-around-carry sum depends on.
uint64_t fold32(uint64_t acc) { return (acc & 0xFFFFFFFFu) + (acc >> 32); }
}  // namespace

void checksum_feed(ChecksumState& state, const unsigned char* p, std::size_t n) {
  if (n == 0) return;
  uint64_t acc = state.acc;
  bool odd = state.odd;
  if (odd) {
    acc += static_cast<uint64_t>(p[0]) << 8;
    ++p;
    --n;
    odd = false;
  }
  if constexpr (std::endian::native == std::endian::little) {
    // Eight bytes at a time: the four words go into two 32-bit lanes of one register. A lane
    // gains at most 2 * 0xFFFF per group, so 32768 groups cannot overflow it.
    constexpr std::size_t kGroupsPerRound = 32768;
    constexpr uint64_t kLanes = 0x0000FFFF0000FFFFull;
    while (n >= 8) {
      const std::size_t groups = std::min(n / 8, kGroupsPerRound);
      uint64_t lanes = 0;
      for (std::size_t i = 0; i < groups; ++i) {
        uint64_t x;
        std::memcpy(&x, p + 8 * i, 8);
        lanes += (x & kLanes) + ((x >> 16) & kLanes);
      }
      acc = fold32(acc) + (lanes & 0xFFFFFFFFu) + (lanes >> 32);
      p += 8 * groups;
      n -= 8 * groups;
    }
  }
  for (; n >= 2; p += 2, n -= 2) acc += static_cast<uint64_t>(p[0]) | (static_cast<uint64_t>(p[1]) << 8);
  if (n == 1) {
    acc += p[0];
    odd = true;
  }
  state.acc = fold32(acc);
  state.odd = odd;
}

uint16_t checksum_result(const ChecksumState& state) {
  uint64_t acc = state.acc;
  while (acc > 0xFFFF) acc = (acc & 0xFFFF) + (acc >> 16);
  return static_cast<uint16_t>(acc);
}
