// Files between copy tapes and the PC: the tapes written are compared with tapes built from the
// layout, the files read back with the originals, the checksums with a plain word sum.
#include "lador/copy_transfer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lador/tape_directory.h"
#include "platform/console/cp866.h"
#include "tests/common/box_script.h"
#include "tests/common/files.h"
#include "tests/files11/tape_rig.h"
#include "tests/lador/lador_tapes.h"
#include "toolkit/window_stack.h"

namespace {

using ladortest::Bytes;
using ladortest::Entry;
using ladortest::padded;
using zep_test::Tape;

using zep_test::BoxScript;
constexpr std::uint16_t kEnter = BoxScript::kEnter, kTab = BoxScript::kTab;

TEST(CopyNames, TapeToPc) {
  struct Case {
    const char *n1, *n2, *pc;
  } cases[] = {
      {"TEST", "PAS", "TEST.PAS"},  {"A.B", "TEXT", "A$B.TXT"},   {"BASE..", "PAT012", "BASE12.PAT"},
      {"X.....", "PAT012", "X12.PAT"}, {"A+B", "OBJ005", "A$B05.OBJ"}, {"PROG", "SOURCE", "PROG.SOU"},
      {"M", "ASSEMB", "M.ASM"},      {"NOTYPE", "", "NOTYPE"},    {"A.B.C", "DATAXX", "A$B$C.DAT"},
  };
  for (const Case& c : cases) EXPECT_EQ(tape_name_to_pc_name(c.n1, c.n2), c.pc) << c.n1;
}

class Transfer : public ::testing::Test {
 protected:
  void SetUp() override {
    in_dir = rig.folder("in");
    out_dir = rig.folder("out");
  }
  void TearDown() override {
    window_stack().close_all();
    dir_buf.reset();
    buf.reset();
    rig.stop();
  }
  void load(const Tape& t, const std::string& faults = "") {
    dir_buf.reset();
    buf.reset();
    rig.load(t, faults);
    dir_buf = std::make_unique<pc::DmaBuffer>(kTapeDirBytes);
    buf = std::make_unique<pc::DmaBuffer>(kCopyBufferSize);
    tape_dir_create(dir, rig.drive, *dir_buf);
    copy_transfer_create(xfer, rig.drive, *buf);
  }
  void answer(std::initializer_list<std::uint16_t> keys) { boxes.answer(keys); }
  void type(std::string_view text) { boxes.type(text); }
  void make_file(const std::string& name, const Bytes& b) { f11test::write_bytes(in_dir + "/" + name, b); }
  int copy_to(const std::vector<std::string>& files, const char* id = "AB") {
    std::vector<const char*> names;
    std::vector<std::uint64_t> sizes;
    std::vector<std::uint16_t> marks;
    for (const std::string& n : files) {
      names.push_back(n.c_str());
      struct stat st {};
      ::stat((in_dir + "/" + n).c_str(), &st);
      sizes.push_back(static_cast<std::uint64_t>(st.st_size));
      marks.push_back(0);
    }
    return copy_files_to_tape(xfer, dir, in_dir, names.data(), sizes.data(), static_cast<int>(files.size()),
                              marks.data(), id);
  }
  // Reads the directory and copies the listed entries whose indexes are given.
  int copy_from(std::initializer_list<int> which) {
    if (tape_dir_read(dir) < 0) return -1;
    std::vector<std::uint16_t> marks(kTapeDirMax, 1);
    for (int i : which) marks[static_cast<std::size_t>(i)] = 0;
    return copy_files_from_tape(xfer, dir.entries, dir.count, marks.data(), out_dir);
  }
  Bytes out_file(const std::string& name) { return f11test::read_bytes(out_dir + "/" + name); }
  bool out_exists(const std::string& name) { return ::access((out_dir + "/" + name).c_str(), F_OK) == 0; }
  std::vector<std::string> out_names() { return zep_test::names_in(out_dir); }
  Tape empty_tape() { return ladortest::copy_tape({}, {}); }

