#include "ganvik/check_character.h"

#include <array>
#include <bit>

namespace {

unsigned step(unsigned crc, std::uint8_t byte) {
  const unsigned parity = 1u ^ (unsigned(std::popcount(unsigned(byte))) & 1u);  // odd parity
  crc = (crc ^ (byte + 256u * parity)) & 0x1FFu;
  if (crc & 1u) crc = (crc ^ 0x78u) | 0x200u;
  return crc >> 1;
}

std::uint8_t result(unsigned crc) { return std::uint8_t((crc ^ 0xD7u) & 0xFFu); }

}  // namespace

std::uint8_t check_character_of(const std::uint8_t* data, std::size_t size) {
  unsigned crc = 0;
  for (std::size_t i = 0; i < size; ++i) crc = step(crc, data[i]);
  return result(crc);
}

std::uint8_t check_character_of_repeated(std::uint8_t value, std::uint64_t count) {
  // The register holds ten bits: within 1024 bytes it comes back to a state it had, and from
  // there on repeats; a long count is cut to the same place in that cycle.
  std::array<std::int64_t, 1024> seen;
  seen.fill(-1);
  unsigned crc = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (seen[crc] >= 0) {
      for (std::uint64_t left = (count - i) % (i - std::uint64_t(seen[crc])); left > 0; --left)
        crc = step(crc, value);
      break;
    }
    seen[crc] = std::int64_t(i);
    crc = step(crc, value);
  }
  return result(crc);
}

std::uint8_t tape_crc9(std::uint16_t sample) { return check_character_of_repeated(std::uint8_t(sample), 4); }
