// The EBCDIC table and the tape directory: the table against the published one, both
// directions for every code, and directories listed, searched, extended and read from tape.
#include <gtest/gtest.h>
#include <stdio.h>

#include <cstring>
#include <memory>
#include <string>

#include "lador/ebcdic.h"
#include "lador/tape_directory.h"
#include "platform/console/cp866.h"
#include "tests/files11/tape_rig.h"
#include "tests/lador/lador_tapes.h"

namespace {

using ladortest::Bytes;
using ladortest::Entry;

TEST(Ebcdic, TableIsThePublishedOne) {
  const std::vector<int> t = ladortest::table();
  for (int code = 0; code < 256; ++code)
    EXPECT_EQ(EBCDIC_TO_PC[static_cast<std::size_t>(code)], t[static_cast<std::size_t>(code)]) << code;
}

// Every code both ways: the reverse of a character is its lowest code, н is 0x9D, and a
// character outside the table has no code.
TEST(Ebcdic, EveryCodeBothWays) {
  const std::vector<int> t = ladortest::table();
  for (int c = 0; c < 256; ++c) {
    int lowest = -1;
    for (int code = 0; code < 256 && lowest < 0; ++code)
      if (t[static_cast<std::size_t>(code)] == c) lowest = code;
    if (c == 0xAD) lowest = 0x9D;
    EXPECT_EQ(pc_to_ebcdic_char(static_cast<std::uint8_t>(c)), lowest) << c;
    if (lowest >= 0) {
      EXPECT_EQ(ebcdic_to_pc_char(static_cast<std::uint8_t>(lowest)), c);
    }
  }
  EXPECT_EQ(pc_to_ebcdic_char('\''), 0x6B);
  EXPECT_EQ(pc_to_ebcdic_char('-'), 0x60);
  EXPECT_EQ(pc_to_ebcdic_char(static_cast<std::uint8_t>("Ф"_cp[0])), 0xBE);
  EXPECT_EQ(ebcdic_to_pc_char(0x8C), static_cast<std::uint8_t>("ф"_cp[0]));
  for (char c : {',', '_', '~'}) EXPECT_EQ(pc_to_ebcdic_char(static_cast<std::uint8_t>(c)), kNoEbcdic);
}

// The Latin letters and digits agree with the system's EBCDIC converter where it has one (its
// Cyrillic cells differ from this code, so only these rows are compared).
TEST(Ebcdic, LettersAndDigitsAgreeWithIconv) {
  FILE* p = ::popen("printf 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789' | "
                    "iconv -f ASCII -t IBM1025 2>/dev/null", "r");
  ASSERT_NE(p, nullptr);
  unsigned char buf[128];
  const std::size_t n = std::fread(buf, 1, sizeof buf, p);
  ::pclose(p);
  if (n != 62) GTEST_SKIP() << "iconv has no IBM1025 here";
  const char* text = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (std::size_t i = 0; i < n; ++i) {
    EXPECT_EQ(ebcdic_to_pc_char(buf[i]), static_cast<std::uint8_t>(text[i])) << text[i];
    EXPECT_EQ(pc_to_ebcdic_char(static_cast<std::uint8_t>(text[i])), buf[i]) << text[i];
  }
}

TEST(Ebcdic, Runs) {
  const std::uint8_t pat[] = {0xD7, 0xC1, 0xE3, 0xF0, 0xF1, 0xF2};
  char out[7];
  ebcdic_to_pc_n(out, pat, 6);
  EXPECT_STREQ(out, "PAT012");
  const std::uint8_t with_nul[] = {0xC1, 0x00, 0xC2};
  char three[4] = {'x', 'x', 'x', 'x'};
  ebcdic_to_pc_n(three, with_nul, 3);
  EXPECT_EQ(std::string(three, 4), std::string("A\0B\0", 4));

  std::uint8_t dest[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_TRUE(pc_to_ebcdic_n(dest, "AB", 6));
  EXPECT_EQ(Bytes(dest, dest + 6), (Bytes{0xC1, 0xC2, 3, 4, 5, 6}));
  EXPECT_FALSE(pc_to_ebcdic_n(dest, "A_", 6));
  EXPECT_EQ(dest[0], 0xC1);
}

// Directories in memory (a machine is needed for the DMA buffer).
class Directory : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.load({});
    buffer = std::make_unique<pc::DmaBuffer>(kTapeDirBytes);
    tape_dir_create(dir, rig.drive, *buffer);
  }
  void TearDown() override { buffer.reset(); }
  void set(const Bytes& image) { std::memcpy(dir.image(), image.data(), image.size()); }
  Bytes image() const { return Bytes(dir.image(), dir.image() + kTapeDirBytes); }
  std::string line(int i) const { return dir.lines[i]; }

