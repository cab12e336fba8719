// RT-11 tapes: the labels byte for byte, the layout of what is written, reading what RT-11 and
// other writers put on tape, and the failures.
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/pdp/pdp_fixture.h"
#include "tape/names.h"
#include "tivra/rt11_tape.h"

namespace pdptest {
namespace {

struct ListWindow {
  ListWindow() : w(nullptr, nullptr, 4, 6, 40, 14, 0x30, ' ', FRAME_NONE, 0x30, true, nullptr) { w.open(); }
  Window w;
  std::string line(int i) { return cp866::to_utf8(row_text(4, 6 + i, 30)); }
};

std::string label_text(const Obj& o) { return std::string(o.data.begin(), o.data.begin() + 80); }
bool zero_tail(const Obj& o) {
  return o.data.size() == 512 && std::all_of(o.data.begin() + 80, o.data.end(), [](std::uint8_t b) { return b == 0; });
}

class Rt11Test : public PdpTest {
 protected:
  int copy_to(const std::vector<std::string>& names, int confirm = 1) {
    Selection s = select(names);
    return tivra_copy_to_tape(tool, in_dir, s.names.data(), s.sizes.data(), static_cast<int>(s.names.size()),
                              s.marks.data(), confirm, nullptr);
  }
  int catalogue(std::int64_t* bytes = nullptr, ListWindow* list = nullptr) {
    int count = -1;
    std::int64_t b = -1;
    tivra_catalogue(tool, list ? &list->w : nullptr, count, b);
    if (bytes) *bytes = b;
    return count;
  }
};

TEST_F(Rt11Test, InitialisationWritesTheEmptyVolumeByteForByte) {
  load({});
  ASSERT_EQ(tivra_initialise_tape(tool), 1);
  const Tape t = rig.tape();
  ASSERT_EQ(t.size(), 8u);
  const std::string vol1 = "VOL1TIVRAA" + std::string(27, ' ') + "D%B VARDO    1" + std::string(28, ' ') + "3";
  EXPECT_EQ(label_text(t[0]), vol1);
  const std::string hdr1 = "HDR1" + std::string(17, ' ') + "TIVRAA" + "0001" + "0000" + "0001" + "00" +
                           "126005" + " 00000" + " " + "000000" + "DECRT11A     " + std::string(7, ' ');
  EXPECT_EQ(label_text(t[1]), hdr1);
  EXPECT_EQ(label_text(t[4]), "EOF1" + hdr1.substr(4));
  for (int i : {0, 1, 4}) EXPECT_TRUE(zero_tail(t[i])) << i;
  for (int i : {2, 3, 5, 6, 7}) EXPECT_TRUE(t[i].mark) << i;
  EXPECT_TRUE(rig.errors.empty());
}

TEST_F(Rt11Test, DatesBefore2000AreWrittenWithALeadingBlank) {
  load({});
  tool.clock = [] {
    dos::DateTime d;
    d.year = 1999;
    d.day_of_year = 365;
    return d;
  };
  ASSERT_EQ(tivra_initialise_tape(tool), 1);
  EXPECT_EQ(label_text(rig.tape()[1]).substr(41, 6), " 99365");
}

TEST_F(Rt11Test, AppendingToAnInitialisedTapeReplacesTheEmptyEntry) {
  load({});
  ASSERT_EQ(tivra_initialise_tape(tool), 1);
  mt_command(rig.drive, MT_CMD_REWIND, 0);
  make_file("a.txt", bytes_of(700));
  ASSERT_EQ(copy_to({"a.txt"}), 1);
  const Tape t = rig.tape();
  ASSERT_EQ(t.size(), 10u);  // VOL1 HDR1 TM d d TM EOF1 TM TM TM
  EXPECT_EQ(label_text(t[1]).substr(0, 35), "HDR1A.TXT" + std::string(12, ' ') + "TIVRAA00010001");
  EXPECT_EQ(label_text(t[6]).substr(54, 6), "000002");
  EXPECT_TRUE(t[7].mark && t[8].mark && t[9].mark);
  mt_command(rig.drive, MT_CMD_REWIND, 0);
  EXPECT_EQ(catalogue(), 1);
}

TEST_F(Rt11Test, AppendingToAThreeFileTapeContinuesTheSequence) {
  load(rt_tape({{"ONE.TXT", {block("1")}}, {"TWO", {block("2"), block("2")}}, {"THREE.DAT", {}}}));
  make_file("four.txt", bytes_of(10));
  make_file("five", bytes_of(600));
  ASSERT_EQ(copy_to({"four.txt", "five"}), 2);
  const Tape t = rig.tape();
  // The three files as they were, then the new ones directly behind the last EOF1's mark.
  std::size_t at = 0;
  int hdrs = 0;
  for (; at < t.size(); ++at) {
    if (t[at].mark || t[at].data.size() < 4) continue;
    const std::string l = label_text(t[at]);
    if (l.substr(0, 4) != "HDR1") continue;
    ++hdrs;
    if (hdrs == 4) {
      EXPECT_EQ(l.substr(4, 17) + l.substr(31, 4), "FOUR.TXT         0004");
    }
    if (hdrs == 5) {
      EXPECT_EQ(l.substr(4, 17) + l.substr(31, 4), "FIVE             0005");
    }
  }
  EXPECT_EQ(hdrs, 5);
  EXPECT_TRUE(t[t.size() - 1].mark && t[t.size() - 2].mark && t[t.size() - 3].mark);
  mt_command(rig.drive, MT_CMD_REWIND, 0);
  std::int64_t bytes = 0;
  EXPECT_EQ(catalogue(&bytes), 5);
  EXPECT_EQ(bytes, (1 + 2 + 0 + 1 + 2) * 512);
}

TEST_F(Rt11Test, FileSizesRoundTrip) {
  struct Case {
    std::size_t size;
    long blocks;
  };
  for (const Case c : {Case{0, 0}, Case{511, 1}, Case{512, 1}, Case{513, 2}, Case{1000, 2}}) {
    SCOPED_TRACE(c.size);
    load({});
    ASSERT_EQ(tivra_initialise_tape(tool), 1);
    mt_command(rig.drive, MT_CMD_REWIND, 0);
    const Bytes original = bytes_of(c.size);
    make_file("f.bin", original);
    ASSERT_EQ(copy_to({"f.bin"}), 1);
    const Tape t = rig.tape();
    // VOL1 HDR1 TM data TM EOF1 TM TM TM
    ASSERT_EQ(t.size(), static_cast<std::size_t>(8 + c.blocks));
    for (long b = 0; b < c.blocks; ++b) EXPECT_EQ(t[3 + b].data.size(), 512u);
    char count[8];
    std::snprintf(count, sizeof count, "%06ld", c.blocks);
    EXPECT_EQ(label_text(t[4 + c.blocks]).substr(0, 4) + label_text(t[4 + c.blocks]).substr(54, 6),
              std::string("EOF1") + count);

    mt_command(rig.drive, MT_CMD_REWIND, 0);
    ASSERT_EQ(tivra_copy_from_tape(tool, "*.*", 1, out_dir, nullptr), 1);
    Bytes expected = original;
    expected.resize(static_cast<std::size_t>(c.blocks) * 512, 0);
    EXPECT_EQ(out_file("F.BIN"), expected);
    // The checksum of the original equals the tape file's and the copy's.
    mt_command(rig.drive, MT_CMD_REWIND, 0);
    int n = 0;
    std::uint16_t total = 0;
    tivra_checksum(tool, nullptr, "*.*", n, total);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(total, sum_of(original));
    EXPECT_EQ(sum_of(out_file("F.BIN")), sum_of(original));
    EXPECT_TRUE(rig.errors.empty()) << error_text(0);
    std::filesystem::remove(out_dir + "/F.BIN");
  }
}

// A file of 65536 blocks or more lists with its whole block count, past what the driver's
// 16-bit count of the records a skip passes can hold.
TEST_F(Rt11Test, AFileOfMoreThan65535BlocksListsWhole) {
  rig.load(rt_tape({}), "", std::uint64_t{64} << 20);
  tape_tool_init(tool, rig.buffer(), rig.drive);
  const std::string big = in_dir + "/big.bin";
  std::ofstream(big).close();
  ASSERT_EQ(::truncate(big.c_str(), 65537L * 512), 0);
  ASSERT_EQ(copy_to({"big.bin"}), 1);
  mt_command(rig.drive, MT_CMD_REWIND, 0);
  ListWindow list;
  std::int64_t bytes = 0;
  EXPECT_EQ(catalogue(&bytes, &list), 1);
  EXPECT_EQ(bytes, 65537LL * 512);
  EXPECT_EQ(list.line(0).substr(0, 16), "BIG   .BIN 65537");
  EXPECT_TRUE(rig.errors.empty()) << error_text(0);
}

TEST_F(Rt11Test, TemplatesSelectByNameAndType) {
  struct Case {
    const char* tmpl;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*.*", "ABC.TXT", true}, {"*.*", "ABC", true},      {"A*", "ABC.TXT", true},
      {"A*", "ABC", true},      {"A*", "BAC", false},      {"ABC", "ABC", true},
      {"ABC", "ABC.TXT", false}, {"*.TXT", "x.txt", true}, {"*.TXT", "ABC.DAT", false},
      {"", "ABC", false},       {"A?C.*", "ABC.T", true},  {"*.*", "AB    .TXT", true},
      {"AB.TXT", "AB    .TXT", true},
  };
  for (const Case& c : cases) {
    std::string base, type;
    split_template(c.tmpl, base, type);
    EXPECT_EQ(tape_name_matches(c.name, base, type), c.match) << c.tmpl << " " << c.name;
  }
}

TEST_F(Rt11Test, NamesForTheTape) {
  const std::pair<const char*, const char*> cases[] = {
      {"LONGNAME.TXT", "LONGNA.TXT"}, {"readme", "README"},         {"a.b", "A.B"},
      {"my file.c", "MY$FIL.C"},      {"файл.txt", "$$$$.TXT"},     {"x.tar.gz", "X$TAR.GZ"},
      {"data.jpeg", "DATA.JPE"},      {"abcdefghij", "ABCDEF"},     {"a-b_c", "A$B$C"},
  };
  for (const auto& [pc, tape] : cases) EXPECT_EQ(tape_pc_name_to_6_3(pc), tape) << pc;
}

TEST_F(Rt11Test, CatalogueLinesAndDates) {
  // Name and type as other writers pad them; every date form read; dates that do not decode.
  load(rt_tape({{"AB    .TXT", {block("x")}, " 95001"},
                {"NEW.DAT", {block("y"), block("z")}, "126060"},
                {"ANSI.DAT", {}, "024366"},
                {"ZERO", {}, " 00000"},
                {"LATE", {}, " 95366"},
                {"JUNK", {}, "abcdef"}}));
  ListWindow list;
  std::int64_t bytes = 0;
  EXPECT_EQ(catalogue(&bytes, &list), 6);
  EXPECT_EQ(bytes, 3 * 512);
  EXPECT_EQ(list.line(0), "AB    .TXT     1    01/01/95  ");
  EXPECT_EQ(list.line(1), "NEW   .DAT     2    01/03/126 ");
  EXPECT_EQ(list.line(2), "ANSI  .DAT     0    31/12/124 ");
  EXPECT_EQ(list.line(3), "ZERO  .        0    --/--/--  ");
  EXPECT_EQ(list.line(4).substr(20, 8), "--/--/--");  // day 366 of a common year
  EXPECT_EQ(list.line(5).substr(20, 8), "--/--/--");
  EXPECT_TRUE(rig.errors.empty()) << error_text(0);
  // A read that fails leaves no line of the tape before.
  load({mark()});
  EXPECT_EQ(catalogue(&bytes, &list), 0);
  EXPECT_EQ(bytes, 0);
  EXPECT_EQ(list.line(0), std::string(30, ' '));
}

TEST_F(Rt11Test, EightyByteLabelsAndFurtherLabelsRead) {
  // Labels as 80-byte records, with HDR2/EOF2 in each group.
  Tape t{rt_vol1(false)};
  for (int seq : {1, 2}) {
    const std::string name = seq == 1 ? "A.TXT" : "B.TXT";
    t.push_back(rt_file_label("HDR1", name, seq, 0, " 85123", false));
    t.push_back(label({{0, "HDR2F0051200512"}}));
    t.push_back(mark());
    t.push_back(block(name));
    t.push_back(mark());
    t.push_back(rt_file_label("EOF1", name, seq, 1, " 85123", false));
    t.push_back(label({{0, "EOF2F0051200512"}}));
    t.push_back(mark());
  }
  t.push_back(mark());
  load(t);
  EXPECT_EQ(catalogue(), 2);
  ASSERT_EQ(tivra_copy_from_tape(tool, "B.*", 1, out_dir, nullptr), 1);
  EXPECT_EQ(out_names(), std::vector<std::string>{"B.TXT"});
  EXPECT_EQ(out_file("B.TXT"), block("B.TXT").data);
  // Appending keeps in step across the longer groups.
  make_file("c", bytes_of(3));
  ASSERT_EQ(copy_to({"c"}), 1);
  mt_command(rig.drive, MT_CMD_REWIND, 0);
  EXPECT_EQ(catalogue(), 3);
  EXPECT_TRUE(rig.errors.empty()) << error_text(0);
}

TEST_F(Rt11Test, SkippingKeepsTheTapeInStep) {
  load(rt_tape({{"ONE.TXT", {block("1"), block("1")}}, {"TWO.TXT", {block("2")}}, {"THREE.DAT", {block("3")}}}));
  ASSERT_EQ(tivra_copy_from_tape(tool, "T*", 1, out_dir, nullptr), 1);
  EXPECT_EQ(out_names(), (std::vector<std::string>{"THREE.DAT", "TWO.TXT"}));
  EXPECT_EQ(out_file("THREE.DAT"), block("3").data);
  // The per-file question: no to the first match, yes to the second.
  std::filesystem::remove_all(out_dir);
  ::mkdir(out_dir.c_str(), 0777);
  answer({kTab, kEnter});  // " ~Нет "
  answer({kEnter});        // " ~Да  "
  ASSERT_EQ(tivra_copy_from_tape(tool, "*.TXT", 0, out_dir, nullptr), 1);
  EXPECT_EQ(out_names(), std::vector<std::string>{"TWO.TXT"});
}

TEST_F(Rt11Test, TheFilesEndAtATapeMarkWhereAnHdr1IsExpected) {
  // A tape that ends behind one file's EOF1 mark and a single further mark, and a volume of
  // VOL1 and marks alone: both list, and appending writes file 1 behind VOL1.
  Tape t = rt_tape({{"A", {block("a")}}});
  t.pop_back();
  load(t);
  EXPECT_EQ(catalogue(), 1);
  load({rt_vol1(), mark(), mark()});
  EXPECT_EQ(catalogue(), 0);
  make_file("x.txt", bytes_of(5));
  ASSERT_EQ(copy_to({"x.txt"}), 1);
  const Tape w = rig.tape();
  ASSERT_GE(w.size(), 2u);
  EXPECT_EQ(label_text(w[1]).substr(0, 13) + label_text(w[1]).substr(31, 4), "HDR1X.TXT    0001");
  mt_command(rig.drive, MT_CMD_REWIND, 0);
  EXPECT_EQ(catalogue(), 1);
  EXPECT_TRUE(rig.errors.empty()) << error_text(0);
}

TEST_F(Rt11Test, TwoPcFilesWithOneTapeNameAreReported) {
  load(rt_tape({}));
  make_file("abc.txt", bytes_of(5));
  make_file("ABC.TXT", bytes_of(6));
  ASSERT_EQ(copy_to({"abc.txt", "ABC.TXT"}), 1);
  ASSERT_EQ(rig.errors.size(), 1u);
  EXPECT_EQ(error_text(0), " Имя ABC.TXT уже есть на МЛ: файл ABC.TXT не записан ");
}

TEST_F(Rt11Test, ExistingPcFile) {
  load(rt_tape({{"A.TXT", {block("new")}}}));
  write_bytes(out_dir + "/A.TXT", Bytes{'o', 'l', 'd'});
  answer({kTab, kEnter});  // " ~Нет ": skipped, kept
  ASSERT_EQ(tivra_copy_from_tape(tool, "*.*", 1, out_dir, nullptr), 1);
  EXPECT_EQ(out_file("A.TXT"), (Bytes{'o', 'l', 'd'}));
  answer({kEnter, kTab, kTab, kEnter});  // " ~Да  ", then the path as it is: overwritten
  ASSERT_EQ(tivra_copy_from_tape(tool, "*.*", 1, out_dir, nullptr), 1);
  EXPECT_EQ(out_file("A.TXT"), block("new").data);
  EXPECT_EQ(out_names(), std::vector<std::string>{"A.TXT"});
}

TEST_F(Rt11Test, Failures) {
  // Write protection: nothing written, the driver's text shown.
  load(rt_tape({}), "ring-off");
  make_file("a", bytes_of(5));
  EXPECT_EQ(copy_to({"a"}), -1);
  ASSERT_EQ(rig.errors.size(), 1u);
  EXPECT_EQ(rig.errors[0], mt_error_text(rig.drive, MT_ERR_WRITE_PROTECT));
  EXPECT_EQ(rig.tape(), rt_tape({}));

  // A PC file that cannot be opened.
  rig.errors.clear();
  load(rt_tape({}));
  Selection s = select({"a"});
  s.names[0] = "missing";
  EXPECT_EQ(tivra_copy_to_tape(tool, in_dir, s.names.data(), s.sizes.data(), 1, s.marks.data(), 1, nullptr), -1);
  EXPECT_EQ(error_text(0).rfind(" Ошибка открытия файла ", 0), 0u) << error_text(0);
  EXPECT_EQ(rig.tape(), rt_tape({}));

  // The tape image in the drive is refused as a PC file: the copy would read what it writes.
  rig.errors.clear();
  load(rt_tape({}));
  const char* self[] = {"tape.tap"};
  const std::uint64_t self_size[] = {read_bytes(rig.tap()).size()};
  std::uint16_t self_mark[] = {0};
  EXPECT_EQ(tivra_copy_to_tape(tool, rig.dir(), self, self_size, 1, self_mark, 1, nullptr), -1);
  EXPECT_EQ(error_text(0).rfind(" Ошибка открытия файла ", 0), 0u) << error_text(0);
  EXPECT_EQ(rig.tape(), rt_tape({}));

  // A PC file shorter than listed: said, and the tape still lists with the part written.
  rig.errors.clear();
  load(rt_tape({}));
  make_file("b", bytes_of(600));
  make_file("c", bytes_of(10));
  s = select({"c", "b"});
  s.sizes[1] = 5000;
  EXPECT_EQ(tivra_copy_to_tape(tool, in_dir, s.names.data(), s.sizes.data(), 2, s.marks.data(), 1, nullptr), -1);
  EXPECT_EQ(error_text(0), " Ошибка чтения файла ");
  EXPECT_EQ(error_text(1), " Файл b записан на МЛ не полностью ");
  mt_command(rig.drive, MT_CMD_REWIND, 0);
  rig.errors.clear();
  EXPECT_EQ(catalogue(), 2);
  EXPECT_TRUE(rig.errors.empty()) << error_text(0);

  // A PC file that cannot be created: said, nothing left behind.
  load(rt_tape({{"A.TXT", {block("a")}}}));
  EXPECT_EQ(tivra_copy_from_tape(tool, "*.*", 1, out_dir + "/none", nullptr), -1);
  EXPECT_EQ(error_text(0), " Ошибка создания файла " + out_dir + "/none/A.TXT: No such file or directory ");

  // A tape that ends inside a file: the copy fails and leaves no PC file.
  rig.errors.clear();
  load({rt_vol1(), rt_file_label("HDR1", "B.TXT", 1, 0), mark(), block("b")});
  EXPECT_EQ(tivra_copy_from_tape(tool, "*.*", 1, out_dir, nullptr), -1);
  EXPECT_EQ(rig.errors.size(), 1u);
  EXPECT_TRUE(out_names().empty());

  // Data where the tape mark behind HDR1 belongs: said, not read as labels.
  rig.errors.clear();
  load({rt_vol1(), rt_file_label("HDR1", "B.TXT", 1, 0), block("b"), mark(), rt_file_label("EOF1", "B.TXT", 1, 1),
        mark(), mark(), mark()});
  EXPECT_EQ(catalogue(), 0);
  EXPECT_EQ(error_text(0), " Нарушена структура МЛ ");

  // A tape mark where VOL1 is expected.
  rig.errors.clear();
  load({mark(), mark()});
  EXPECT_EQ(catalogue(), 0);
  EXPECT_EQ(error_text(0), " Неожиданный конец файла ");
}

// A header label (or the tape mark behind it) that cannot be written leaves a spoilt record
// where the file was to begin: the tape is closed there instead, so it lists as before and
// takes the next append. Behind a file, on an initialised tape, and as the second file of a run.
TEST_F(Rt11Test, AFailedHeaderClosesTheTapeWhereTheFileWasToBegin) {
  struct Case {
    const char* what;
    bool initialised;
    std::vector<std::string> files;
    const char* fault;
    int listed;
  };
  const Case cases[] = {
      {"HDR1 behind a file", false, {"b"}, "write at=7 always bad", 1},
      {"HDR1 behind a file, check error", false, {"b"}, "write at=7 always crc", 1},
      {"the mark behind HDR1", false, {"b"}, "mark at=8 always bad", 1},
      {"HDR1 on an initialised tape", true, {"b"}, "write at=1 always bad", 0},
      {"HDR1 of the second file", false, {"b", "c"}, "write at=13 always bad", 2},
  };
  make_file("b", bytes_of(5));
  make_file("c", bytes_of(6));
  make_file("d", bytes_of(7));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tape before = rt_tape({{"A", {block("a")}}});
    if (c.initialised) {
      load({});
      ASSERT_EQ(tivra_initialise_tape(tool), 1);
      before = rig.tape();
    }
    load(before, c.fault);
    EXPECT_EQ(copy_to(c.files), -1);
    EXPECT_FALSE(rig.errors.empty());
    if (c.files.size() == 1 && !c.initialised) {
      EXPECT_EQ(rig.tape(), before);
    }
    load(rig.tape());
    rig.errors.clear();
    EXPECT_EQ(catalogue(), c.listed);
    ASSERT_EQ(copy_to({"d"}), 1);
    mt_command(rig.drive, MT_CMD_REWIND, 0);
    EXPECT_EQ(catalogue(), c.listed + 1);
    EXPECT_TRUE(rig.errors.empty()) << error_text(0);
  }
}

// A tape mark that cannot be written ends the command with the driver's text: in the
// initialisation (behind HDR1, behind EOF1) and in a copy (behind the data, behind EOF1, the
// closing two).
TEST_F(Rt11Test, ATapeMarkThatCannotBeWrittenIsSaid) {
  for (const char* fault : {"mark at=2 always bad", "mark at=5 always bad"}) {
    SCOPED_TRACE(fault);
    rig.errors.clear();
    load({}, fault);
    EXPECT_EQ(tivra_initialise_tape(tool), -1);
    EXPECT_EQ(rig.errors, std::vector<std::string>{mt_error_text(rig.drive, MT_ERR_BAD_TAPE)});
  }
  make_file("b", bytes_of(5));
  // The blank tape behind VOL1: HDR1 at 1, its mark at 2, the data at 3, then marks at 4, 6, 7.
  for (const char* fault : {"mark at=4 always bad", "mark at=6 always bad", "mark at=7 always bad"}) {
    SCOPED_TRACE(fault);
    rig.errors.clear();
    load(rt_tape({}), fault);
    EXPECT_EQ(copy_to({"b"}), -1);
    ASSERT_FALSE(rig.errors.empty());
    EXPECT_EQ(rig.errors[0], mt_error_text(rig.drive, MT_ERR_BAD_TAPE));
  }
}

TEST_F(Rt11Test, NamesFromTapeStayInTheChosenDirectory) {
  load(rt_tape({{"../X", {block("x")}}, {"A/B\x1b[2J", {block("y")}}, {"AB    .TXT", {block("p")}}}));
  ASSERT_EQ(tivra_copy_from_tape(tool, "*", 1, out_dir, nullptr), 1);
  // A name padded as other writers pad it keeps its type.
  EXPECT_EQ(out_names(), (std::vector<std::string>{".._X", "AB.TXT", "A_B_[2J"}));
  EXPECT_EQ(out_file("AB.TXT"), block("p").data);

  // Only the tape name is cut at a blank: a directory with blanks, longer than 80 bytes, is
  // used whole.
  const std::string deep = "a directory with blanks in its name, and more than eighty bytes long from its first byte";
  out_dir += "/" + deep;
  ::mkdir(out_dir.c_str(), 0777);
  load(rt_tape({{"AB    .TXT", {block("q")}}}));
  ASSERT_EQ(tivra_copy_from_tape(tool, "*.*", 1, out_dir, nullptr), 1);
  EXPECT_EQ(out_names(), std::vector<std::string>{"AB.TXT"});
  EXPECT_EQ(out_file("AB.TXT"), block("q").data);
  EXPECT_TRUE(rig.errors.empty()) << error_text(0);
}

}  // namespace
}  // namespace pdptest
