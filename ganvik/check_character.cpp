#include "ganvik/check_character.h"

#include <bit>

std::uint8_t tape_crc9(std::uint16_t sample) {
  const unsigned b = sample & 0xFFu;
  const unsigned parity = 1u ^ (unsigned(std::popcount(b)) & 1u);  // odd parity
  const unsigned c = b + 256u * parity;
  unsigned crc = 0;
  for (int i = 0; i < 4; ++i) {
    crc = (crc ^ c) & 0x1FFu;
    if (crc & 1u) crc = (crc ^ 0x78u) | 0x200u;
    crc >>= 1;
  }
  return std::uint8_t((crc ^ 0xD7u) & 0xFFu);
}