  f11test::Rig rig;
  std::unique_ptr<pc::DmaBuffer> dir_buf, buf;
  TapeDirectory dir;
  CopyTransfer xfer;
  BoxScript boxes;
  std::string in_dir, out_dir;
};

TEST_F(Transfer, PcToTapeNames) {
  load(empty_tape());
  struct Case {
    const char* pc;
    const char *n1, *n2;  // null: refused
  } cases[] = {
      {"TEST.PAS", "TEST  ", "PAS   "},   {"test.pas", "TEST  ", "PAS   "},
      {"BASE12.PAT", "BASE..", "PAT012"}, {"X12.PAT", "X.....", "PAT012"},
      {"12.PAT", nullptr, nullptr},       {"AB1X.PAT", nullptr, nullptr},
      {"A.SRC", "A     ", "SOURCE"},      {"LONGNAME.TXT", "LONGNA", "TEXT  "},
      {"NODOT", "NODOT ", "      "},      {"A.LONGEXT", "A     ", "LONGEX"},
      {"A B.TXT", nullptr, nullptr},      {"A_B12.PAT", nullptr, nullptr},
      {"A_B12.OBJ", "A_B...", "OBJ012"},
  };
  int refused = 0;
  for (const Case& c : cases) {
    char n1[7] = {}, n2[7] = {};
    const int r = pc_name_to_tape_name(c.pc, n1, n2);
    if (!c.n1) {
      EXPECT_EQ(r, -1) << c.pc;
      ++refused;
      continue;
    }
    EXPECT_EQ(r, 1) << c.pc;
    EXPECT_STREQ(n1, c.n1) << c.pc;
    EXPECT_STREQ(n2, c.n2) << c.pc;
  }
  ASSERT_EQ(rig.errors.size(), static_cast<std::size_t>(refused));
  EXPECT_EQ(rig.errors[0], " Недопустимый формат PAT или OBJ имени "_cpv);
}

// PC files to an empty tape, byte for byte as the layout gives them; then back to the PC and
// their checksums.
TEST_F(Transfer, RoundTrip) {
  const Bytes pas = ladortest::pattern(1000, 1), empty, odd = ladortest::pattern(513, 2),
              pat = ladortest::pattern(600, 3);
  make_file("TEST.PAS", pas);
  make_file("EMPTY.TXT", empty);
  make_file("ODD.DAT", odd);
  make_file("BASE12.PAT", pat);
  load(empty_tape());
  ASSERT_EQ(copy_to({"TEST.PAS", "EMPTY.TXT", "ODD.DAT", "BASE12.PAT"}), 4);
  EXPECT_TRUE(rig.errors.empty());
  const Tape expected = ladortest::copy_tape({{"AB", "TEST", "PAS", 2},
                                              {"AB", "EMPTY", "TEXT", 0},
                                              {"AB", "ODD", "DAT", 2},
                                              {"AB", "BASE..", "PAT012", 2, true}},
                                             {pas, empty, odd, pat});
  EXPECT_EQ(rig.tape(), expected);

  ASSERT_EQ(copy_from({0, 1, 2, 3}), 1);
  EXPECT_EQ(out_names(), (std::vector<std::string>{"BASE12.PAT", "EMPTY.TXT", "ODD.DAT", "TEST.PAS"}));
  EXPECT_EQ(out_file("TEST.PAS"), padded(pas));
  EXPECT_EQ(out_file("EMPTY.TXT"), Bytes());
  EXPECT_EQ(out_file("ODD.DAT"), padded(odd));
  EXPECT_EQ(out_file("BASE12.PAT"), padded(pat));

  std::vector<std::uint16_t> marks(kTapeDirMax, 0);
  char texts[kTapeDirMax][6] = {};
  std::uint16_t total = 0;
  std::vector<int> shown;
  ASSERT_EQ(checksum_tape_files(xfer, marks.data(), dir.entries, dir.count, texts, total,
                                [&](int i) { shown.push_back(i); }), 1);
  std::uint16_t want_total = 0;
  const Bytes files[] = {pas, empty, odd, pat};
  for (int i = 0; i < 4; ++i) {
    char want[8];
    std::snprintf(want, sizeof want, "%5u", ladortest::word_sum(files[i]));
    EXPECT_STREQ(texts[i], want) << i;
    want_total = ladortest::word_sum(Bytes{static_cast<std::uint8_t>(want_total & 0xFF),
                                           static_cast<std::uint8_t>(want_total >> 8),
                                           static_cast<std::uint8_t>(ladortest::word_sum(files[i]) & 0xFF),
                                           static_cast<std::uint8_t>(ladortest::word_sum(files[i]) >> 8)});
  }
  EXPECT_EQ(total, want_total);
  EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3}));
}

// A second copy appends behind the files already there, numbering on from the directory.
TEST_F(Transfer, AppendsAfterTheFilesThere) {
  const Bytes a = ladortest::pattern(512, 4), b = ladortest::pattern(100, 5);
  make_file("B.DAT", b);
  load(ladortest::copy_tape({{"XY", "A", "DAT", 1}, {"XY", "H", "DAT", 0, false, 0x18}}, {a, {}}));
  ASSERT_EQ(copy_to({"B.DAT"}, "ABCD"), 1);
  EXPECT_EQ(rig.tape(), ladortest::copy_tape({{"XY", "A", "DAT", 1},
                                              {"XY", "H", "DAT", 0, false, 0x18},
                                              {"AB", "B", "DAT", 1}},
                                             {a, {}, b}));
}

