// The manual operations ("Ручные операции с магнитной лентой"): the operator drives the
// controller by single-key commands, typed or clicked in the key column at the right edge of the
// screen: fill a work buffer, read and write it on tape or in a file, space, rewind, reset, look
// at the buffer and the registers, and compute check characters.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The whole command loop on the 70-column test screen; returns when E or a stop ends it.
void manual_ops_run();

// The zone length the commands use (kept between runs): 2 to 31744.
inline constexpr unsigned kManualBufferSize = 0x7C00;
unsigned manual_zone_length();

// A number typed at a prompt, read whole: decimal or hexadecimal digits only, no more than
// fits in 32 bits; anything else gives nothing.
std::optional<std::uint32_t> parse_typed_number(std::string_view text, int base);
