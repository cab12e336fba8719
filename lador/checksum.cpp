#include "lador/checksum.h"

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

// Eight bytes at a time: the four little-endian words go into two 32-bit lanes of one
// register. A lane gains at most 2 * 0xFFFF per group, so no run of up to 32768 groups can
// overflow it.
constexpr uint64_t kLanes = 0x0000FFFF0000FFFFull;

uint64_t group_sum(const unsigned char* p) {
  uint64_t x;
  std::memcpy(&x, p, 8);
  return (x & kLanes) + ((x >> 16) & kLanes);
}

// A fixed count of groups, which the compiler turns into vector code.
constexpr std::size_t kBlockGroups = 4096;
uint64_t block_sum(const unsigned char* p) {
  uint64_t lanes = 0;
  for (std::size_t i = 0; i < kBlockGroups; ++i) lanes += group_sum(p + 8 * i);
  return (lanes & 0xFFFFFFFFu) + (lanes >> 32);
}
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
    for (; n >= 8 * kBlockGroups; p += 8 * kBlockGroups, n -= 8 * kBlockGroups) acc = fold32(acc) + block_sum(p);
    uint64_t lanes = 0;
    for (; n >= 8; p += 8, n -= 8) lanes += group_sum(p);
    acc = fold32(acc) + (lanes & 0xFFFFFFFFu) + (lanes >> 32);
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