// A hidden entry still owns its tape file: the entry after it reads the right one.
TEST_F(Transfer, ReadsTheTapeFileOfTheEntryPastAHiddenOne) {
  const Bytes a = ladortest::pattern(512, 6), h = ladortest::pattern(512, 7), c = ladortest::pattern(700, 8);
  load(ladortest::copy_tape({{"AB", "A", "DAT", 1}, {"AB", "H", "DAT", 1, false, 0x18}, {"AB", "C", "DAT", 2}},
                            {a, h, c}));
  ASSERT_EQ(copy_from({1}), 1);
  EXPECT_EQ(out_file("C.DAT"), padded(c));
  EXPECT_EQ(out_names(), std::vector<std::string>{"C.DAT"});
}

// Names from the tape never leave the chosen directory nor carry control bytes out.
TEST_F(Transfer, HostileTapeNamesStayInTheDirectory) {
  const Bytes x = ladortest::pattern(512, 20);
  load(ladortest::copy_tape({{"AB", "..", "", 1}, {"AB", "../A", "TEXT", 1}, {"AB", "\x1b[2J", "DAT", 1}},
                            {x, x, x}));
  ASSERT_EQ(copy_from({0, 1, 2}), 1);
  EXPECT_EQ(out_names(), (std::vector<std::string>{"$$_A.TXT", "$.", "_[2J.DAT"}));
}

// A file shorter than its directory entry: the message, no PC file, and the copy stops there.
TEST_F(Transfer, UnexpectedEndKeepsNoFileAndStops) {
  const Bytes a = ladortest::pattern(512, 9), b = ladortest::pattern(512, 10);
  load(ladortest::copy_tape({{"AB", "A", "DAT", 3}, {"AB", "B", "DAT", 1}}, {a, b}));
  EXPECT_EQ(copy_from({0, 1}), -1);
  ASSERT_EQ(rig.errors.size(), 1u);
  EXPECT_EQ(rig.errors[0], " Неожиданный конец файла "_cpv);
  EXPECT_TRUE(out_names().empty());

  // The checksum of such a file is never shown.
  std::vector<std::uint16_t> marks(kTapeDirMax, 0);
  char texts[kTapeDirMax][6] = {};
  std::uint16_t total = 0;
  EXPECT_EQ(checksum_tape_files(xfer, marks.data(), dir.entries, dir.count, texts, total, {}), -1);
  EXPECT_STREQ(texts[0], "");
}

TEST_F(Transfer, ExistingPcFile) {
  const Bytes a = ladortest::pattern(512, 11);
  load(ladortest::copy_tape({{"AB", "A", "DAT", 1}}, {a}));
  f11test::write_bytes(out_dir + "/A.DAT", Bytes{'o', 'l', 'd'});
  answer({kTab, kEnter});  // " ~Нет ": skipped
  ASSERT_EQ(copy_from({0}), 1);
  EXPECT_EQ(out_file("A.DAT"), (Bytes{'o', 'l', 'd'}));
  answer({kEnter, kTab, kEnter});  // " ~Да  ", then " ~Прервать " in the name box: skipped
  ASSERT_EQ(copy_from({0}), 1);
  EXPECT_EQ(out_file("A.DAT"), (Bytes{'o', 'l', 'd'}));
  answer({kEnter, kTab, kTab, kEnter});  // " ~Да  " and the name as it is: overwritten
  ASSERT_EQ(copy_from({0}), 1);
  EXPECT_EQ(out_file("A.DAT"), a);

  // A link planted where the file goes is refused unasked, never followed out of the directory.
  ::unlink((out_dir + "/A.DAT").c_str());
  ASSERT_EQ(::symlink(rig.path("outside").c_str(), (out_dir + "/A.DAT").c_str()), 0);
  EXPECT_EQ(copy_from({0}), -1);
  EXPECT_NE(::access(rig.path("outside").c_str(), F_OK), 0);
}

// A FIFO or a directory under the name is refused before any question and never opened (a FIFO
// without a reader would block); temporaries that killed runs left in the directory go.
TEST_F(Transfer, AnythingButAFileUnderTheNameIsRefusedBeforeTheQuestion) {
  const Bytes a = ladortest::pattern(512, 14);
  load(ladortest::copy_tape({{"AB", "A", "DAT", 1}}, {a}));
  const std::string stale = zep_test::dead_run_temporary_name();
  f11test::write_bytes(out_dir + "/" + stale, Bytes{'x'});
  ASSERT_EQ(::mkfifo((out_dir + "/A.DAT").c_str(), 0644), 0);
  EXPECT_EQ(copy_from({0}), -1);  // no answer is scripted: a question would fail the test
  ASSERT_EQ(rig.errors.size(), 1u);
  EXPECT_EQ(rig.errors[0].rfind(" Ошибка создания файла "_cp + out_dir + "/A.DAT: ", 0), 0u) << rig.errors[0];

  ::unlink((out_dir + "/A.DAT").c_str());
  ::mkdir((out_dir + "/A.DAT").c_str(), 0777);
  EXPECT_EQ(copy_from({0}), -1);
  EXPECT_EQ(rig.errors.size(), 2u);

  ::rmdir((out_dir + "/A.DAT").c_str());
  ASSERT_EQ(copy_from({0}), 1);
  EXPECT_EQ(out_names(), std::vector<std::string>{"A.DAT"});
}

