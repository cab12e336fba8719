#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dravin/backup/backup_catalog.h"
#include "dravin/backup/backup_format.h"
#include "tests/backup/backup_fixture.h"

namespace {

TEST(BackupHeader, FileNumberAsTwoEbcdicDigits) {
  struct Case { int number; std::uint8_t d1, d2; };
  for (const Case c : {Case{1, 0xF0, 0xF1}, Case{7, 0xF0, 0xF7}, Case{42, 0xF4, 0xF2},
                       Case{100, 0xF1, 0xF0}, Case{123, 0xF1, 0xF2}}) {
    std::uint8_t h[512];
    std::memset(h, 0xAA, sizeof h);
    backup_make_header(h, c.number, 17);
    EXPECT_EQ(std::vector<std::uint8_t>(h, h + 512), bktest::header(17, c.d1, c.d2)) << c.number;
  }
}

TEST(BackupHeader, OnlyTheMarkedBytesMakeAHeader) {
  const bktest::Bytes good = bktest::header(5);
  EXPECT_EQ(backup_header_blocks(good.data(), 512), 5);
  EXPECT_EQ(backup_header_blocks(good.data(), 6), 5);
  EXPECT_EQ(backup_header_blocks(good.data(), 5), -1);  // too short for N
  for (const std::size_t at : {0u, 1u, 4u}) {
    bktest::Bytes bad = good;
    bad[at] ^= 0x01;
    EXPECT_EQ(backup_header_blocks(bad.data(), 512), -1) << at;
  }
  // The first record of a copy-tape file: EBCDIC text, byte 5 0xF1 would give N = 241.
  bktest::Bytes copy(512, 0x40);
  for (std::size_t i = 0; i < 6; ++i) copy[i] = 0xF1;
  EXPECT_EQ(backup_header_blocks(copy.data(), 512), -1);
}

TEST(BackupCatalog, BlocksForFileCounts) {
  for (const auto& [n, blocks] : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {21, 1}, {22, 2}, {337, 17}})
    EXPECT_EQ(backup_catalog_blocks_for(n), blocks) << n;
}

TEST(BackupNames, SplitPcName) {
  struct Case { const char* pc; const char* name1; const char* name2; };
  for (const Case c : {Case{"PROG.SRC", "PROG  ", "SOURCE"}, Case{"A.SOU", "A     ", "SOURCE"},
                       Case{"NOTE.TXT", "NOTE  ", "TEXT  "}, Case{"README", "README", "      "},
                       Case{"LONGNAME.PAS", "LONGNA", "PAS   "}, Case{"X.ABCDEFGH", "X     ", "ABCDEF"},
                       Case{"NOTE.txt", "NOTE  ", "txt   "}, Case{"A.B.C", "A     ", "B.C   "}}) {
    char n1[6], n2[6];
    split_pc_name(c.pc, n1, n2);
    EXPECT_EQ(std::string(n1, 6), c.name1) << c.pc;
    EXPECT_EQ(std::string(n2, 6), c.name2) << c.pc;
  }
}

TEST(BackupNames, EntryToPcName) {
  struct Case { const char* name1; const char* name2; const char* pc; };
  for (const Case c : {Case{"PROG", "SOURCE", "PROG.SOU"}, Case{"PROG", "PAT012", "PROG.012"},
                       Case{"PROG", "FOR", "PROG.FOR"}, Case{"A.B+D", "FOR", "A$B$D.FOR"},
                       Case{"NOTE", "TEXT", "NOTE.TXT"}, Case{"NOTE", "TEXTAB", "NOTE.TXT"},
                       Case{"X", "ASSEMB", "X.ASM"}, Case{"X", "OBJECT", "X.OBJ"},
                       Case{"README", "", "README"}, Case{"P", "PAT", "P"},
                       Case{"P", "PAT1.2", "P$1.2"}}) {
    EXPECT_EQ(backup_entry_pc_name(c.name1, c.name2), c.pc) << c.name1 << " " << c.name2;
  }
}

