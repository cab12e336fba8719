// Byte strings with their known checksums, shared by the checksum tests of the library and of
// the checksum lister.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ChecksumVector {
  std::string what;
  std::vector<uint8_t> bytes;
  uint16_t sum;
};

inline std::vector<ChecksumVector> checksum_vectors() {
  return {
      {"empty", {}, 0},
      {"one block of zeros", std::vector<uint8_t>(512, 0), 0},
      {"low byte first", {0x01, 0x02}, 0x0201},
      {"odd last byte is a low byte", {0x01}, 1},
      {"all ones stays 65535", {0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFF},
      {"FFFF plus 1 carries round", {0xFF, 0xFF, 0x01, 0x00}, 1},
      {"8000 plus 8000 carries round", {0x00, 0x80, 0x00, 0x80}, 1},
      {"FFFF plus 0 stays", {0xFF, 0xFF, 0x00, 0x00}, 0xFFFF},
      {"RFC 1071 example", {0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7}, 0xF2DD},
  };
}

// The checksum word by word, the slow way, as a reference for the fast paths.
inline uint16_t reference_checksum(const std::vector<uint8_t>& bytes) {
  uint32_t sum = 0;
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    const uint32_t word = bytes[i] | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0);
    sum += word;
    if (sum > 0xFFFF) sum -= 0xFFFF;
  }
  return static_cast<uint16_t>(sum);
}
