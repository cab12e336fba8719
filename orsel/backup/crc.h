// The two check values of a save-set block: the block CRC (the standard reflected CRC-32,
// polynomial 0xEDB88320, start 0xFFFFFFFF, result complemented; "123456789" gives 0xCBF43926)
// and the header checksum (CRC-16/ARC, polynomial 0xA001 reflected, start 0, no final XOR;
// "123456789" gives 0xBB3D). Both are table-driven, eight bytes a step; the CRC-32
// folds 64 bytes a step by carry-less multiplication where the processor has it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vmsbackup {

std::uint32_t crc32(const std::uint8_t* data, std::size_t n);
std::uint16_t crc16_arc(const std::uint8_t* data, std::size_t n);

}  // namespace vmsbackup
