// The 10-byte drive settings record that ganvik and lorvan keep inside their own executable,
// behind the marker "MaGtAPe ". The values stand in the odd bytes; every even byte is 0.
#pragma once

#include <cstdint>

struct DriveSettings {
  std::uint8_t raw[10] = {};

  std::uint8_t type_code() const { return raw[1]; }         // 0x00, 0x20, 0x40, 0x80
  std::uint8_t write_retries() const { return raw[3]; }     // write, tape mark, write with gap
  std::uint8_t read_retries() const { return raw[5]; }
  std::uint8_t rewrite_with_gap() const { return raw[7]; }  // 0 off, otherwise on
  std::uint8_t op_retries() const { return raw[9]; }        // space forward and back

  void set(std::uint8_t type_code, std::uint8_t write_retries, std::uint8_t read_retries,
           std::uint8_t rewrite_with_gap, std::uint8_t op_retries) {
    raw[0] = raw[2] = raw[4] = raw[6] = raw[8] = 0;
    raw[1] = type_code;
    raw[3] = write_retries;
    raw[5] = read_retries;
    raw[7] = rewrite_with_gap;
    raw[9] = op_retries;
  }
};
static_assert(sizeof(DriveSettings) == 10);
