// File names between tapes (CP866 bytes) and Linux (UTF-8 names).
//
// A name read from a tape is foreign input: it must never write outside the directory the user
// chose and none of its bytes may reach the terminal as a control sequence. Every format
// program makes its PC file name with `tape_name_to_linux`; what it shows of a Linux name goes
// through `linux_name_to_cp866`.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dos {

inline constexpr std::size_t kMaxLinuxName = 255;  // bytes of one Linux path component
inline constexpr char kNameReplacement = '_';

// The Linux file name (UTF-8) for a name read from a tape (CP866 bytes), safe to open inside
// the chosen directory:
// - '/' (the only Linux separator), NUL, the control bytes 0x01-0x1F (ESC included) and 0x7F
//   become '_'; every other byte becomes its CP866 character in UTF-8 (Cyrillic stays
//   Cyrillic);
// - an empty name becomes "_", and "." and ".." become "_" and "__";
// - the result is cut to at most 255 bytes, never inside a character.
// Nothing else changes: case, blanks and dots are kept as the tape has them.
std::string tape_name_to_linux(std::string_view cp866_name);

// The name joined to the chosen directory: `directory` + '/' + tape_name_to_linux(name).
std::string tape_name_path(std::string_view directory, std::string_view cp866_name);

// A Linux name (UTF-8 bytes, possibly malformed) as CP866 text for the screen or a tape label:
// each character becomes its CP866 byte; a character CP866 cannot hold, a malformed byte and
// every control character (C0, DEL and C1, and the PC glyphs that share the bytes 0x00-0x1F and
// 0x7F) becomes '?'. The result never holds a byte below 0x20 or 0x7F.
std::string linux_name_to_cp866(std::string_view utf8_name);

}  // namespace dos