// Catalogue entries as the builder writes them, read back with the fixture's layout.
struct Built {
  int size, start;
  std::string name1, name2, id;
};
std::vector<Built> decode(const std::uint8_t* b) {
  std::vector<Built> out;
  for (int s = 0; s < 21; ++s) {
    const std::uint8_t* p = b + s * 24;
    if ((p[0] | p[1]) == 0) break;
    out.push_back({p[0] | p[1] << 8, p[2] | p[3] << 8, std::string(reinterpret_cast<const char*>(p + 4), 6),
                   std::string(reinterpret_cast<const char*>(p + 10), 6),
                   std::string(reinterpret_cast<const char*>(p + 16), 2)});
    for (int z = 18; z < 24; ++z) EXPECT_EQ(p[z], 0);
  }
  return out;
}

TEST(BackupBuilder, MarkedFilesInOrderWithGrowingStarts) {
  const std::vector<std::string> names = {"a.txt", "SKIP.ME", "b.src", "EMPTY", "C"};
  const std::vector<const char*> table = {names[0].c_str(), names[1].c_str(), names[2].c_str(),
                                          names[3].c_str(), names[4].c_str()};
  const std::vector<std::uint64_t> sizes = {1000, 5, 512, 0, 1};
  const std::vector<std::uint16_t> marks = {0, 1, 0, 0, 0};
  BackupBuilder b;
  backup_builder_begin(b, "Q", table.data(), sizes.data(), marks.data(), 5);
  std::uint8_t block[512];
  ASSERT_EQ(backup_builder_next_block(b, block), 1);
  const std::vector<Built> got = decode(block);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].size, 2);
  EXPECT_EQ(got[0].start, 0);
  EXPECT_EQ(got[0].name1, "A     ");  // upper-cased before the split
  EXPECT_EQ(got[0].name2, "TEXT  ");
  EXPECT_EQ(got[0].id, "Q ");
  EXPECT_EQ(got[1].name2, "SOURCE");
  EXPECT_EQ(got[1].start, 2);
  EXPECT_EQ(got[2].size, 1);  // an empty file keeps its place with one zero block
  EXPECT_EQ(got[2].start, 3);
  EXPECT_EQ(got[3].start, 4);
  for (int i = 4 * 24; i < 512; ++i) EXPECT_EQ(block[i], 0) << i;
  EXPECT_EQ(backup_builder_next_block(b, block), -1);
}

TEST(BackupBuilder, TwentyTwoFilesMakeTwoBlocks) {
  std::vector<std::string> names;
  for (int i = 0; i < 22; ++i) names.push_back("F" + std::to_string(i));
  std::vector<const char*> table;
  for (const auto& n : names) table.push_back(n.c_str());
  const std::vector<std::uint64_t> sizes(22, 513);
  const std::vector<std::uint16_t> marks(22, 0);
  BackupBuilder b;
  backup_builder_begin(b, "AB", table.data(), sizes.data(), marks.data(), 22);
  std::uint8_t block[512];
  ASSERT_EQ(backup_builder_next_block(b, block), 1);
  EXPECT_EQ(decode(block).size(), 21u);
  ASSERT_EQ(backup_builder_next_block(b, block), 1);
  const auto second = decode(block);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].start, 42);
  EXPECT_EQ(second[0].name1, "F21   ");
  EXPECT_EQ(backup_builder_next_block(b, block), -1);
}

TEST(BackupBuilder, PlanRefusesWhatTheCatalogueCannotHold) {
  struct Case { std::vector<std::string> names; std::vector<std::uint64_t> sizes; int result; std::string bad; };
  const std::uint64_t max = 65535ull * 512;
  for (const Case& c : {Case{{"A", "B"}, {1, max}, 2, ""},
                        Case{{"A B"}, {1}, -1, "A B"},
                        Case{{"BIG"}, {max + 1}, -1, "BIG"},
                        Case{{"A", "B", "C"}, {max, 512, 1}, -1, "C"}}) {
    std::vector<const char*> table;
    for (const auto& n : c.names) table.push_back(n.c_str());
    const std::vector<std::uint16_t> marks(c.names.size(), 0);
    std::string why, bad;
    EXPECT_EQ(backup_plan_check(table.data(), c.sizes.data(), marks.data(),
                                static_cast<int>(c.names.size()), why, bad), c.result);
    EXPECT_EQ(bad, c.bad);
    EXPECT_EQ(why.empty(), c.result >= 0);
  }
}

}  // namespace
