// The check character (КЦК) the controller writes behind a zone: the command test compares it
// with what РВВ shows after reading, the manual operations compute it on request.
#pragma once

#include <cstddef>
#include <cstdint>

// Each byte goes through the nine-bit register with its odd-parity bit as bit 8.
std::uint8_t check_character_of(const std::uint8_t* data, std::size_t size);
// Of `count` bytes all equal to `value` (any count: the register runs into a cycle).
std::uint8_t check_character_of_repeated(std::uint8_t value, std::uint64_t count);
// Of a four-byte zone whose bytes all equal the low byte of one sample value.
std::uint8_t tape_crc9(std::uint16_t sample);