  f11test::Rig rig;
  std::unique_ptr<pc::DmaBuffer> buffer;
  TapeDirectory dir;
};

TEST_F(Directory, ListsBothCodingsAndPassesHiddenEntries) {
  set(ladortest::directory({{"AB", "PROG", "SOURCE", 3},
                            {"AB", "BASE..", "PAT012", 1, true},
                            {"XY", "GONE", "TEXT", 9, false, 0x18},
                            {"XY", "DOC", "TEXT", 40000}}));
  tape_dir_list(dir);
  ASSERT_EQ(dir.count, 3);
  EXPECT_EQ(line(0), "PROG   SOURCE AB 3");
  EXPECT_EQ(line(1), "BASE.. PAT012 AB 1");
  EXPECT_EQ(line(2), "DOC    TEXT   XY 40000");
  EXPECT_STREQ(dir.entries[1].name1, "BASE..");
  EXPECT_STREQ(dir.entries[1].name2, "PAT012");
  EXPECT_STREQ(dir.entries[1].id, "AB");
  EXPECT_STREQ(dir.entries[2].name1, "DOC");
  // The hidden entry's tape file is still there: the one after it is tape file 4.
  EXPECT_EQ(dir.entries[2].tape_file, 4);
  // Sizes are unsigned: 40000 blocks add 40000 * 512.
  EXPECT_EQ(dir.total_bytes, (3u + 1u + 40000u) * 512u);
  EXPECT_EQ(tape_dir_count(dir), 4);

  set(ladortest::directory({}));
  tape_dir_list(dir);
  EXPECT_EQ(dir.count, 0);
  EXPECT_EQ(dir.total_bytes, 0u);
}

TEST_F(Directory, ControlBytesInNamesAreShownAsQuestionMarks) {
  set(ladortest::directory({{"AB", std::string("A\x1b[2J", 5), "TEXT", 1}}));
  tape_dir_list(dir);
  EXPECT_EQ(line(0), "A?[2J  TEXT   AB 1");
}

TEST_F(Directory, FindComparesInEachEntrysCoding) {
  set(ladortest::directory({{"AB", "PROG", "SOURCE", 3},
                            {"XY", "HID", "TEXT", 1, false, 0x18},
                            {"AB", "BASE..", "PAT012", 1, true}}));
  struct Case {
    const char *id, *n1, *n2;
    int found;
  } cases[] = {
      {"AB", "PROG  ", "SOURCE", 0},
      {"AB", "BASE..", "PAT012", 0},  // stored in EBCDIC, typed on the PC
      {"AB", "PROG", "TEXT", -1},
      {"ZZ", "PROG", "SOURCE", -1},
  };
  for (const Case& c : cases) {
    char id[3], n1[7], n2[7];
    std::strcpy(id, c.id);
    std::strcpy(n1, c.n1);
    std::strcpy(n2, c.n2);
    EXPECT_EQ(tape_dir_find(dir, id, n1, n2), c.found) << c.n1;
  }
  // The hidden entry's bytes are "HID" with a 0x18 in front: never a match.
  char id[3] = "XY", n1[7] = "\x18ID", n2[7] = "TEXT";
  EXPECT_EQ(tape_dir_find(dir, id, n1, n2), -1);
}

TEST_F(Directory, AddStoresBothCodingsAndMovesTheEndMarker) {
  tape_dir_clear(dir);
  EXPECT_EQ(image()[0], 0x5B);
  EXPECT_EQ(image()[1], 0x40);
  tape_dir_count(dir);
  ASSERT_EQ(tape_dir_add(dir, "AB", "PROG", "SOURCE", 2), 1);
  ASSERT_EQ(tape_dir_add(dir, "AB", "BASE..", "PAT012", 7), 1);
  const Bytes b = image();
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 20),
            (Bytes{'P', 'R', 'O', 'G', ' ', ' ', 'S', 'O', 'U', 'R', 'C', 'E', 0xF0, 0xF0, 0xF0,
                   0xF1, 'A', 'B', 2, 0}));
  EXPECT_EQ(Bytes(b.begin() + 20, b.begin() + 40),
            (Bytes{0xC2, 0xC1, 0xE2, 0xC5, 0x4B, 0x4B, 0xD7, 0xC1, 0xE3, 0xF0, 0xF1, 0xF2, 0xF0,
                   0xF0, 0xF0, 0xF2, 0xC1, 0xC2, 7, 0}));
  EXPECT_EQ(b[40], 0x5B);
  tape_dir_list(dir);
  EXPECT_EQ(line(1), "BASE.. PAT012 AB 7");

  for (int n = 3; n <= 7; ++n) tape_dir_add(dir, "AB", "F", "X", 0);
  const Bytes seven = image();
  EXPECT_EQ(Bytes(seven.begin() + 132, seven.begin() + 136), (Bytes{0xF0, 0xF0, 0xF0, 0xF7}));
}

