// The Files-11 tape commands against tapes built byte by byte: what initialisation and appends
// write, what the catalogue lists, what the copy from tape makes of VMS-style and foreign tapes,
// and how failures leave the volume.
#include "solvard/files11_tape.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "tests/files11/ops_fixture.h"

namespace {

using namespace f11test;

// Labels as this program writes them on 5 January 2026.
Obj vol1() { return label({{0, "VOL1PC"}, {50, "1"}, {79, "3"}}); }
Obj file1(const std::string& id, const std::string& name, const char* seq, const char* blocks) {
  return label({{0, id + "1"}, {4, name}, {21, "PC"}, {27, "0001"}, {31, seq}, {35, "000100"},
                {41, "026005"}, {47, " 00000"}, {54, blocks}, {60, "DECFILE11A"}});
}
Obj file2(const std::string& id, const char* fields, char cc) {
  return label({{0, id + "2"}, {4, fields}, {36, std::string(1, cc)}, {50, "00"}});
}
Obj file3(const std::string& id) { return label({{0, id + "3"}}); }

Tape empty_volume() {
  return {vol1(),  file1("HDR", "", "0000", "000000"), file2("HDR", "F0000000000", 'M'), mark(), mark(),
          file1("EOF", "", "0000", "000000"), file2("EOF", "F0000000000", 'M'), mark(), mark()};
}

// A whole file as written here.
void append_file(Tape& t, const std::string& name, const char* seq, char format,
                 const std::vector<Obj>& blocks) {
  char count[24];
  std::snprintf(count, sizeof count, "%06zu", blocks.size());
  const char* f2 = format == 'D' ? "D0204802048" : "F0204800512";
  const char cc = format == 'D' ? ' ' : 'M';
  t.insert(t.end(), {file1("HDR", name, seq, "000000"), file2("HDR", f2, cc), file3("HDR"), mark()});
  t.insert(t.end(), blocks.begin(), blocks.end());
  t.insert(t.end(), {mark(), file1("EOF", name, seq, count), file2("EOF", f2, cc), file3("EOF"), mark()});
}

std::set<std::string> files_in(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

std::string screen_row(int row, int col = 4, int n = 33) { return row_text(col, row, n); }

// The catalogue window of the dialog: a frameless window at 4,6-36,14.
struct ListWindow {
  ListWindow() : w(nullptr, nullptr, 4, 6, 36, 14, 0x70, ' ', FRAME_NONE, 0x70, true, nullptr) { w.open(); }
  Window w;
};

TEST_F(OpsTest, InitialisationIsByteExact) {
  load({});
  ASSERT_EQ(tape_initialize(tape), 1);
  rig.stop();
  EXPECT_EQ(rig.tape(), empty_volume());
}

TEST_F(OpsTest, AppendToAnEmptyVolumeAndBack) {
  load(empty_volume());
  make_file("abc.txt", "A\nBB\r\nCCC");
  std::string binary(1000, '\0');
  for (int i = 0; i < 1000; ++i) binary[i] = static_cast<char>(i * 7);
  make_file("DATA.BIN", binary);
  ProgressBar bar(nullptr, nullptr, 2, 18, 53, 19, 0x30, ' ', FRAME_SINGLE, 0x30, 0x3E, true);
  bar.open();
  ASSERT_EQ(copy_to({"abc.txt", "DATA.BIN"}, 1, &bar), 2);
  EXPECT_EQ(row_text(5, 18, 8), "DATA.BIN");  // the last file, its bar full
  EXPECT_EQ(ch_at(bar.right - 1, 19), 0xB0);
  EXPECT_TRUE(rig.errors.empty());
  rig.stop();

  // The first file replaces the empty volume's HDR1 and gets sequence 1.
  Tape expect{vol1()};
  append_file(expect, "ABC.TXT", "0001", 'D', {rec("0005A0006BB0007CCC")});
  append_file(expect, "DATA.BIN", "0002", 'F', {rec(binary + std::string(24, '\0'))});
  expect.insert(expect.end(), {mark(), mark()});
  EXPECT_EQ(rig.tape(), expect);

  load(expect);
  ListWindow list;
  int count = 0;
  std::uint64_t total = 0;
  tape_catalog(tape, &list.w, count, total);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(total, 4096u);
  EXPECT_EQ(screen_row(6), "ABC     .TXT       4    05/01/26 ");
  EXPECT_EQ(screen_row(7), "DATA    .BIN       4    05/01/26 ");

  Window progress(nullptr, nullptr, 2, 22, 54, 22, 0x30, ' ', FRAME_NONE, 0x30, true, nullptr);
  progress.open();
  answer({kEnter});
  input.on_wait.push_back([this] {
    // Asked about the second file: the window still names the first one.
    EXPECT_EQ(row_text(3, 22, 31), " Копирование файла "_cp + std::string("     ABC.TXT"));
    EXPECT_EQ(attr_at(3, 22), 0x31);
    input.keys.push_back(kEnter);
  });
  ASSERT_EQ(tape_copy_from(tape, "*.*", 0, out_dir, &progress), 1);
  EXPECT_EQ(row_text(3, 22, 19), std::string(19, ' '));  // cleared at the end
  EXPECT_EQ(out_file("ABC.TXT"), "A\r\nBB\r\nCCC\r\n");
  EXPECT_EQ(out_file("DATA.BIN"), binary + std::string(24, '\0'));
  EXPECT_TRUE(rig.errors.empty());
}

TEST_F(OpsTest, AppendAfterThreeFilesWithMixedLabels) {
  std::vector<TapeFile> files(3);
  files[0].id = "ONE.TXT", files[0].data = {rec("0007ONE")};
  files[1].id = "TWO.TXT", files[1].data = {rec("0007TWO")}, files[1].hdr4 = false;
  files[2].id = "THREE.TXT", files[2].data = {rec("0009THREE")};
  const Tape before = vms_tape(files);
  load(before);
  make_file("four.txt", "FOUR\n");
  ASSERT_EQ(copy_to({"four.txt"}), 1) << (rig.errors.empty() ? "" : cp866::to_utf8(rig.errors[0]));
  rig.stop();
  // Sequence 4, written over the first closing tape mark.
  Tape expect(before.begin(), before.end() - 1);
  append_file(expect, "FOUR.TXT", "0004", 'D', {rec("0008FOUR")});
  expect.insert(expect.end(), {mark(), mark()});
  EXPECT_EQ(rig.tape(), expect);

  load(expect);
  int count = 0;
  std::uint64_t total = 0;
  tape_catalog(tape, nullptr, count, total);
  EXPECT_EQ(count, 4);
  ASSERT_EQ(tape_copy_from(tape, "*", 1, out_dir, nullptr), 1);
  EXPECT_EQ(files_in(out_dir), (std::set<std::string>{"ONE.TXT", "TWO.TXT", "THREE.TXT", "FOUR.TXT"}));
  EXPECT_EQ(out_file("THREE.TXT"), "THREE\r\n");
  EXPECT_EQ(out_file("FOUR.TXT"), "FOUR\r\n");
}

TEST_F(OpsTest, ForeignLabelGroups) {
  // Only HDR1 and HDR2, as other ANSI writers make them; then HDR1-HDR4 with further labels and
  // large blocks; the catalogue takes the block length from HDR2.
  std::vector<TapeFile> files(2);
  files[0].id = "PLAIN.DAT", files[0].format = 'F', files[0].block = "00080", files[0].record = "00080";
  files[0].cc = 'M', files[0].hdr3 = false, files[0].hdr4 = false;
  files[0].data = {rec(std::string(80, 'p')), rec(std::string(80, 'q'))};
  files[1].id = "BIG.BIN", files[1].format = 'F', files[1].block = "32768", files[1].record = "00512";
  files[1].cc = 'M', files[1].date = "099365", files[1].data = {rec(std::string(32768, 'b'))};
  Tape t = vms_tape(files);
  // A fifth header label and a user label in the second file's header group.
  const auto hdr4 = std::find(t.begin(), t.end(), label({{0, "HDR4"}, {4, "00"}}));
  ASSERT_NE(hdr4, t.end());
  t.insert(hdr4 + 1, {label({{0, "HDR5"}}), label({{0, "UHL1"}, {4, "user"}})});
  load(t);
  ListWindow list;
  int count = 0;
  std::uint64_t total = 0;
  tape_catalog(tape, &list.w, count, total);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(total, 160u + 32768u);
  EXPECT_EQ(screen_row(6), "PLAIN   .DAT       1    03/05/85 ");
  EXPECT_EQ(screen_row(7), "BIG     .BIN      64    31/12/99 ");
  ASSERT_EQ(tape_copy_from(tape, "*", 1, out_dir, nullptr), 1);
  EXPECT_EQ(out_file("PLAIN.DAT"), std::string(80, 'p') + std::string(80, 'q'));
  EXPECT_EQ(out_file("BIG.BIN"), std::string(32768, 'b'));
  EXPECT_TRUE(rig.errors.empty());
}

TEST_F(OpsTest, CatalogueLines) {
  struct Case {
    std::string name;
    long units;
    long date;
    std::string line;
  };
  const Case cases[] = {
      {"README.TXT", 12, 126005, "README  .TXT      12    05/01/26"},
      {"ABC", 0, 92100, "ABC     .          0    09/04/92"},
      {"LONGNAME.TEXT", 4, 100060, "LONGNAME.TE~       4    29/02/00"},
      {"A.B.X", 4, 100366, "A.B.X              4    31/12/00"},
      {"ABCDEFGHIJKLMNOPQ", 4, 101366, "ABCDEFGHIJK~       4    00/00/01"},
      {"\x1b[2J", 4, 0, "?[2J    .          4    00/00/00"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_catalog_line(c.name, c.units, c.date), c.line) << c.name;
}

TEST_F(OpsTest, TemplateTable) {
  std::vector<TapeFile> files(4);
  const char* names[] = {"README.TXT", "DATA.BIN", "ABC", "ABC.DOC"};
  for (int i = 0; i < 4; ++i) files[i].id = names[i], files[i].data = {rec("0005X")};
  load(vms_tape(files));
  struct Case {
    const char* tmpl;
    std::set<std::string> copied;
  };
  const Case cases[] = {
      {"*.TXT", {"README.TXT"}},
      {"*.txt", {"README.TXT"}},
      {"*", {"README.TXT", "DATA.BIN", "ABC", "ABC.DOC"}},
      {"*.*", {"README.TXT", "DATA.BIN", "ABC", "ABC.DOC"}},
      {"ABC", {"ABC"}},
      {"abc.*", {"ABC", "ABC.DOC"}},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(out_dir);
    std::filesystem::create_directory(out_dir);
    ASSERT_EQ(tape_copy_from(tape, c.tmpl, 1, out_dir, nullptr), 1) << c.tmpl;
    EXPECT_EQ(files_in(out_dir), c.copied) << c.tmpl;
  }
}

TEST_F(OpsTest, AnsweringNoSkipsOnlyThatFile) {
  std::vector<TapeFile> files(3);
  files[0].id = "A.TXT", files[0].data = {rec("0005a")};
  files[1].id = "B.TXT", files[1].data = {rec("0005b"), rec("0005c")};
  files[2].id = "C.DAT", files[2].cc = 'M', files[2].data = {rec("0007xyz0005w")};
  load(vms_tape(files));
  answer({kEnter, kTab, kEnter, kEnter});  // yes, no, yes
  ASSERT_EQ(tape_copy_from(tape, "*.*", 0, out_dir, nullptr), 1);
  EXPECT_EQ(files_in(out_dir), (std::set<std::string>{"A.TXT", "C.DAT"}));
  EXPECT_EQ(out_file("A.TXT"), "a\r\n");
  EXPECT_EQ(out_file("C.DAT"), "xyzw");  // carriage control 'M': the records as they are
}

TEST_F(OpsTest, ExistingPcFile) {
  std::vector<TapeFile> files(1);
  files[0].id = "README.TXT", files[0].data = {rec("0007new")};
  load(vms_tape(files));
  write_bytes(out_dir + "/README.TXT", {'o', 'l', 'd'});
  answer({kTab, kEnter});  // " ~Нет ": skipped
  ASSERT_EQ(tape_copy_from(tape, "*", 1, out_dir, nullptr), 1);
  EXPECT_EQ(out_file("README.TXT"), "old");

  answer({kEnter, kEnd, 0x4D00});  // " ~Да  ", then the input box: a new name
  type("2");
  answer({kTab, kTab, kEnter});
  ASSERT_EQ(tape_copy_from(tape, "*", 1, out_dir, nullptr), 1);
  EXPECT_EQ(out_file("README.TXT"), "old");
  EXPECT_EQ(out_file("README.TXT2"), "new\r\n");
}

TEST_F(OpsTest, HostileTapeNames) {
  std::vector<TapeFile> files(3);
  files[0].id = "../x", files[0].data = {rec("0005x")};
  files[1].id = "\x1b[2J.TXT", files[1].data = {rec("0005e")};
  files[2].id = "EVIL", files[2].data = {rec("0005v")};
  load(vms_tape(files));
  // A link planted where the third file goes must not be followed.
  ASSERT_EQ(::symlink(rig.path("outside").c_str(), (out_dir + "/EVIL").c_str()), 0);
  ListWindow list;
  int count = 0;
  std::uint64_t total = 0;
  tape_catalog(tape, &list.w, count, total);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(screen_row(7, 4, 8), "?[2J    ");

  // refused at once: nothing but a regular file is written over
  EXPECT_EQ(tape_copy_from(tape, "*", 1, out_dir, nullptr), -1);
  EXPECT_EQ(files_in(out_dir), (std::set<std::string>{".._x", "_[2J.TXT", "EVIL"}));
  EXPECT_FALSE(std::filesystem::exists(rig.path("outside")));
  EXPECT_FALSE(std::filesystem::exists(rig.path("x")));
  ASSERT_EQ(rig.errors.size(), 1u);
  EXPECT_EQ(rig.errors[0].rfind(" Ошибка создания файла "_cp, 0), 0u);
  for (const std::string& e : rig.errors)
    EXPECT_EQ(e.find('\x1b'), std::string::npos);
}

TEST_F(OpsTest, UnknownRecordFormatIsSkipped) {
  std::vector<TapeFile> files(3);
  files[0].id = "SPAN.DAT", files[0].format = 'S', files[0].data = {rec("whatever")};
  files[1].id = "ZERO.DAT", files[1].format = 'F', files[1].record = "00000", files[1].data = {rec("abc")};
  files[2].id = "GOOD.TXT", files[2].data = {rec("0006ok")};
  load(vms_tape(files));
  ASSERT_EQ(tape_copy_from(tape, "*", 1, out_dir, nullptr), 1);
  EXPECT_EQ(files_in(out_dir), std::set<std::string>{"GOOD.TXT"});  // nothing made for the others
  EXPECT_EQ(out_file("GOOD.TXT"), "ok\r\n");
  EXPECT_EQ(rig.errors.size(), 2u);
}

TEST_F(OpsTest, DamagedRecordEndsOnlyThatFile) {
  std::vector<TapeFile> files(2);
  files[0].id = "BAD.TXT", files[0].data = {rec("0005a0000zz"), rec("0005b")};
  files[1].id = "NEXT.TXT", files[1].data = {rec("0005n")};
  load(vms_tape(files));
  ASSERT_EQ(tape_copy_from(tape, "*", 1, out_dir, nullptr), 1);
  // nothing that looks like the whole file is left, and that is said
  EXPECT_EQ(files_in(out_dir), std::set<std::string>{"NEXT.TXT"});
  EXPECT_EQ(out_file("NEXT.TXT"), "n\r\n");
  EXPECT_EQ(rig.errors, (std::vector<std::string>{" Недопустимая длина записи "_cp, " Файл BAD.TXT не скопирован "_cp}));
}

TEST_F(OpsTest, TextConversionOnTheWayOut) {
  load(empty_volume());
  // A line longer than a record is split, not lost; CR LF and LF both end a line, an empty file
  // writes no data block, a last line without a line feed is kept.
  const std::string long_line(5000, 'x');
  make_file("LONG.TXT", long_line + "\r\nEND\n\nlast");
  make_file("EMPTY.TXT", "");
  make_file("Mixed Case.c", "int x;\n");
  ASSERT_EQ(copy_to({"LONG.TXT", "EMPTY.TXT", "Mixed Case.c"}), 3);
  ASSERT_EQ(rig.errors.size(), 1u);  // the notice of the split line
  rig.stop();
  const Tape t = rig.tape();
  EXPECT_EQ(t[5], rec(std::string("2047") + std::string(2043, 'x') + "^"));
  EXPECT_EQ(std::count(t.begin(), t.end(), file1("HDR", "MIXED_CASE.C", "0003", "000000")), 1);
  load(t);
  ASSERT_EQ(tape_copy_from(tape, "*", 1, out_dir, nullptr), 1);
  EXPECT_EQ(out_file("LONG.TXT"), std::string(2043, 'x') + "\r\n" + std::string(2043, 'x') + "\r\n" +
                                      std::string(914, 'x') + "\r\nEND\r\n\r\nlast\r\n");
  EXPECT_EQ(out_file("EMPTY.TXT"), "");
  EXPECT_EQ(out_file("MIXED_CASE.C"), "int x;\r\n");
}

TEST_F(OpsTest, WriteProtectedTapeIsLeftAlone) {
  load(empty_volume(), "ring-off");
  make_file("A.TXT", "a\n");
  EXPECT_EQ(copy_to({"A.TXT"}), -1);
  EXPECT_EQ(rig.errors.front(), mt_error_text(rig.drive, MT_ERR_WRITE_PROTECT));
  rig.stop();
  EXPECT_EQ(rig.tape(), empty_volume());
}

TEST_F(OpsTest, FileThatCannotBeOpenedClosesTheVolume) {
  load(empty_volume());
  make_file("GOOD.TXT", "good\n");
  make_file("LATER.TXT", "later\n");
  EXPECT_EQ(copy_to({"GOOD.TXT", "MISSING.BIN", "LATER.TXT"}), -1);
  ASSERT_EQ(rig.errors.size(), 1u);
  EXPECT_EQ(rig.errors[0], std::string(" Ошибка открытия файла "_cpv) + in_dir + "/MISSING.BIN: No such file or directory ");
  rig.stop();
  Tape expect{vol1()};
  append_file(expect, "GOOD.TXT", "0001", 'D', {rec("0008good")});
  expect.insert(expect.end(), {mark(), mark()});
  EXPECT_EQ(rig.tape(), expect);
}

// A file that meets the end-of-tape marker is not on the volume: the volume ends after the last
// complete file, the user is told which file did not fit, and a smaller one goes on after.
TEST_F(OpsTest, AFileThatDoesNotFitLeavesAValidVolume) {
  load(empty_volume(), "", 8192);
  make_file("A.TXT", "first\n");
  make_file("B.BIN", std::string(20000, 'b'));
  make_file("C.TXT", "third\n");
  EXPECT_EQ(copy_to({"A.TXT", "B.BIN"}), -1);
  ASSERT_FALSE(rig.errors.empty());
  EXPECT_EQ(rig.errors.back(), " Файл B.BIN не поместился на МЛ "_cp);
  int count = 0;
  std::uint64_t total = 0;
  rig.errors.clear();
  mt_command(rig.drive, MT_CMD_REWIND, 0);
  tape_catalog(tape, nullptr, count, total);
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(rig.errors.empty()) << cp866::to_utf8(rig.errors.front());
  EXPECT_EQ(copy_to({"C.TXT"}), 1);
  mt_command(rig.drive, MT_CMD_REWIND, 0);
  tape_catalog(tape, nullptr, count, total);
  EXPECT_EQ(count, 2);
  ASSERT_EQ(tape_copy_from(tape, "*", 1, out_dir, nullptr), 1);
  EXPECT_EQ(files_in(out_dir), (std::set<std::string>{"A.TXT", "C.TXT"}));
  EXPECT_EQ(out_file("C.TXT"), "third\r\n");
  EXPECT_TRUE(rig.errors.empty()) << cp866::to_utf8(rig.errors.front());
}

// A header label that cannot be written (a spoilt copy of it stays on the tape): the volume is
// closed where the file was to begin, so what was there reads as before and a later append
// works. On an initialised volume and behind a file; HDR1, HDR2, HDR3 and the mark behind them.
TEST_F(OpsTest, AFailedHeaderClosesTheVolumeWhereTheFileWasToBegin) {
  make_file("A.TXT", "first\n");
  make_file("B.TXT", "second\n");
  make_file("C.TXT", "third\n");
  for (const bool behind_a_file : {false, true}) {
    for (int label = 0; label < 4; ++label) {
      SCOPED_TRACE(std::to_string(behind_a_file) + " " + std::to_string(label));
      load(empty_volume());
      if (behind_a_file) {
        ASSERT_EQ(copy_to({"A.TXT"}), 1);
        rig.stop();
      }
      const Tape before = behind_a_file ? rig.tape() : empty_volume();
      const std::size_t start = behind_a_file ? before.size() - 2 : 1;  // where the new file goes
      load(before, (label == 3 ? "mark at=" : "write at=") + std::to_string(start + label) + " always bad");
      EXPECT_EQ(copy_to({"B.TXT"}), -1);
      EXPECT_FALSE(rig.errors.empty());
      rig.stop();
      const Tape after = rig.tape();
      if (behind_a_file) {
        EXPECT_EQ(after, before);
      } else {
        EXPECT_EQ(after, (Tape{vol1(), mark(), mark()}));
      }
      load(after);
      rig.errors.clear();
      int count = 0;
      std::uint64_t total = 0;
      tape_catalog(tape, nullptr, count, total);
      EXPECT_EQ(count, behind_a_file ? 1 : 0);
      EXPECT_TRUE(rig.errors.empty()) << cp866::to_utf8(rig.errors.front());
      mt_command(rig.drive, MT_CMD_REWIND, 0);
      EXPECT_EQ(copy_to({"C.TXT"}), 1);
      mt_command(rig.drive, MT_CMD_REWIND, 0);
      tape_catalog(tape, nullptr, count, total);
      EXPECT_EQ(count, behind_a_file ? 2 : 1);
    }
  }
}

// The tape image itself, under any name, is not copied onto itself: it is told by its device
// and inode, and the tape is left as it was.
TEST_F(OpsTest, TheTapeImageIsNotCopiedOntoItself) {
  load(empty_volume());
  const Tape before = rig.tape();
  ASSERT_EQ(::link(rig.tap().c_str(), (in_dir + "/OTHER.NAM").c_str()), 0);
  EXPECT_EQ(copy_to({"OTHER.NAM"}), -1);
  ASSERT_EQ(rig.errors.size(), 1u);
  EXPECT_NE(rig.errors[0].find("образ ленты в накопителе"_cp), std::string::npos);
  rig.stop();
  EXPECT_EQ(rig.tape(), before);
}

TEST_F(OpsTest, TapeFailureInsideAFileStillCatalogues) {
  load(empty_volume());
  make_file("ONE.TXT", "one\n");
  make_file("TWO.DAT", std::string(5000, 't'));
  // Objects: VOL1, then ONE.TXT at 1-10 (the first closing mark at 11), TWO.DAT's labels at
  // 11-13, its tape mark 14, its blocks from 15.
  load(empty_volume(), "write at=16 always bad");
  EXPECT_EQ(copy_to({"ONE.TXT", "TWO.DAT"}), -1);
  EXPECT_EQ(rig.errors, std::vector<std::string>{mt_error_text(rig.drive, MT_ERR_BAD_TAPE)});
  rig.stop();
  load(rig.tape());
  int count = 0;
  std::uint64_t total = 0;
  tape_catalog(tape, nullptr, count, total);
  EXPECT_EQ(count, 1);
  make_file("THREE.TXT", "three\n");
  rig.errors.clear();
  EXPECT_EQ(copy_to({"THREE.TXT"}), -1);  // the unclosed file is not written over blindly
  EXPECT_EQ(rig.errors, std::vector<std::string>{" Последний файл МЛ не закрыт метками EOF "_cp});
}

TEST_F(OpsTest, EscInTheMiddleOfACopy) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string keys = rig.path("keys");
  std::string script;
  for (int i = 0; i < 12; ++i) script += "async key 1E61\n";
  script += "async key Esc\n";
  write_bytes(keys, Bytes(script.begin(), script.end()));
  EXPECT_EXIT(
      {
        ::setenv("ZEP_KEYS", keys.c_str(), 1);
        box_set_event_source(nullptr);
        load(empty_volume());
        make_file("BIG.DAT", std::string(100 * 2048, 'b'));
        make_file("AFTER.TXT", "after\n");
        if (copy_to({"BIG.DAT", "AFTER.TXT"}) != -1) std::exit(2);
        if (rig.errors.size() != 2 || rig.errors[0] != mt_error_text(rig.drive, MT_ERR_ESC)) std::exit(3);
        rig.stop();
        load(rig.tape());
        int count = 0;
        std::uint64_t total = 0;
        tape_catalog(tape, nullptr, count, total);
        // The interrupted file is closed with the blocks it got.
        if (count != 1 || total == 0 || total >= 100u * 2048) std::exit(4);
        ASSERT_EQ(tape_copy_from(tape, "*", 1, out_dir, nullptr), 1);
        if (out_file("BIG.DAT") != std::string(total, 'b')) std::exit(5);
        std::exit(7);
      },
      ::testing::ExitedWithCode(7), "");
}

}  // namespace

namespace {

using namespace f11test;

TEST(Files11Names, LinuxNamesBecomeAnsiNames) {
  struct Case {
    std::string linux_name, id;
  };
  const Case cases[] = {
      {"readme.txt", "README.TXT"},
      {"Mixed Case.c", "MIXED_CASE.C"},
      {"отчёт.txt", "_____.TXT"},  // one '_' for each character, not each byte
      {"a;b*c?d/e", "A_B_C_D_E"},
      {"very-long_name$1.data", "VERY-LONG_NAME$1."},
      {"a_rather_long_name.txt", "A_RATHER_LONG.TXT"},  // the extension stays
  };
  for (const Case& c : cases) EXPECT_EQ(tape_file_id(c.linux_name), c.id) << c.linux_name;
}

TEST_F(OpsTest, CollidingNamesAreWrittenWithAWarning) {
  load(empty_volume());
  make_file("a b.txt", "1\n");
  make_file("a_b.txt", "2\n");
  ASSERT_EQ(copy_to({"a b.txt", "a_b.txt"}), 2);
  ASSERT_EQ(rig.errors.size(), 1u);
  EXPECT_NE(rig.errors[0].find("A_B.TXT"), std::string::npos);
}

}  // namespace

namespace {

using namespace f11test;

TEST_F(OpsTest, CatalogueScrollsInItsWindow) {
  std::vector<TapeFile> files(12);
  for (int i = 0; i < 12; ++i) {
    files[i].id = "F" + std::to_string(i + 1) + ".TXT";
    files[i].data = {rec("0005x")};
  }
  load(vms_tape(files));
  paint_pattern();
  const unsigned char outside = ch_at(37, 10);
  ListWindow list;
  int count = 0;
  std::uint64_t total = 0;
  tape_catalog(tape, &list.w, count, total);
  EXPECT_EQ(count, 12);
  EXPECT_EQ(total, 12u * 2048);
  // Nine rows: each line ends with a new line, so the last eight files stand above an empty row.
  for (int row = 6; row <= 13; ++row) {
    std::string name = "F" + std::to_string(row - 1);
    name.resize(8, ' ');
    EXPECT_EQ(screen_row(row, 4, 8), name) << row;
  }
  EXPECT_EQ(screen_row(14), std::string(33, ' '));
  EXPECT_EQ(ch_at(37, 10), outside);  // nothing written beside the window
}

}  // namespace
