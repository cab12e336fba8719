// The check character (КЦК) the controller writes behind a four-byte zone whose bytes all
// equal one sample value: the command test compares it with what РВВ shows after reading.
#pragma once

#include <cstdint>

// Each byte goes through the nine-bit register with its odd-parity bit as bit 8.
std::uint8_t tape_crc9(std::uint16_t sample);
