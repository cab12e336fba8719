// Backup files built byte by byte for the tests (from the record layout, sharing nothing with
// the code under test), and the emulated machine with the driver open on a tape of them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/machine/machine_model.h"
#include "platform/machine/trace.h"
#include "tape/mt_driver.h"
#include "tests/common/tap_image.h"
#include "tests/common/tape_rig.h"

namespace bktest {

using zep_test::Bytes;
using zep_test::Tape;
using Obj = zep_test::TapeObject;

inline Obj rec(Bytes b) { return {false, std::move(b)}; }
inline Obj mark() { return {true, {}}; }

// One catalogue entry of the fixture: names as the tape holds them (padded here).
struct Entry {
  int size;
  int start;
  std::string name1, name2, id;
};

inline void put_field(Bytes& b, std::size_t at, const std::string& text, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i)
    b[at + i] = static_cast<std::uint8_t>(i < text.size() ? text[i] : ' ');
}

// A 512-byte block with the entries in slots 0, 1, ...
inline Bytes catalog_block(const std::vector<Entry>& entries, std::size_t first_slot = 0) {
  Bytes b(512, 0);
  std::size_t at = first_slot * 24;
  for (const Entry& e : entries) {
    b[at] = static_cast<std::uint8_t>(e.size & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>((e.size >> 8) & 0xFF);
    b[at + 2] = static_cast<std::uint8_t>(e.start & 0xFF);
    b[at + 3] = static_cast<std::uint8_t>((e.start >> 8) & 0xFF);
    put_field(b, at + 4, e.name1, 6);
    put_field(b, at + 10, e.name2, 6);
    put_field(b, at + 16, e.id, 2);
    at += 24;
  }
  return b;
}

inline Bytes header(int n_blocks, std::uint8_t d1 = 0xF0, std::uint8_t d2 = 0xF1) {
  Bytes b(512, 0);
  b[0] = 0x7B;
  b[1] = 0x7F;
  b[2] = d1;
  b[3] = d2;
  b[4] = 0x15;
  b[5] = static_cast<std::uint8_t>(n_blocks);
  return b;
}

// The blocks of a stream packed into 8192-byte records (the last one padded with `fill`).
inline std::vector<Obj> pack(const std::vector<Bytes>& blocks, std::uint8_t fill = 0) {
  std::vector<Obj> out;
  for (std::size_t i = 0; i < blocks.size(); i += 16) {
    Bytes r(8192, fill);
    for (std::size_t j = 0; j < 16 && i + j < blocks.size(); ++j)
      std::memcpy(r.data() + j * 512, blocks[i + j].data(), 512);
    out.push_back(rec(std::move(r)));
  }
  return out;
}

// A tape: a stand-in directory file, then the backup file made of `objects`.
inline Tape backup_tape(std::vector<Obj> objects) {
  Tape t = {rec(Bytes(512, 0x40)), mark()};
  for (Obj& o : objects) t.push_back(std::move(o));
  t.push_back(mark());
  t.push_back(mark());
  return t;
}

// A data block whose bytes tell the file and block apart.
inline Bytes data_block(int file, int k) {
  Bytes b(512);
  for (std::size_t i = 0; i < 512; ++i) b[i] = static_cast<std::uint8_t>(file * 37 + k * 11 + i);
  return b;
}

using zep_test::read_bytes;
using zep_test::write_bytes;

// A tape directory of `entries` (name1, name2, id, size; a name1 starting with 0x18 is an
// unlisted entry): four 512-byte records, 25 entries of 20 bytes each.
inline Tape directory_tape(const std::vector<std::tuple<std::string, std::string, std::string, int>>& entries) {
  Bytes d(2048, 0x40);
  std::size_t n = 0;
  for (const auto& [n1, n2, id, size] : entries) {
    const std::size_t at = (n / 25) * 512 + (n % 25) * 20;
    put_field(d, at, n1, 6);
    put_field(d, at + 6, n2, 6);
    const std::string num = std::to_string(n + 1);
    for (std::size_t i = 0; i < 4; ++i)
      d[at + 12 + i] = static_cast<std::uint8_t>(0xF0 + (i + num.size() < 4 ? 0 : num[i + num.size() - 4] - '0'));
    put_field(d, at + 16, id, 2);
    d[at + 18] = static_cast<std::uint8_t>(size & 0xFF);
    d[at + 19] = static_cast<std::uint8_t>(size >> 8);
    ++n;
  }
  if (n < 100) d[(n / 25) * 512 + (n % 25) * 20] = 0x5B;  // a full directory has no end marker
  Tape t;
  for (int r = 0; r < 4; ++r) t.push_back(rec(Bytes(d.begin() + r * 512, d.begin() + (r + 1) * 512)));
  t.push_back(mark());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    t.push_back(rec(Bytes(512, static_cast<std::uint8_t>(i))));
    t.push_back(mark());
  }
  t.push_back(mark());
  t.push_back(mark());
  return t;
}

// The backup tests' rig: an 8 KiB tape buffer (one record of 16 blocks).
class Rig : public zep_test::TapeRig {
 public:
  Rig() : TapeRig(8192, "zep-backup") {}
  // The command codes the controller was given since the last call (drive type bits off).
  std::vector<int> commands() {
    std::vector<int> out;
    auto& trace = machine().trace();
    for (const pc::TraceEntry& e : trace.entries())
      if (!e.is_note) out.push_back(e.command & 0x1F);
    trace.clear();
    return out;
  }
};

}  // namespace bktest
