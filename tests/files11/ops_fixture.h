// Shared pieces of the tape-operation tests: the rig with a LabeledTape over it, scripted
// answers for the boxes, the screen, and labelled tapes built byte by byte from the ANSI layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/console/cp866.h"
#include "solvard/files11_tape.h"
#include "tests/common/box_script.h"
#include "tests/files11/tape_rig.h"
#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/boxes.h"
#include "toolkit/window_stack.h"

namespace f11test {

inline constexpr std::uint16_t kEnter = 0x1C0D, kTab = 0x0F09, kEnd = 0x4F00, kEsc = 0x011B;

// One file of a tape built in a test.
struct TapeFile {
  std::string id;             // HDR1 file identifier
  std::vector<Obj> data;      // the data blocks
  char format = 'D';
  std::string block = "02048", record = "02048";
  char cc = ' ';
  bool hdr3 = true, hdr4 = true;
  std::string date = " 85123";
  std::string blocks;         // EOF1 block count; "" = the number of data blocks
};

// A volume as VMS writes it: VOL1; per file HDR1 HDR2 [HDR3] [HDR4] TM data TM EOF1 EOF2
// [EOF3] [EOF4] TM; then one more tape mark.
inline Tape vms_tape(const std::vector<TapeFile>& files) {
  Tape t;
  t.push_back(label({{0, "VOL1VMSTAP"}, {37, "D%C"}, {50, "1"}, {79, "3"}}));
  int seq = 1;
  for (const TapeFile& f : files) {
    char seqtext[16];
    std::snprintf(seqtext, sizeof seqtext, "%04d", seq++);
    char count[24];
    std::snprintf(count, sizeof count, "%06zu", f.data.size());
    const std::string blocks = f.blocks.empty() ? count : f.blocks;
    for (const char* which : {"HDR", "EOF"}) {
      const bool eof = which[0] == 'E';
      if (eof) {
        t.push_back(mark());
        t.insert(t.end(), f.data.begin(), f.data.end());
        t.push_back(mark());
      }
      const std::string id = which;
      t.push_back(label({{0, id + "1"}, {4, f.id}, {21, "VMSTAP"}, {27, "0001"}, {31, seqtext},
                         {35, "000100"}, {41, f.date}, {47, " 00000"}, {53, " "},
                         {54, eof ? blocks : "000000"}, {60, "DECFILE11A"}}));
      t.push_back(label({{0, id + "2"}, {4, std::string(1, f.format) + f.block + f.record},
                         {36, std::string(1, f.cc)}, {50, "00"}}));
      if (f.hdr3) t.push_back(label({{0, id + "3"}, {4, "00020200000100000000000000000000"}}));
      if (f.hdr4) t.push_back(label({{0, id + "4"}, {4, "00"}}));
    }
    t.push_back(mark());
  }
  t.push_back(mark());
  return t;
}

class OpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    out_dir = rig.folder("out");
    in_dir = rig.folder("in");
  }

  void load(const Tape& t, const std::string& faults = "", std::uint64_t capacity = 0) {
    rig.load(t, faults, capacity);
    labeled_tape_init(tape, rig.buffer(), rig.drive);
    tape.clock = [] { return date(2026, 5); };
  }
  // Keys for the boxes to come, one each time a box waits.
  void answer(std::initializer_list<std::uint16_t> keys) { boxes.answer(keys); }
  void type(std::string_view text) { boxes.type(text); }

  // PC files into in_dir; the copy to tape of all of them in order.
  void make_file(const std::string& name, const std::string& bytes) {
    write_bytes(in_dir + "/" + name, Bytes(bytes.begin(), bytes.end()));
  }
  int copy_to(const std::vector<std::string>& names, int no_confirm = 1, ProgressBar* bar = nullptr) {
    TextExtensions words;
    words.reset();
    words.split();
    std::vector<PcFileToCopy> files;
    for (const std::string& n : names) {
      files.push_back(pc_file_to_copy(in_dir, n, read_bytes(in_dir + "/" + n).size()));
      files11_prepare(files.back(), words);
    }
    return tape_copy_to(tape, files, no_confirm, bar);
  }
  std::string out_file(const std::string& name) { return str(read_bytes(out_dir + "/" + name)); }

  zep_test::BoxScript boxes;
  FakeInput& input = boxes.input;
  Rig rig;
  LabeledTape tape;
  std::string out_dir, in_dir;
};

}  // namespace f11test
