// RT-11 and DOS-11 tapes built byte by byte from the public layouts of the two formats: the
// RT-11 labels, RADIX-50 words and the DOS-11 header record. Shares nothing with the code
// under test.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "tests/common/tap_image.h"

namespace zep_test {

// An RT-11 label as 80 bytes (or inside a 512-byte block of zeros).
inline TapeObject rt_label(std::initializer_list<std::pair<int, std::string_view>> fields, bool in_block) {
  TapeObject l = ansi_label(fields);
  if (in_block) l.data.resize(512, 0);
  return l;
}

inline TapeObject rt_vol1(bool in_block = true) {
  return rt_label({{0, "VOL1RT11A"}, {37, "D%B44"}, {79, "3"}}, in_block);
}

// HDR1 or EOF1 of file `seq` with the name, its count of blocks and a date field of six
// characters.
inline TapeObject rt_file_label(const char* id, const std::string& name, int seq, long blocks,
                                const std::string& date = " 85123", bool in_block = true) {
  char seqtext[8], count[16];
  std::snprintf(seqtext, sizeof seqtext, "%04d", seq);
  std::snprintf(count, sizeof count, "%06ld", blocks);
  return rt_label({{0, id}, {4, name}, {21, "RT11A "}, {27, "0001"}, {31, seqtext}, {35, "000100"},
                   {41, date}, {47, " 00000"}, {54, count}, {60, "DECRT11A"}},
                  in_block);
}

// RADIX-50 of up to three characters (test-side table).
inline std::uint16_t r50(std::string_view s) {
  static const std::string kSet = " ABCDEFGHIJKLMNOPQRSTUVWXYZ$.%0123456789";
  unsigned w = 0;
  for (std::size_t i = 0; i < 3; ++i) w = w * 40 + (i < s.size() ? static_cast<unsigned>(kSet.find(s[i])) : 0);
  return static_cast<std::uint16_t>(w);
}

// A DOS-11 header record of `length` bytes: name (up to nine letters), type, UIC, protection,
// date.
inline TapeObject dos_header(const std::string& name, const std::string& type, std::uint16_t date,
                             std::size_t length = 14, std::uint16_t uic = 0x0101, std::uint16_t protection = 0233) {
  const std::uint16_t words[7] = {r50(name.substr(0, std::min<std::size_t>(3, name.size()))),
                                  r50(name.size() > 3 ? name.substr(3, 3) : ""),
                                  r50(type),
                                  uic,
                                  protection,
                                  date,
                                  r50(name.size() > 6 ? name.substr(6, 3) : "")};
  Bytes b;
  for (std::uint16_t w : words) {
    b.push_back(static_cast<std::uint8_t>(w & 0xFF));
    b.push_back(static_cast<std::uint8_t>(w >> 8));
  }
  b.resize(length);
  return record(std::move(b));
}

}  // namespace zep_test