TEST_F(Directory, TheTwentyFifthAndTheHundredthEntry) {
  tape_dir_clear(dir);
  tape_dir_count(dir);
  for (int n = 1; n <= 25; ++n) ASSERT_EQ(tape_dir_add(dir, "AB", "F", "X", 1), 1);
  const Bytes first = image();
  EXPECT_EQ(Bytes(first.begin() + 500, first.begin() + 512), Bytes(12, 0x18));
  EXPECT_EQ(first[512], 0x5B);
  for (int n = 26; n <= 100; ++n) ASSERT_EQ(tape_dir_add(dir, "AB", "F", "X", 1), 1);
  EXPECT_EQ(image()[2036], 0x5B);
  EXPECT_EQ(image()[2037], 0x40);
  // A full directory takes no 101st entry and stays as it was.
  EXPECT_TRUE(tape_dir_full(dir));
  const Bytes before = image();
  EXPECT_EQ(tape_dir_add(dir, "AB", "G", "X", 1), -1);
  EXPECT_EQ(image(), before);
  tape_dir_list(dir);
  EXPECT_EQ(dir.count, 100);
  char id[3] = "AB", n1[7] = "ZZ", n2[7] = "X";
  EXPECT_EQ(tape_dir_find(dir, id, n1, n2), 1);
}

// A PAT name with a character EBCDIC lacks, and a Name1 whose stored first byte would read as
// the end marker ('[' in CP866, '$' in EBCDIC) or the hidden mark: nothing is added.
TEST_F(Directory, NamesThatCannotBeStoredAreRefused) {
  const char* const cases[][2] = {{"A_B...", "PAT012"}, {"[AB", "DAT"}, {"$AB...", "PAT012"}, {"\x18" "AB", "DAT"}};
  for (const auto& c : cases) {
    tape_dir_clear(dir);
    tape_dir_count(dir);
    EXPECT_EQ(tape_dir_add(dir, "AB", c[0], c[1], 1), -1) << c[0];
    EXPECT_EQ(dir.count, 0) << c[0];
    EXPECT_EQ(image()[0], 0x5B) << c[0];
  }
  // '$' is an ordinary first character of a name stored in CP866.
  EXPECT_EQ(tape_dir_add(dir, "AB", "$AB", "DAT", 1), 1);
}

// Reading from tape: the four records, and the two ways a directory can be malformed.
TEST(DirectoryRead, FromTape) {
  const Bytes good = ladortest::directory({{"AB", "PROG", "SOURCE", 0}});
  auto records = [&](int n, std::size_t last) {
    zep_test::Tape t;
    for (int r = 0; r < n; ++r) {
      Bytes b(good.begin() + r * 512, good.begin() + (r + 1) * 512);
      if (r == n - 1) b.resize(last);
      t.push_back(ladortest::rec(b));
    }
    t.push_back(ladortest::mark());
    return t;
  };
  struct Case {
    int records;
    std::size_t last;
    int result;
  } cases[] = {{4, 512, 1}, {3, 512, -1}, {4, 500, -1}};
  for (const Case& c : cases) {
    f11test::Rig rig;
    rig.load(records(c.records, c.last));
    auto buf = std::make_unique<pc::DmaBuffer>(kTapeDirBytes);
    TapeDirectory dir;
    tape_dir_create(dir, rig.drive, *buf);
    EXPECT_EQ(tape_dir_read(dir), c.result) << c.records << " " << c.last;
    if (c.result == 1) {
      EXPECT_TRUE(rig.errors.empty());
      EXPECT_EQ(dir.count, 1);
    } else {
      ASSERT_EQ(rig.errors.size(), 1u);
      EXPECT_EQ(rig.errors[0], " Недопустимая структура каталога МЛ "_cpv);
      EXPECT_EQ(dir.count, 0);
    }
    buf.reset();
    rig.stop();
  }
}

}  // namespace
