/*
 * Converts run-time text between CP866 and UTF-8 on the basis of kToUnicode. Towards UTF-8, each
 * byte indexes the table and append_utf8 encodes the code point. The other way, decode_utf8 yields
 * code points one at a time and a sorted copy of the table, built on first use, is searched for
 * the byte.
 */
#include "platform/console/cp866.h"

#include <algorithm>
#include <array>
#include <utility>

namespace cp866 {

namespace {
// Reverse map for the common case: the BMP code points of the table, looked up through a
// small sorted array built once from kToUnicode.
struct Reverse {
  std::array<std::pair<char32_t, unsigned char>, 256> pairs{};
  Reverse() {
    for (int b = 0; b < 256; ++b) pairs[b] = {kToUnicode[b], static_cast<unsigned char>(b)};
    std::sort(pairs.begin(), pairs.end());
  }
  int find(char32_t c) const {
    // Answering ASCII directly also settles the space, which the table holds for both 00h and 20h:
    // the search would find 00h first.
    if (c >= 0x20 && c < 0x7F) return static_cast<int>(c);
    if (c < 0x20) return static_cast<int>(c);
    auto it = std::lower_bound(pairs.begin(), pairs.end(), std::pair<char32_t, unsigned char>{c, 0});
    if (it != pairs.end() && it->first == c) return it->second;
    return -1;
  }
};
const Reverse& reverse() {
  static const Reverse r;
  return r;
}
}  // namespace

void append_utf8(std::string& out, unsigned char byte) {
  const char32_t c = kToUnicode[byte];
  // Table entries all fit in 16 bits, so three bytes are enough. Byte 80h is U+0410 and becomes D0
  // 90; B0h is U+2591 and becomes E2 96 91.
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string to_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char ch : text) append_utf8(out, static_cast<unsigned char>(ch));
  return out;
}

std::string to_utf8_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char ch : text) {
    if (ch == '\t' || ch == '\n' || ch == '\r') {
      out.push_back(ch);
    } else {
      append_utf8(out, static_cast<unsigned char>(ch));
    }
  }
  return out;
}

std::string from_utf8(std::string_view text, char unknown) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    // decode_utf8 advances i by at least one byte, which ends the loop; its U+FFFD for malformed
    // input is not in the table and so becomes unknown.
    const int b = reverse().find(decode_utf8(text, i));
    out.push_back(b < 0 ? unknown : static_cast<char>(b));
  }
  return out;
}

}  // namespace cp866
