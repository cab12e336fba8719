#include "orsel/backup/crc.h"

#include <array>
#include <cstring>

namespace vmsbackup {

namespace {

using Table32 = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr Table32 make_crc32_tables() {
  Table32 t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    t[0][i] = c;
  }
  for (std::size_t s = 1; s < 8; ++s)
    for (std::size_t i = 0; i < 256; ++i) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
  return t;
}

constexpr std::array<std::uint16_t, 256> make_crc16_table() {
  std::array<std::uint16_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xA001u : c >> 1;
    t[i] = static_cast<std::uint16_t>(c);
  }
  return t;
}

constexpr Table32 kCrc32 = make_crc32_tables();
constexpr std::array<std::uint16_t, 256> kCrc16 = make_crc16_table();

std::uint32_t load_le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

}  // namespace

std::uint32_t crc32(const std::uint8_t* data, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFFu;
  // Slicing by eight: one table look-up per byte, eight independent look-ups per step.
  while (n >= 8) {
    const std::uint32_t a = load_le32(data) ^ c;
    const std::uint32_t b = load_le32(data + 4);
    c = kCrc32[7][a & 0xFF] ^ kCrc32[6][(a >> 8) & 0xFF] ^ kCrc32[5][(a >> 16) & 0xFF] ^
        kCrc32[4][a >> 24] ^ kCrc32[3][b & 0xFF] ^ kCrc32[2][(b >> 8) & 0xFF] ^
        kCrc32[1][(b >> 16) & 0xFF] ^ kCrc32[0][b >> 24];
    data += 8;
    n -= 8;
  }
  while (n-- > 0) c = (c >> 8) ^ kCrc32[0][(c ^ *data++) & 0xFF];
  return ~c;
}

std::uint16_t crc16_arc(const std::uint8_t* data, std::size_t n) {
  unsigned c = 0;
  while (n-- > 0) c = (c >> 8) ^ kCrc16[(c ^ *data++) & 0xFF];
  return static_cast<std::uint16_t>(c);
}

}  // namespace vmsbackup
