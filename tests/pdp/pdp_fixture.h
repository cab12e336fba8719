// The RT-11 and DOS-11 tape tests: the labelled-tape rig with a TapeTool over it, scripted
// answers for the boxes, PC files in and out, and tapes built byte by byte from the public
// layouts of the two formats.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "platform/console/cp866.h"
#include "tests/common/box_script.h"
#include "tests/common/files.h"
#include "tests/common/pdp_tapes.h"
#include "tests/common/tap_image.h"
#include "tests/common/tape_rig.h"
#include "tivra/core/tape_tool.h"

namespace pdptest {

using zep_test::Bytes;
using Obj = zep_test::TapeObject;
using zep_test::Tape;
using zep_test::dos_header;
using zep_test::parse_tap;
using zep_test::r50;
using zep_test::read_bytes;
using zep_test::rt_file_label;
using zep_test::rt_label;
using zep_test::rt_vol1;
using zep_test::tap_bytes;
using zep_test::write_bytes;
using Rig = zep_test::TapeRig;

inline constexpr std::uint16_t kEnter = zep_test::BoxScript::kEnter, kTab = zep_test::BoxScript::kTab;

inline Obj rec(Bytes b) { return zep_test::record(std::move(b)); }
inline Obj mark() { return zep_test::tape_mark(); }
inline Obj label(std::initializer_list<std::pair<int, std::string_view>> fields) {
  return zep_test::ansi_label(fields);
}

// A 512-byte block holding `text` and zeros.
inline Obj block(std::string_view text) {
  Bytes b(512, 0);
  for (std::size_t i = 0; i < text.size() && i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(text[i]);
  return rec(b);
}

struct RtFile {
  std::string name;
  std::vector<Obj> data;
  std::string date = " 85123";
};

// A tape as RT-11 writes it: VOL1, per file HDR1 TM data TM EOF1 TM, then TM TM.
inline Tape rt_tape(const std::vector<RtFile>& files, bool in_block = true) {
  Tape t{rt_vol1(in_block)};
  int seq = 1;
  for (const RtFile& f : files) {
    t.push_back(rt_file_label("HDR1", f.name, seq, 0, f.date, in_block));
    t.push_back(mark());
    t.insert(t.end(), f.data.begin(), f.data.end());
    t.push_back(mark());
    t.push_back(rt_file_label("EOF1", f.name, seq, static_cast<long>(f.data.size()), f.date, in_block));
    t.push_back(mark());
    ++seq;
  }
  t.push_back(mark());
  t.push_back(mark());
  return t;
}

inline Bytes bytes_of(std::size_t n, unsigned seed = 7) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * 31 + seed * 17 + i / 251) & 0xFF);
  return b;
}

// The 16-bit word sum with end-around carry of the bytes as zero-padded words.
inline std::uint16_t sum_of(const Bytes& b) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < b.size(); i += 2) {
    sum += b[i] | (i + 1 < b.size() ? b[i + 1] << 8 : 0);
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  return static_cast<std::uint16_t>(sum);
}

class PdpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    out_dir = rig.folder("out");
    in_dir = rig.folder("in");
  }

  void load(const Tape& t, const std::string& faults = "") {
    rig.load(t, faults);
    tape_tool_init(tool, rig.buffer(), rig.drive);
    tool.clock = [] { return zep_test::test_date(2026, 5); };
  }
  void answer(std::initializer_list<std::uint16_t> keys) { boxes.answer(keys); }

  void make_file(const std::string& name, const Bytes& bytes) { write_bytes(in_dir + "/" + name, bytes); }
  // The PC list tables of the named files in in_dir, all marked.
  struct Selection {
    std::vector<const char*> names;
    std::vector<std::uint64_t> sizes;
    std::vector<std::uint16_t> marks;
  };
  Selection select(const std::vector<std::string>& names) {
    Selection s;
    for (const std::string& n : names) {
      names_keep.push_back(n);
      s.names.push_back(names_keep.back().c_str());
      sizes_keep.push_back(read_bytes(in_dir + "/" + n).size());
      s.sizes.push_back(sizes_keep.back());
      s.marks.push_back(0);
    }
    return s;
  }
  Bytes out_file(const std::string& name) { return read_bytes(out_dir + "/" + name); }
  bool out_exists(const std::string& name) {
    struct stat st {};
    return ::stat((out_dir + "/" + name).c_str(), &st) == 0;
  }
  // Names in out_dir (no temporary left behind).
  std::vector<std::string> out_names() { return zep_test::names_in(out_dir); }
  std::string error_text(std::size_t i) {
    return i < rig.errors.size() ? cp866::to_utf8(rig.errors[i]) : std::string("<none>");
  }

  zep_test::BoxScript boxes;
  Rig rig{65536, "zep-pdp"};
  TapeTool tool;
  std::string out_dir, in_dir;
  std::deque<std::string> names_keep;
  std::vector<std::uint64_t> sizes_keep;
};

}  // namespace pdptest
