// Save-set tapes built here byte by byte, as VMS writes them (HDR1-HDR4 and EOF1-EOF4 around
// each set), with the blocks of the test-side generator.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tests/files11/tape_rig.h"
#include "tests/vms_backup/save_set_gen.h"

namespace orsel_test {

using f11test::label;
using f11test::mark;
using f11test::Obj;
using f11test::Tape;
using gen::Bytes;

struct GenData {
  std::uint32_t vbn;
  Bytes bytes;
};
struct GenFile {
  std::string name;
  Bytes recattr;
  std::vector<GenData> data;
  std::uint64_t created = 0x007C95674BEB4000ull;  // 1 January 1970
};

inline Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// The blocks of one save set: the summary first, then each file's record and data records; a
// record that does not fit goes to the next block.
inline std::vector<Obj> set_blocks(const std::string& set, const std::vector<GenFile>& files,
                                   const Bytes& summary = {}) {
  std::vector<Obj> out;
  std::uint32_t number = 1;
  gen::Block b(8192, number, 1, set);
  const auto add = [&](unsigned type, const Bytes& d, std::uint32_t vbn) {
    if (b.at + 16 + d.size() + 16 > 8192) {
      out.push_back(f11test::rec(b.sealed()));
      b = gen::Block(8192, ++number, 1, set);
    }
    b.record(type, d, vbn);
  };
  add(1, summary.empty() ? gen::summary(set) : summary, 0);
  for (const GenFile& f : files) {
    add(3, gen::file_record(f.name, f.recattr, f.created), 0);
    for (const GenData& d : f.data) add(4, d.bytes, d.vbn);
  }
  out.push_back(f11test::rec(b.sealed()));
  return out;
}

inline Obj vol1() { return label({{0, "VOL1"}, {4, "VMSTAP"}, {79, "3"}}); }
inline Obj hdr1(const char* id, const std::string& name, int seq, std::size_t blocks) {
  char s[16], n[24];
  std::snprintf(s, sizeof s, "%04d", seq);
  std::snprintf(n, sizeof n, "%06zu", blocks);
  return label({{0, id}, {4, name}, {21, "VMSTAP"}, {27, "0001"}, {31, s}, {35, "0001"}, {39, "00"},
                {41, " 94359"}, {47, " 00000"}, {54, n}, {60, "DECVMSBACKUP"}});
}
inline Obj hdr2(const char* id) { return label({{0, id}, {4, "F0819208192"}, {50, "00"}}); }
inline Obj hdr34(const char* id) { return label({{0, id}}); }

// A volume of save sets with VMS's four-label groups.
inline Tape vms_volume(const std::vector<std::pair<std::string, std::vector<Obj>>>& sets) {
  Tape t{vol1()};
  int seq = 1;
  for (const auto& [name, blocks] : sets) {
    t.insert(t.end(), {hdr1("HDR1", name, seq, 0), hdr2("HDR2"), hdr34("HDR3"), hdr34("HDR4"), mark()});
    t.insert(t.end(), blocks.begin(), blocks.end());
    t.insert(t.end(), {mark(), hdr1("EOF1", name, seq, blocks.size()), hdr2("EOF2"), hdr34("EOF3"), hdr34("EOF4"),
                       mark()});
    ++seq;
  }
  t.push_back(mark());
  return t;
}

}  // namespace orsel_test