// A name already on the tape: declined, or renamed; a new name that exists is asked again.
TEST_F(Transfer, NameOnTapeAlready) {
  const Bytes a = ladortest::pattern(512, 12), n = ladortest::pattern(30, 13);
  make_file("A.DAT", n);
  make_file("C.DAT", n);
  load(ladortest::copy_tape({{"AB", "A", "DAT", 1}}, {a}));
  const Tape before = rig.tape();
  answer({kTab, kEnter});  // " ~Нет "
  EXPECT_EQ(copy_to({"A.DAT"}), 0);
  EXPECT_EQ(rig.tape(), before);

  // Asked: yes, "AB A DAT" (exists), asked again: yes, "CD NEW DAT". Then C.DAT goes in with
  // the shared ID again.
  answer({kEnter});
  type("AB A DAT");
  answer({kTab, kTab, kEnter, kEnter});
  type("CD NEW DAT");
  answer({kTab, kTab, kEnter});
  EXPECT_EQ(copy_to({"A.DAT", "C.DAT"}), 2);
  EXPECT_EQ(rig.tape(), ladortest::copy_tape({{"AB", "A", "DAT", 1}, {"CD", "NEW", "DAT", 1}, {"AB", "C", "DAT", 1}},
                                             {a, n, n}));
}

TEST_F(Transfer, FullDirectoryIsRefusedCleanly) {
  std::vector<Entry> entries;
  for (int i = 0; i < kTapeDirMax; ++i) entries.push_back({"AB", "F" + std::to_string(i), "DAT", 0});
  make_file("NEW.DAT", ladortest::pattern(10, 14));
  load(ladortest::copy_tape(entries, {}));
  const Tape before = rig.tape();
  EXPECT_EQ(copy_to({"NEW.DAT"}), 0);
  ASSERT_EQ(rig.errors.size(), 1u);
  EXPECT_EQ(rig.errors[0], " Каталог МЛ заполнен "_cpv);
  EXPECT_EQ(rig.tape(), before);
}

// Names whose first stored byte would end the directory are refused; the others go on.
TEST_F(Transfer, NamesThatWouldReadAsMarkersAreRefused) {
  const Bytes x = ladortest::pattern(10, 17);
  for (const char* name : {"[A].DAT", "$X12.PAT", "$B.DAT"}) make_file(name, x);
  load(empty_tape());
  EXPECT_EQ(copy_to({"[A].DAT", "$X12.PAT", "$B.DAT"}), 1);
  EXPECT_EQ(rig.errors, std::vector<std::string>(2, " Недопустимое имя файла "_cp));
  EXPECT_EQ(rig.tape(), ladortest::copy_tape({{"AB", "$B", "DAT", 1}}, {x}));
}

TEST_F(Transfer, TooLargeFileIsRefusedBeforeWriting) {
  const std::string big = in_dir + "/BIG.DAT";
  f11test::write_bytes(big, {});
  ASSERT_EQ(::truncate(big.c_str(), 32 * 1024 * 1024), 0);
  load(empty_tape());
  const Tape before = rig.tape();
  EXPECT_EQ(copy_to({"BIG.DAT"}), 0);
  ASSERT_EQ(rig.errors.size(), 1u);
  EXPECT_EQ(rig.errors[0], " Файл слишком велик для МЛ "_cpv);
  EXPECT_EQ(rig.tape(), before);
}

// A write that fails inside the second file, or on its header (the bad record stays where it
// was written): the first stays, listed; the second is cut off at its start by the end marks.
TEST_F(Transfer, FailureInsideAFileLeavesTheCompletedOnesListed) {
  const Bytes a = ladortest::pattern(600, 15), b = ladortest::pattern(2000, 16);
  make_file("A.DAT", a);
  make_file("B.DAT", b);
  // Directory 4 + mark, file 1: 3 records + mark; file 2's header is object 9, its second data
  // record object 11.
  for (const char* faults : {"write at=11 always bad", "write at=9 always bad", "write at=9 always crc"}) {
    SCOPED_TRACE(faults);
    load(empty_tape(), faults);
    EXPECT_EQ(copy_to({"A.DAT", "B.DAT"}), -1);
    ASSERT_FALSE(rig.errors.empty());
    EXPECT_EQ(rig.tape(), ladortest::copy_tape({{"AB", "A", "DAT", 2}}, {a}));
  }
}

}  // namespace
