// Writes the fixture-built seeds of the tape-format targets, one directory per target under
// the directory given, with the tests' own tape builders: the edge forms the demo tapes lack
// (VMS label groups of four, every record format, a set without block CRCs, an XOR block;
// RT-11 labels of 80 bytes with HDR2 and the other date forms; DOS-11 headers of 12 bytes,
// deleted entries and nine-letter names; Ладор directories with PAT and hidden entries).
//   fuzz_make_seeds DIR
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/common/pdp_tapes.h"
#include "tests/common/tap_image.h"
#include "tests/lador/lador_tapes.h"
#include "tests/vms_backup/save_set_gen.h"

namespace {

using zep_test::ansi_label;
using zep_test::Bytes;
using zep_test::dos_header;
using zep_test::rt_file_label;
using zep_test::rt_vol1;
using zep_test::Tape;
using zep_test::tape_mark;
using zep_test::TapeObject;

// The directory for the target is made one level deep, so `dir` has to exist first. A directory
// already there is kept, and a seed of the same name is replaced.
bool write_seed(const std::string& dir, const std::string& target, const std::string& name, const Tape& tape) {
  const std::string d = dir + "/" + target;
  ::mkdir(d.c_str(), 0777);
  const Bytes b = zep_test::tap_bytes(tape);
  std::ofstream out(d + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return static_cast<bool>(out);
}

// A literal passed here ends at its first NUL, so bytes holding a zero have to be built as a Bytes
// list instead.
Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }
TapeObject rec(Bytes b) { return {false, std::move(b)}; }

// --- Save sets ---

struct VmsFile {
  std::string name;
  Bytes recattr;
  Bytes data;
};

// One set of 2048-byte blocks: summary, then each file's record and one data record.
std::vector<TapeObject> vms_set(const std::string& set, const std::vector<VmsFile>& files, bool no_crc, bool xor_block) {
  std::vector<TapeObject> out;
  // `b` is the block being filled. Blocks are numbered from 1 in the order they go out.
  std::uint32_t number = 1;
  gen::Block b(2048, number, 1, set);
  const auto add = [&](unsigned type, const Bytes& d, std::uint32_t vbn) {
    // A record is never split: it goes whole into the open block or starts the next one. 32 bytes
    // are counted on top of its data, so 6 bytes of data still fit at `b.at` 2010 but not at 2011.
    // Data too long for an empty block has no place here.
    if (b.at + 16 + d.size() + 16 > 2048) {
      out.push_back(rec(b.sealed(no_crc)));
      b = gen::Block(2048, ++number, 1, set);
    }
    b.record(type, d, vbn);
  };
  add(1, gen::summary(set, 2048, xor_block ? 2 : 0), 0);
  for (const VmsFile& f : files) {
    add(3, gen::file_record(f.name, f.recattr, 0x007C95674BEB4000ull), 0);
    add(4, f.data, 1);
  }
  // `add` seals a block only when the next record does not fit, so the last one is still open
  // here.
  out.push_back(rec(b.sealed(no_crc)));
  // The XOR block takes the next number and is built with 2 where the data blocks have 1; no
  // records are added to it.
  if (xor_block) out.push_back(rec(gen::Block(2048, ++number, 2, set).sealed(no_crc)));
  return out;
}

// Each pair is a column from 0 and its text. Set 2 with 3 blocks gets "0002" at 31 and "000003" at
// 54. The name has 17 columns before "VMSTAP" at 21.
TapeObject vms_label(const char* id, const std::string& name, int seq, std::size_t blocks) {
  char s[16], n[24];
  std::snprintf(s, sizeof s, "%04d", seq);
  std::snprintf(n, sizeof n, "%06zu", blocks);
  return ansi_label({{0, id}, {4, name}, {21, "VMSTAP"}, {27, "0001"}, {31, s}, {35, "0001"}, {39, "00"},
                     {41, " 94359"}, {47, " 00000"}, {54, n}, {60, "DECVMSBACKUP"}});
}

Tape vms_volume(const std::vector<std::pair<std::string, std::vector<TapeObject>>>& sets) {
  Tape t{ansi_label({{0, "VOL1"}, {4, "VMSTAP"}, {79, "3"}})};
  int seq = 1;
  for (const auto& set : sets) {
    const std::string& name = set.first;
    const std::vector<TapeObject>& blocks = set.second;
    // Four labels and the mark that ends them. The header group gives 0 blocks, the trailer group
    // the real count, XOR block included.
    const auto group = [&](const char* l1, const char* l2, const char* l3, const char* l4, std::size_t n) {
      t.push_back(vms_label(l1, name, seq, n));
      t.push_back(ansi_label({{0, l2}, {4, "F0204802048"}, {50, "00"}}));
      t.push_back(ansi_label({{0, l3}}));
      t.push_back(ansi_label({{0, l4}}));
      t.push_back(tape_mark());
    };
    group("HDR1", "HDR2", "HDR3", "HDR4", 0);
    t.insert(t.end(), blocks.begin(), blocks.end());
    t.push_back(tape_mark());
    group("EOF1", "EOF2", "EOF3", "EOF4", blocks.size());
    ++seq;
  }
  // The last trailer group already ended in a mark, so this makes two in a row, the end of the
  // volume.
  t.push_back(tape_mark());
  return t;
}

void vms_seeds(const std::string& dir) {
  // VAR records: a length word, the record, a pad byte to even; VFC: the control area first.
  const Bytes var = {5, 0, 'H', 'E', 'L', 'L', 'O', 0, 0, 0, 2, 0, 'O', 'K', 0xFF, 0xFF};
  // The length 7 covers the two control bytes and "LINE1"; being odd, it is followed by a pad
  // byte. FF FF ends the records.
  const Bytes vfc = {7, 0, 1, 0x8D, 'L', 'I', 'N', 'E', '1', 0, 0xFF, 0xFF};
  // The size given to `recattr` has to equal the bytes of data: the STREAM text is 5 + 5 + 2 = 12.
  const std::vector<VmsFile> formats = {
      {"[USER.SUB]VAR.TXT;1", gen::recattr(2, 2, 80, 1, static_cast<unsigned>(var.size())), var},
      {"[USER]VFC.LIS;2", gen::recattr(3, 4, 80, 1, static_cast<unsigned>(vfc.size()), 2), vfc},
      {"STREAM.TXT;3", gen::recattr(4, 2, 0, 1, 12), text("one\r\ntwo\r\n\xB0\xF1")},
      {"<DIR>LF.TXT;12", gen::recattr(5, 2, 0, 1, 8), text("one\ntwo\n")},
      {"FIXED.DAT;1", gen::recattr(1, 2, 4, 1, 8), text("ABCDEFGH")},
      {"RAW.BIN;1", gen::recattr(0, 0, 512, 1, 6), text("\x01\x02\x03\x04\x05\x06")},
  };
  write_seed(dir, "save_set", "formats.tap", vms_volume({{"FORMATS", vms_set("FORMATS", formats, false, false)}}));
  // The sets below pick from `formats` by position, so reordering the list changes what they hold.
  write_seed(dir, "save_set", "two_sets.tap",
             vms_volume({{"NOCRC", vms_set("NOCRC", {formats[0]}, true, true)},
                         {"SECOND", vms_set("SECOND", {formats[2], formats[4]}, false, false)}}));
}

// --- RT-11 and DOS-11 ---

void rt11_seeds(const std::string& dir) {
  Tape t{rt_vol1(false)};
  const struct {
    const char* name;
    const char* date;
    std::size_t blocks;
  } files[] = {{"SHORT.TXT", "126001", 1}, {"ANSI.DAT", " 85123", 2}, {"NODATE.SAV", "      ", 0}};
  int seq = 1;
  for (const auto& f : files) {
    t.push_back(rt_file_label("HDR1", f.name, seq, 0, f.date, false));
    t.push_back(ansi_label({{0, "HDR2"}, {4, "F0051200512"}}));
    t.push_back(tape_mark());
    // Each block has its own letter, 'a' then 'b', so swapped or repeated blocks show. NODATE.SAV
    // has none, which puts two marks in a row in the middle of the tape.
    for (std::size_t i = 0; i < f.blocks; ++i) t.push_back(rec(Bytes(512, static_cast<std::uint8_t>('a' + i))));
    t.push_back(tape_mark());
    t.push_back(rt_file_label("EOF1", f.name, seq, static_cast<long>(f.blocks), f.date, false));
    t.push_back(tape_mark());
    ++seq;
  }
  t.push_back(rt_file_label("HDR1", "", seq, 0, "126001", true));  // the empty entry ends the files
  t.push_back(tape_mark());
  t.push_back(tape_mark());
  write_seed(dir, "pdp_tapes", "labels80.tap", t);
}

void dos11_seeds(const std::string& dir) {
  constexpr std::uint16_t kUic = 0x6464, kProtection = 1;
  Tape t;
  // Nine letters need the 14-byte header; the 12-byte form used for SHORT has room for six.
  t.push_back(dos_header("LONGNAME9", "TXT", 56005, 14, kUic, kProtection));
  t.push_back(rec(Bytes(512, 'x')));
  // A record shorter than 512 bytes ends the file.
  t.push_back(rec(text("last")));
  t.push_back(tape_mark());
  // The deleted entry keeps its data and mark, which a reader has to pass to reach SHORT.
  t.push_back(dos_header("", "", 0, 14, kUic, kProtection));  // deleted
  t.push_back(rec(Bytes(512, 0)));
  t.push_back(tape_mark());
  t.push_back(dos_header("SHORT", "DAT", 1001, 12, kUic, kProtection));
  t.push_back(rec(text("ab")));
  t.push_back(tape_mark());
  t.push_back(tape_mark());
  write_seed(dir, "pdp_tapes", "headers.tap", t);
}

// --- Ладор copy tape ---

void lador_seeds(const std::string& dir) {
  using ladortest::Entry;
  const std::vector<Entry> entries = {{"AB", "PROG", "SOURCE", 1},
                                      {"AB", "HIDDEN", "TEXT", 1, false, 0x18},
                                      {"AB", "LIB01", "PAT001", 2, true},
                                      {"CD", "NOTE", "TEXT", 0}};
  // Matched to `entries` by position. The fourth value there is the length in 512-byte blocks,
  // rounded up: 300 gives 1, 512 gives 1, 700 gives 2 and empty data 0.
  const std::vector<Bytes> data = {Bytes(300, 'p'), Bytes(512, 'h'), Bytes(700, 'q'), Bytes()};
  write_seed(dir, "lador_copy_tape", "entries.tap", ladortest::copy_tape(entries, data));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_make_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  ::mkdir(dir.c_str(), 0777);
  vms_seeds(dir);
  rt11_seeds(dir);
  dos11_seeds(dir);
  lador_seeds(dir);
  return 0;
}
