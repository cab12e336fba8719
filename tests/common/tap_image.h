// Tape images built and read back byte by byte, to check what a program put on tape: each
// record is a 32-bit little-endian length, the data padded to even and the length again; a tape
// mark is a length of 0.
#pragma once

#include <cstddef>
#include <cstdint>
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

}  // namespace zep_test
