// Backup files built byte by byte for the tests (from the record layout, sharing nothing with
// the code under test), and the emulated machine with the driver open on a tape of them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/machine/machine_model.h"
#include "platform/machine/trace.h"
#include "tape/error_routine.h"
#include "tape/mt_driver.h"
#include "tests/common/tap_image.h"
#include "tests/common/temp_dir.h"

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

// A data block whose bytes tell the file and block apart.
inline Bytes data_block(int file, int k) {
  Bytes b(512);
  for (std::size_t i = 0; i < 512; ++i) b[i] = static_cast<std::uint8_t>(file * 37 + k * 11 + i);
  return b;
}

inline Bytes read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}
inline void write_bytes(const std::string& path, const Bytes& b) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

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

// One scratch directory, one machine with a tape image, the driver open on it, the error
// routine recorded.
class Rig {
 public:
  Rig() {
    set_error_routine([this](const char*, const char* text) { errors.emplace_back(text); });
  }
  ~Rig() {
    stop();
    set_error_routine({});
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  void load(const Tape& tape, const std::string& faults = "") {
    stop();
    write_bytes(tap(), zep_test::tap_bytes(tape));
    pc::MachineConfig c;
    c.tape_path = tap();
    c.fault_script = faults;
    scope_ = std::make_unique<pc::MachineScope>(c);
    buffer_ = std::make_unique<pc::DmaBuffer>(8192);
    ASSERT_EQ(mt_open(drive, 0, 1, 1, 1, 0), 0);
  }
  Tape tape() const {
    pc::flush_tape_image();
    return zep_test::parse_tap(read_bytes(tap()));
  }
  void stop() {
    if (!scope_) return;
    mt_close(drive);
    buffer_.reset();
    scope_.reset();
  }
  // The command codes the controller was given since the last call (drive type bits off).
  std::vector<int> commands() {
    std::vector<int> out;
    auto& trace = scope_->machine().trace();
    for (const pc::TraceEntry& e : trace.entries())
      if (!e.is_note) out.push_back(e.command & 0x1F);
    trace.clear();
    return out;
  }

  std::string tap() const { return dir_ / "tape.tap"; }
  std::string path(const std::string& name) const { return dir_ / name; }
  const std::string& dir() const { return dir_.path(); }
  pc::DmaBuffer& buffer() { return *buffer_; }

  TapeDrive drive;
  std::vector<std::string> errors;  // CP866 texts, in order

 private:
  zep_test::TempDir dir_{"zep-backup"};
  std::unique_ptr<pc::MachineScope> scope_;
  std::unique_ptr<pc::DmaBuffer> buffer_;
};

}  // namespace bktest
