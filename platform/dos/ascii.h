// Byte-level text helpers shared by every layer: ASCII case on the byte value (the same in every
// locale; CP866 and UTF-8 bytes above 0x7F are left alone) and text made safe to show.
#pragma once

#include <string>
#include <string_view>

namespace ascii {

inline char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upper(c);
  return out;
}

// Whether the byte is a control byte of the terminal: below 0x20, or DEL.
inline bool is_control(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b < 0x20 || b == 0x7F;
}

// The text with every control byte (below 0x20, and 0x7F) shown as '?'; nothing else changes.
inline std::string printable(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (is_control(c)) c = '?';
  return out;
}

}  // namespace ascii
