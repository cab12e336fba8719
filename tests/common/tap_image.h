// Tape images built and read back byte by byte, to check what a program put on tape: each
// record is a 32-bit little-endian length, the data padded to even and the length again; a tape
// mark is a length of 0. And the 80-byte labels of labelled tapes, built from their fields.
// Written from the image and label layouts; shares nothing with the code under test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zep_test {

using Bytes = std::vector<std::uint8_t>;

// One object of a tape: a record, or a tape mark when `mark` is set.
struct TapeObject {
  bool mark = false;
  Bytes data;
  bool operator==(const TapeObject&) const = default;
};
using Tape = std::vector<TapeObject>;

inline Bytes tap_bytes(const Tape& tape) {
  Bytes out;
  const auto word = [&out](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  for (const TapeObject& o : tape) {
    if (o.mark) {
      word(0);
      continue;
    }
    const auto n = static_cast<std::uint32_t>(o.data.size());
    word(n);
    out.insert(out.end(), o.data.begin(), o.data.end());
    if (n % 2 != 0) out.push_back(0);
    word(n);
  }
  return out;
}

// The objects of an image up to its end, an end-of-medium marker or a record cut short; gaps
// are passed over and a record's error flags dropped.
inline Tape parse_tap(const Bytes& b) {
  Tape tape;
  std::size_t at = 0;
  const auto word = [&b](std::size_t p) {
    return std::uint32_t{b[p]} | std::uint32_t{b[p + 1]} << 8 | std::uint32_t{b[p + 2]} << 16 |
           std::uint32_t{b[p + 3]} << 24;
  };
  while (at + 4 <= b.size()) {
    const std::uint32_t n = word(at);
    at += 4;
    if (n == 0) {
      tape.push_back({true, {}});
      continue;
    }
    if (n == 0xFFFFFFFFu) break;
    if (n == 0xFFFFFFFEu) continue;
    const std::uint32_t len = n & 0x00FFFFFFu;
    if (at + len > b.size()) break;
    tape.push_back({false, Bytes(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + len))});
    at += len + (len % 2) + 4;
  }
  return tape;
}

inline Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }
inline std::string text_of(const Bytes& b) { return std::string(b.begin(), b.end()); }

inline TapeObject record(std::string_view s) { return {false, bytes_of(s)}; }
inline TapeObject record(Bytes b) { return {false, std::move(b)}; }
inline TapeObject tape_mark() { return {true, {}}; }

// The image as text (for a file written with std::string), and read back from text.
inline std::string tap_text(const Tape& tape) { return text_of(tap_bytes(tape)); }
inline Tape parse_tap(std::string_view text) { return parse_tap(bytes_of(text)); }

// An 80-byte label from (offset, text) fields, blanks elsewhere.
inline TapeObject ansi_label(std::initializer_list<std::pair<int, std::string_view>> fields) {
  Bytes b(80, ' ');
  for (const auto& [off, text] : fields)
    for (std::size_t i = 0; i < text.size() && off + i < b.size(); ++i)
      b[off + i] = static_cast<std::uint8_t>(text[i]);
  return {false, b};
}

}  // namespace zep_test
