/*
 * Converts file names between CP866 bytes and UTF-8 one character at a time, substituting whatever
 * the receiving side must not get.
 */
#include "platform/dos/tape_name.h"

#include "platform/console/cp866.h"
#include "platform/dos/directory.h"

namespace dos {

std::string tape_name_to_linux(std::string_view cp866_name) {
  std::string out;
  out.reserve(cp866_name.size() * 2);
  for (const char c : cp866_name) {
    const auto b = static_cast<unsigned char>(c);
    std::string piece;
    if (b < 0x20 || b == 0x7F || b == '/')
      piece = kNameReplacement;
    else
      cp866::append_utf8(piece, b);
    if (out.size() + piece.size() > kMaxLinuxName) break;  // whole characters only
    out += piece;
  }
  if (out.empty()) out = kNameReplacement;
  // Only a whole name of dots needs this. "../a" has already lost its slash and stays ".._a".
  if (out == ".") out = "_";
  if (out == "..") out = "__";
  return out;
}

std::string tape_name_path(std::string_view directory, std::string_view cp866_name) {
  return join_path(directory, tape_name_to_linux(cp866_name));
}

std::string linux_name_to_cp866(std::string_view utf8_name) {
  std::string out;
  out.reserve(utf8_name.size());
  std::size_t i = 0;
  while (i < utf8_name.size()) {
    // decode_utf8 moves i past what it has read, which is what ends the loop.
    const char32_t c = cp866::decode_utf8(utf8_name, i);
    const bool control = c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0);
    const int b = control ? -1 : cp866::from_unicode(c);
    // The test below 0x20 catches both the -1 of a character without a byte and the glyphs that
    // share the control bytes.
    out += b < 0x20 || b == 0x7F ? '?' : static_cast<char>(b);
  }
  return out;
}

}  // namespace dos
