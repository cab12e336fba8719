// Tape images for the program's tests: .tap records read and written, and foreign labelled
// tapes built byte by byte from the ANSI label layout.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace solvard_test {

using Bytes = std::string;

// The records of a .tap image: a tape mark is an empty string with `mark` set.
struct Obj {
  bool mark = false;
  Bytes data;
};

inline std::vector<Obj> parse_tap(const Bytes& b) {
  std::vector<Obj> out;
  std::size_t p = 0;
  auto word = [&b](std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
  };
  while (p + 4 <= b.size()) {
    const std::uint32_t len = word(p);
    if (len == 0xFFFFFFFF) break;
    p += 4;
    if (len == 0xFFFFFFFE) continue;  // erase gap
    if (len == 0) {
      out.push_back({true, {}});
      continue;
    }
    out.push_back({false, b.substr(p, len)});
    p += len + (len & 1) + 4;
  }
  return out;
}

inline Bytes tap_bytes(const std::vector<Obj>& tape) {
  Bytes out;
  auto word = [&out](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
  };
  for (const Obj& o : tape) {
    if (o.mark) {
      word(0);
      continue;
    }
    word(static_cast<std::uint32_t>(o.data.size()));
    out += o.data;
    if (o.data.size() % 2) out.push_back('\0');
    word(static_cast<std::uint32_t>(o.data.size()));
  }
  return out;
}

// An 80-byte label from (offset, text) fields, blanks elsewhere.
inline Obj label(std::initializer_list<std::pair<int, std::string>> fields) {
  Bytes b(80, ' ');
  for (const auto& [off, text] : fields) b.replace(off, text.size(), text);
  return {false, b};
}

// A foreign tape of 'D' files with VMS-style labels; each file one data block.
inline std::vector<Obj> foreign_tape(const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<Obj> t;
  t.push_back(label({{0, "VOL1VMSTAP"}, {79, "3"}}));
  int seq = 1;
  for (const auto& [id, block] : files) {
    char seqtext[16];
    std::snprintf(seqtext, sizeof seqtext, "%04d", seq++);
    for (const std::string which : {"HDR", "EOF"}) {
      if (which == "EOF") {
        t.push_back({true, {}});
        t.push_back({false, block});
        t.push_back({true, {}});
      }
      t.push_back(label({{0, which + "1"}, {4, id}, {21, "VMSTAP"}, {27, "0001"}, {31, seqtext},
                         {41, " 85123"}, {54, which == "EOF" ? "000001" : "000000"}}));
      t.push_back(label({{0, which + "2"}, {4, "D0204802048"}, {36, " "}, {50, "00"}}));
      t.push_back(label({{0, which + "3"}}));
    }
    t.push_back({true, {}});
  }
  t.push_back({true, {}});
  return t;
}

}  // namespace solvard_test
