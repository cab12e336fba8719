// BIOS key words (scan << 8 | ASCII) for typed bytes, Alt combinations and key names.
#pragma once

#include <cstdint>
#include <string_view>

namespace input {

// A typed character that CP866 does not have (a UTF-8 terminal can send any): no BIOS key gives
// this word, so only an input line acts on it, by refusing the character with a message.
inline constexpr std::uint16_t kKeyNotInCodePage = 0xFF00;

// Shift flag bits of int 16h function 2.
inline constexpr std::uint8_t kShiftRight = 0x01, kShiftLeft = 0x02, kCtrl = 0x04, kAlt = 0x08;

// The key word for one typed CP866 byte: printable ASCII and Cyrillic with the scan code of
// their key (the Russian layout's for Cyrillic), control bytes as the BIOS gives Ctrl+letter,
// Enter, Tab, Esc and Backspace (08h and 7Fh both 0E08). 0 when no key gives the byte.
std::uint16_t key_word_for_byte(std::uint8_t b);
// The shift flags that go with the byte (Ctrl for the control bytes that are Ctrl+letter).
std::uint8_t shift_for_byte(std::uint8_t b);
// Alt held with an ASCII key: Alt+letter scan << 8, Alt+digit 7800-8100; 0 when none.
std::uint16_t alt_key_word(std::uint8_t ascii);

// Named keys of the key script: Enter, Esc, Tab, Shift-Tab, Backspace, Space, F1-F12, Up, Down,
// Left, Right, Home, End, PgUp, PgDn, Ins, Del, Break, Ctrl-A..Ctrl-Z, Alt-A..Alt-Z, Alt-0..Alt-9,
// or a key word as four hex digits (3B00). 0 when the name is unknown.
std::uint16_t key_word_from_name(std::string_view name);

}  // namespace input
