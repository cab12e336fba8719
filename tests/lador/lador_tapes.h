// Ладор copy tapes built byte by byte for the tests, from the published layout and an EBCDIC
// table typed in here; nothing is shared with the code under test.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/tap_image.h"

namespace ladortest {

using zep_test::Bytes;
using zep_test::Tape;
using zep_test::TapeObject;

// The code table, row by row (EBCDIC high digit 0 to F): the CP866 value of each code.
inline const char* const kTableRows[16] = {
    "00 01 02 03 AD 09 AD AD AD AD AD 09 0A 0D AD AD",
    "AD AD AD AD AD 0A 08 AD AD AD AD AD AD AD AD AD",
    "AD AD AD AD AD 0A AD AD AD AD AD AD AD AD AD AD",
    "AD AD AD AD AD AD AD AD AD AD AD AD AD AD AD AD",
    "20 AD AD AD AD AD AD AD AD AD 5B 2E 3C 28 2B 21",
    "26 AD AD AD AD AD AD AD AD AD 5D 24 2A 29 3B 5E",
    "2D 2F AD AD AD AD AD AD AD AD 7C 27 25 2D 3E 3F",
    "AD AD AD AD AD AD EE A0 A1 60 3A 23 40 27 3D 22",
    "E6 61 62 63 64 65 66 67 68 69 A4 A5 E4 A3 E5 A8",
    "A9 6A 6B 6C 6D 6E 6F 70 71 72 AA AB AC AD AE AF",
    "EF 2D 73 74 75 76 77 78 79 7A E0 E1 E2 E3 A6 A2",
    "EC EB A7 E8 ED E9 E7 27 9E 80 81 96 84 85 94 83",
    "7B 41 42 43 44 45 46 47 48 49 95 88 89 8A 8B 8C",
    "7D 4A 4B 4C 4D 4E 4F 50 51 52 8D 8E 8F 9F 90 91",
    "5C AD 53 54 55 56 57 58 59 5A 92 93 86 82 9C 9B",
    "30 31 32 33 34 35 36 37 38 39 87 98 9D 99 97 AD",
};

inline std::vector<int> table() {
  std::vector<int> t;
  for (const char* row : kTableRows) {
    std::istringstream in(row);
    for (int i = 0; i < 16; ++i) {
      unsigned v = 0;
      in >> std::hex >> v;
      t.push_back(static_cast<int>(v));
    }
  }
  return t;
}

// EBCDIC of plain ASCII letters, digits, blank, '.' and '$' (all the tests need).
inline std::uint8_t ebc(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(0xF0 + (c - '0'));
  if (c >= 'A' && c <= 'I') return static_cast<std::uint8_t>(0xC1 + (c - 'A'));
  if (c >= 'J' && c <= 'R') return static_cast<std::uint8_t>(0xD1 + (c - 'J'));
  if (c >= 'S' && c <= 'Z') return static_cast<std::uint8_t>(0xE2 + (c - 'S'));
  if (c == ' ') return 0x40;
  if (c == '.') return 0x4B;
  if (c == '$') return 0x5B;
  return 0x6F;  // '?': the tests use nothing else
}

// One directory entry: names as they are to be stored; PAT entries in EBCDIC.
struct Entry {
  std::string id, name1, name2;
  std::uint16_t size = 0;
  bool ebcdic = false;          // stored in EBCDIC (a PAT entry)
  std::uint8_t first = 0;       // a marker in byte 0 instead of Name1 (0x18)
};

inline void put_field(Bytes& b, std::size_t at, const std::string& text, int width, bool ebcdic) {
  for (int i = 0; i < width; ++i) {
    const char c = i < static_cast<int>(text.size()) ? text[static_cast<std::size_t>(i)] : ' ';
    b[at + static_cast<std::size_t>(i)] = ebcdic ? ebc(c) : static_cast<std::uint8_t>(c);
  }
}

inline std::size_t entry_offset(int index) {
  return static_cast<std::size_t>(index / 25 * 512 + index % 25 * 20);
}

// The 2048 directory bytes: entries from the start, then the end marker (unless 100 entries).
inline Bytes directory(const std::vector<Entry>& entries) {
  Bytes b(2048, 0x40);
  int n = 0;
  for (const Entry& e : entries) {
    const std::size_t at = entry_offset(n);
    put_field(b, at, e.name1, 6, e.ebcdic);
    put_field(b, at + 6, e.name2, 6, e.ebcdic);
    char seq[16];
    std::snprintf(seq, sizeof seq, "%04d", n + 1);
    for (int i = 0; i < 4; ++i) b[at + 12 + static_cast<std::size_t>(i)] = ebc(seq[i]);
    put_field(b, at + 16, e.id, 2, e.ebcdic);
    b[at + 18] = static_cast<std::uint8_t>(e.size & 0xFF);
    b[at + 19] = static_cast<std::uint8_t>(e.size >> 8);
    if (e.first) b[at] = e.first;
    ++n;
    if (n % 25 == 0 && n < 100) std::memset(&b[static_cast<std::size_t>(n / 25 * 512 - 12)], 0x18, 12);
  }
  if (n < 100) b[entry_offset(n)] = 0x5B;
  return b;
}

inline TapeObject rec(Bytes b) { return {false, std::move(b)}; }
inline TapeObject mark() { return {true, {}}; }

inline Bytes header(int k) {
  Bytes b(512, 0);
  b[0] = 0x16;
  b[1] = 0x7F;
  char seq[16];
  std::snprintf(seq, sizeof seq, "%04d", k);
  for (int i = 0; i < 4; ++i) b[2 + static_cast<std::size_t>(i)] = ebc(seq[i]);
  b[6] = 0x15;
  return b;
}

// The data of a file cut into zero-padded 512-byte records.
inline std::vector<Bytes> records(const Bytes& data) {
  std::vector<Bytes> out;
  for (std::size_t at = 0; at < data.size(); at += 512) {
    Bytes r(512, 0);
    std::memcpy(r.data(), data.data() + at, std::min<std::size_t>(512, data.size() - at));
    out.push_back(r);
  }
  return out;
}

// A file as it comes back from a copy tape: zero-padded to whole 512-byte records.
inline Bytes padded(Bytes b) {
  b.resize((b.size() + 511) / 512 * 512, 0);
  return b;
}

// A whole copy tape: the directory, then per entry its header, records and tape mark, then two
// more marks. `data[i]` is the file of entry i.
inline Tape copy_tape(const std::vector<Entry>& entries, const std::vector<Bytes>& data) {
  Tape t;
  const Bytes dir = directory(entries);
  for (int r = 0; r < 4; ++r)
    t.push_back(rec(Bytes(dir.begin() + r * 512, dir.begin() + (r + 1) * 512)));
  t.push_back(mark());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    t.push_back(rec(header(static_cast<int>(i + 1))));
    for (Bytes& r : records(i < data.size() ? data[i] : Bytes())) t.push_back(rec(r));
    t.push_back(mark());
  }
  t.push_back(mark());
  t.push_back(mark());
  return t;
}

// The suite's word checksum, computed the plain way: 16-bit little-endian words added with
// end-around carry.
inline std::uint16_t word_sum(const Bytes& data) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < data.size(); i += 2) {
    const std::uint32_t w = data[i] | (i + 1 < data.size() ? data[i + 1] << 8 : 0);
    sum += w;
    if (sum > 0xFFFF) sum = (sum & 0xFFFF) + 1;
  }
  return static_cast<std::uint16_t>(sum);
}

inline Bytes pattern(std::size_t n, unsigned seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * 131 + seed * 17 + i / 7) & 0xFF);
  return b;
}

}  // namespace ladortest
