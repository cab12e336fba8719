// The save-set operations against tapes built byte by byte: listing by set and file patterns
// on VMS-style tapes, the copy to the PC of every record format, hostile names, gaps, the
// initialised volume, appends, and PC trees written and read back.
#include "orsel/save_set.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <set>

#include "orsel/backup/records.h"
#include "platform/console/cp866.h"
#include "tests/common/box_script.h"
#include "tests/common/files.h"
#include "tests/common/tape_rig.h"
#include "tests/orsel/vms_tape.h"

namespace {

using namespace orsel_test;
namespace fs = std::filesystem;

class SaveSetOps : public ::testing::Test {
 protected:
  void load(const Tape& t) {
    xor_.reset();
    rig.load(t);
    xor_ = std::make_unique<pc::DmaBuffer>(vmsbackup::kWriteBlockSize);
    save_set_init(s, rig.buffer(), *xor_, rig.drive);
    s.now = [] { return 0x007C95674BEB4000ull; };
  }
  void TearDown() override { xor_.reset(); }

  std::vector<std::string> list(const std::string& sets, const std::string& files = "*.*;*") {
    std::vector<std::string> lines;
    int count = 0;
    std::uint64_t total = 0;
    ss_list_files(s, sets, files, [&](const std::string& l) { lines.push_back(l); }, count, total);
    EXPECT_EQ(count, static_cast<int>(lines.size()));
    return lines;
  }
  std::string out_dir() {
    const std::string d = rig.path("out");
    fs::create_directories(d);
    return d;
  }
  static std::set<std::string> tree(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir)) names.insert(e.path().lexically_relative(dir).string());
    return names;
  }

  f11test::Rig rig;
  std::unique_ptr<pc::DmaBuffer> xor_;
  VmsSaveSet s;
};

GenFile var_file(const std::string& name, const Bytes& data, std::uint64_t eof) {
  return {name, gen::recattr(2, 2, 80, static_cast<std::uint32_t>(eof / 512 + 1), eof % 512), {{1, data}}};
}

std::vector<Obj> two_sets_tape_part(int which) {
  if (which == 1)
    return set_blocks("SET1", {var_file("[USER]A.TXT;1", Bytes(512, 0), 0),
                               {"[USER]B.DAT;2", gen::recattr(1, 0, 512, 3, 0), {{1, Bytes(1024, 7)}}}});
  return set_blocks("SET2", {var_file("C.TXT;1", Bytes(512, 0), 0)});
}

TEST_F(SaveSetOps, ListsBySetAndFilePatternOnAVmsTape) {
  load(vms_volume({{"SET1", two_sets_tape_part(1)}, {"SET2", two_sets_tape_part(2)}}));
  EXPECT_EQ(list("*").size(), 3u);
  EXPECT_EQ(list("*.*").size(), 3u);
  EXPECT_EQ(list("SET1").size(), 2u);
  EXPECT_EQ(list("SET?").size(), 2u);  // no '*': the first matching set only
  EXPECT_EQ(list("SET2").size(), 1u);
  EXPECT_EQ(list("*", "*.DAT;*").size(), 1u);
  EXPECT_EQ(list("*", "*.*;2").size(), 1u);
  const auto lines = list("SET1");
  EXPECT_EQ(lines[1], "[USER]B.DAT;2                          2  01/01/70  00:00");
  EXPECT_TRUE(rig.errors.empty());
  // A long name shows its last 30 characters.
  EXPECT_EQ(ss_list_line({"[VERYLONGDIRECTORY.SUB]LONGFILENAME.TXT;1", {}, false, 0, 0}).substr(0, 32),
            "RECTORY.SUB]LONGFILENAME.TXT;1  ");
}

TEST_F(SaveSetOps, SetNamesAreTheWholeFileIdentifier) {
  load(vms_volume({{"LONGNAME.TEXT", two_sets_tape_part(2)}}));
  EXPECT_EQ(list("LONGNAME.TEXT").size(), 1u);
  EXPECT_EQ(list("*.TEXT").size(), 1u);
}

TEST_F(SaveSetOps, SummaryOfEachSetAndBadGeometry) {
  const Bytes rich = gen::Attrs()
                         .text(1, "SET1")
                         .text(2, "BACKUP [USER...] MUA0:SET1/SAV")
                         .text(4, "SYSTEM")
                         .add(6, gen::le(0x007C95674BEB4000ull, 8))
                         .text(8, "V5.5")
                         .text(11, "_MUA0:")
                         .text(12, "V5.5")
                         .add(13, gen::le(8192, 4))
                         .add(14, gen::le(0, 2))
                         .padded();
  const Bytes bare = gen::Attrs().text(1, "SET2").add(13, gen::le(8192, 4)).padded();
  load(vms_volume({{"SET1", set_blocks("SET1", {}, rich)}, {"SET2", set_blocks("SET2", {}, bare)}}));
  std::vector<std::string> seen;
  int clears = 0;
  EXPECT_EQ(ss_summary_scan(s, "*", [&] { ++clears; },
                            [&](const vmsbackup::SummaryInfo& i) { seen.push_back(i.set_name + "|" + i.user + "|" + i.device); }),
            1);
  EXPECT_EQ(clears, 2);
  EXPECT_EQ(seen, (std::vector<std::string>{"SET1|SYSTEM|_MUA0:", "SET2||"}));

  const Bytes no_size = gen::Attrs().text(1, "SET3").padded();
  load(vms_volume({{"SET3", set_blocks("SET3", {var_file("A.TXT;1", Bytes(512, 0), 0)}, no_size)}}));
  EXPECT_TRUE(list("*").empty());
  EXPECT_EQ(rig.errors, std::vector<std::string>{" Недопустимые паpаметpы в summary "_cp});
}

// Variable-length records: odd lengths, an empty record, 0xFFFF (the rest of that 512-byte
// block is passed over), a record running on into the next data record; then the other formats.
TEST_F(SaveSetOps, CopiesEveryRecordFormat) {
  Bytes v1;
  const auto rec = [&](Bytes& b, std::string_view t) {
    b.push_back(static_cast<std::uint8_t>(t.size()));
    b.push_back(static_cast<std::uint8_t>(t.size() >> 8));
    b.insert(b.end(), t.begin(), t.end());
    if (t.size() % 2) b.push_back(0);
  };
  rec(v1, "hello");
  rec(v1, "");
  rec(v1, "ab");
  v1.push_back(0xFF);
  v1.push_back(0xFF);
  while (v1.size() < 512) v1.push_back('#');  // never read: behind the end mark
  const std::string x(700, 'x');
  v1.push_back(700 & 0xFF);
  v1.push_back(700 >> 8);
  v1.insert(v1.end(), x.begin(), x.begin() + 510);
  Bytes v2(x.begin() + 510, x.end());
  rec(v2, "end");
  const std::uint64_t veof = 1024 + v2.size();
  v2.resize(512, 0);
  GenFile var{"[A]V.TXT;1", gen::recattr(2, 2, 700, static_cast<std::uint32_t>(veof / 512 + 1), veof % 512),
              {{1, v1}, {3, v2}}};

  Bytes fix = text("abc");
  fix.push_back(0);
  for (char c : std::string("def")) fix.push_back(static_cast<std::uint8_t>(c));
  fix.push_back(0);
  fix.resize(512, 0);
  GenFile fixed{"F.TXT;1", gen::recattr(1, 2, 3, 1, 8), {{1, fix}}};

  Bytes stm = text("one\ntwo\n");
  stm.resize(512, 0);
  GenFile stream{"S.TXT;1", gen::recattr(5, 2, 0, 1, 8), {{1, stm}}};

  std::mt19937 r(3);
  Bytes bin(8192);
  for (auto& b : bin) b = static_cast<std::uint8_t>(r());
  GenFile binary{"B.DAT;1", gen::recattr(1, 0, 512, 16, 1), {{1, Bytes(bin.begin(), bin.begin() + 7680)},
                                                             {16, Bytes(bin.begin() + 7680, bin.end())}}};
  Bytes vfc;
  rec(vfc, std::string("\x01\x8D", 2) + "abc");
  vfc.resize(512, 0);
  GenFile print{"P.LIS;1", gen::recattr(3, 4, 0, 1, 8, 0), {{1, vfc}}};
  GenFile dir{"SUB.DIR;1", gen::recattr(1, 8, 512, 2, 0), {{1, Bytes(512, 0)}}};

  load(vms_volume({{"SET1", set_blocks("SET1", {var, fixed, stream, binary, print, dir})}}));
  const std::string out = out_dir();
  CopyFromOptions o;
  ASSERT_EQ(ss_copy_from_tape(s, "*", "*.*;*", o, out), 1);
  EXPECT_TRUE(rig.errors.empty());
  EXPECT_EQ(tree(out), (std::set<std::string>{"V1.TXT", "F1.TXT", "S1.TXT", "B1.DAT", "P1.LIS"}));
  EXPECT_EQ(zep_test::slurp(out + "/V1.TXT"), "hello\r\n\r\nab\r\n" + x + "\r\nend\r\n");
  EXPECT_EQ(zep_test::slurp(out + "/F1.TXT"), "abc\r\ndef\r\n");
  EXPECT_EQ(zep_test::slurp(out + "/S1.TXT"), "one\ntwo\n");
  EXPECT_EQ(zep_test::slurp(out + "/P1.LIS"), "abc\r\n");
  const std::string got = zep_test::slurp(out + "/B1.DAT");
  EXPECT_EQ(got, std::string(bin.begin(), bin.begin() + 7681));  // stops at the end of file
}

// A record length above 32767 in a variable-length file is a format error, said once with
// the file's name; the records are taken up again at the next 512-byte block.
TEST_F(SaveSetOps, ARecordLongerThanVmsAllowsIsSaidAndPassed) {
  Bytes d = {0x40, 0x9C, 'b', 'a', 'd'};
  d.resize(512, 0);
  for (int b : {2, 0, int{'o'}, int{'k'}, 0xFF, 0xFF}) d.push_back(static_cast<std::uint8_t>(b));
  d.resize(1024, 0);
  load(vms_volume({{"SET1", set_blocks("SET1", {{"X.TXT;1", gen::recattr(2, 2, 2, 2, 4), {{1, d}}}})}}));
  const std::string out = out_dir();
  ASSERT_EQ(ss_copy_from_tape(s, "*", "*.*;*", {}, out), 1);
  EXPECT_EQ(rig.errors, std::vector<std::string>{std::string(" Ошибка формата записи в файле "_cpv) + "X.TXT;1 "});
  EXPECT_EQ(zep_test::slurp(out + "/X1.TXT"), "ok\r\n");
}

TEST_F(SaveSetOps, HostileNamesStayInsideTheChosenDirectory) {
  const auto f = [](const std::string& name) { return var_file(name, text(std::string("\x02\x00hi", 4)) , 4); };
  load(vms_volume({{"SET1", set_blocks("SET1", {f("[..]~EVIL.TXT;1"), f("../../X.TXT;1"), f("[A.B]DEEP.TXT;1"),
                                                f("[L]IN.TXT;1"), f("[C]\x1b[2J.TXT;1")})}}));
  const std::string out = out_dir();
  // A directory level that is a link to somewhere else is never followed.
  fs::create_directories(rig.path("elsewhere"));
  fs::create_directory_symlink(rig.path("elsewhere"), out + "/L");
  CopyFromOptions o;
  o.make_dirs = true;
  ss_copy_from_tape(s, "*", "*.*;*", o, out);
  EXPECT_EQ(tree(out), (std::set<std::string>{"1.._.._X.TXT", "A", "A/B", "A/B/DEEP1.TXT", "L", "C", "C/_[2J1.TXT"}));
  EXPECT_TRUE(fs::is_empty(rig.path("elsewhere")));
  EXPECT_FALSE(fs::exists(rig.path("X.TXT")));
  EXPECT_EQ(zep_test::slurp(out + "/A/B/DEEP1.TXT"), "hi\r\n");
  ASSERT_GE(rig.errors.size(), 2u);
  // the name's '~' doubled: the box shows it as it is
  EXPECT_EQ(rig.errors[0], std::string(" Недопустимое имя файла "_cpv) + "[..]~~EVIL.TXT;1 ");
  EXPECT_EQ(rig.errors[1].rfind(" Ошибка создания каталога "_cp, 0), 0u);
}

TEST_F(SaveSetOps, AGapNamesTheDamagedFileAndRecordsResumeAtABlock) {
  Bytes b1 = {4, 0, 'a', 'b', 'c', 'd', 0xFF, 0xFF};
  b1.resize(512, 0);
  Bytes b3 = {2, 0, 'z', 'z'};
  b3.resize(512, 0);
  GenFile g{"G.TXT;1", gen::recattr(2, 2, 4, 3, 4), {{1, b1}, {3, b3}}};
  load(vms_volume({{"SET1", set_blocks("SET1", {g})}}));
  const std::string out = out_dir();
  ss_copy_from_tape(s, "*", "*.*;*", {}, out);
  EXPECT_EQ(rig.errors, std::vector<std::string>{std::string(" Пропущены блоки файла "_cpv) + "G.TXT;1 "});
  EXPECT_EQ(zep_test::slurp(out + "/G1.TXT"), "abcd\r\nzz\r\n");
}

TEST_F(SaveSetOps, InitialisedTapeAndAppends) {
  load({});
  ASSERT_EQ(ss_init_tape(s), 1);
  Tape t = rig.tape();
  ASSERT_EQ(t.size(), 9u);
  EXPECT_EQ(f11test::str(t[0].data).substr(0, 6), "VOL1PC");
  EXPECT_EQ(f11test::str(t[1].data).substr(0, 4), "HDR1");
  EXPECT_EQ(f11test::str(t[1].data).substr(4, 7), "       ");
  EXPECT_EQ(f11test::str(t[1].data).substr(31, 4), "0000");
  EXPECT_EQ(f11test::str(t[2].data).substr(0, 15), "HDR2F0000000000");
  EXPECT_TRUE(t[3].mark && t[4].mark && t[7].mark && t[8].mark);
  EXPECT_EQ(f11test::str(t[5].data).substr(0, 4), "EOF1");

  // The first set goes where the dummy HDR1 stood, as sequence 1.
  const std::string src = rig.path("src");
  fs::create_directories(src);
  std::ofstream(src + "/a.txt") << "x\n";
  CopyToOptions o;
  o.text_exts = {"TXT"};
  ASSERT_EQ(ss_copy_to_tape(s, src, "SET1", "*.*", o), 1);
  t = rig.tape();
  ASSERT_GE(t.size(), 10u);
  EXPECT_EQ(f11test::str(t[1].data).substr(0, 8), "HDR1SET1");
  EXPECT_EQ(f11test::str(t[1].data).substr(31, 4), "0001");
  EXPECT_EQ(f11test::str(t[2].data).substr(0, 15), "HDR2F0819208192");
  EXPECT_TRUE(t[3].mark);
  EXPECT_EQ(t[4].data.size(), 8192u);
  EXPECT_TRUE(t[5].mark);
  EXPECT_EQ(f11test::str(t[6].data).substr(0, 4), "EOF1");
  EXPECT_EQ(f11test::str(t[6].data).substr(54, 6), "000001");
  EXPECT_EQ(f11test::str(t[7].data).substr(0, 4), "EOF2");
  ASSERT_EQ(t.size(), 10u);
  EXPECT_TRUE(t[8].mark && t[9].mark);

  // On a VMS tape of two sets the new one is sequence 3, over the closing tape mark.
  load(vms_volume({{"SET1", two_sets_tape_part(1)}, {"SET2", two_sets_tape_part(2)}}));
  const std::size_t before = rig.tape().size();
  ASSERT_EQ(ss_copy_to_tape(s, src, "NEW", "*.*", o), 1);
  t = rig.tape();
  EXPECT_EQ(f11test::str(t[before - 1].data).substr(0, 7), "HDR1NEW");
  EXPECT_EQ(f11test::str(t[before - 1].data).substr(31, 4), "0003");
  EXPECT_EQ(list("*").size(), 4u);
  EXPECT_TRUE(rig.errors.empty());
}

TEST_F(SaveSetOps, RefusedSetNamesAndEmptySelectionsWriteNothing) {
  load({});
  ASSERT_EQ(ss_init_tape(s), 1);
  const Tape before = rig.tape();
  const std::string src = rig.path("src");
  fs::create_directories(src);
  CopyToOptions o;
  for (const char* bad : {"SET 1", "A23456789012345678", "SET/1"}) EXPECT_EQ(ss_copy_to_tape(s, src, bad, "*.*", o), -1);
  EXPECT_EQ(ss_copy_to_tape(s, src, "SET1", "*.*", o), 0);
  EXPECT_EQ(rig.tape(), before);
  EXPECT_EQ(rig.errors.size(), 4u);
  EXPECT_EQ(rig.errors.back(), " Нет файлов для копирования "_cp);
}

// What a VMS disk cannot hold is said and left out: a directory below the eighth level, a set
// name outside the VMS characters; the rest is written.
TEST_F(SaveSetOps, TooDeepAndBadNamesAreSaid) {
  load({});
  ASSERT_EQ(ss_init_tape(s), 1);
  const std::string src = rig.path("src");
  std::string deep = src;
  for (int level = 1; level <= 9; ++level) {
    deep += "/d" + std::to_string(level);
    fs::create_directories(deep);
    std::ofstream(deep + "/f.txt") << level << "\n";
  }
  CopyToOptions o;
  o.subdirs = true;
  o.text_exts = {"TXT"};
  EXPECT_EQ(ss_copy_to_tape(s, src, "set-1", "*.*", o), 1);  // made upper case
  EXPECT_EQ(rig.errors, std::vector<std::string>{" Не записаны (глубже 8 уровней или длинное имя): 1 "_cp});
  const auto lines = list("SET-1");
  ASSERT_EQ(lines.size(), 8u);
  // The deepest first, its name by its last 30 characters.
  EXPECT_EQ(lines[0].substr(0, 32), "1.D2.D3.D4.D5.D6.D7.D8]F.TXT;1  ");
  rig.errors.clear();
  EXPECT_EQ(ss_copy_to_tape(s, src, "SET 2", "*.*", o), -1);
  EXPECT_EQ(rig.errors, std::vector<std::string>{" Недопустимое имя набора сохранения "_cp});
}

// A file and a subdirectory that cannot be read are counted and said; the rest is written.
TEST_F(SaveSetOps, UnreadableFilesAndDirectoriesAreCounted) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not hold for root";
  load({});
  ASSERT_EQ(ss_init_tape(s), 1);
  const std::string src = rig.path("src");
  fs::create_directories(src + "/locked");
  std::ofstream(src + "/locked/in.txt") << "hidden\n";
  std::ofstream(src + "/a.txt") << "kept\n";
  std::ofstream(src + "/no.txt") << "closed\n";
  ASSERT_EQ(::chmod((src + "/no.txt").c_str(), 0), 0);
  ASSERT_EQ(::chmod((src + "/locked").c_str(), 0), 0);
  CopyToOptions o;
  o.subdirs = true;
  o.text_exts = {"TXT"};
  EXPECT_EQ(ss_copy_to_tape(s, src, "SET1", "*.*", o), 1);
  ::chmod((src + "/locked").c_str(), 0755);
  ASSERT_FALSE(rig.errors.empty());
  EXPECT_EQ(rig.errors[0], " Нет доступа к файлам: 2 "_cp);
  const auto lines = list("SET1");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(0, 8), "A.TXT;1 ");
}

// A PC tree to tape and back: binary exact, text lines (CR LF or LF) with CR LF, Latin letters
// inside Russian words kept, Cyrillic through the 8-bit code, hidden files and linked
// directories left out.
TEST_F(SaveSetOps, PcTreeRoundTrip) {
  load({});
  ASSERT_EQ(ss_init_tape(s), 1);
  const std::string src = rig.path("src");
  fs::create_directories(src + "/sub/deeper");
  fs::create_directories(rig.path("linked"));
  std::ofstream(rig.path("linked/no.txt")) << "never\n";
  fs::create_directory_symlink(rig.path("linked"), src + "/link");
  std::mt19937 r(9);
  std::string bin(7681, '\0');
  for (char& c : bin) c = static_cast<char>(r());
  std::ofstream(src + "/bin.dat", std::ios::binary) << bin;
  const std::string words = cp866::from_utf8("паpаметpы Ёё АЯ ая\r\nвторая\n\nlast");
  std::ofstream(src + "/ru.txt", std::ios::binary) << words;
  std::ofstream(src + "/Makefile") << "all:\n";
  std::ofstream(src + "/.hidden.txt") << "no\n";
  std::ofstream(src + "/sub/deeper/n.c") << "int x;\n";
  const std::string longline(40000, 'L');
  std::ofstream(src + "/sub/long.txt") << longline << "\n";

  CopyToOptions o;
  o.subdirs = true;
  o.eight_bit = 1;
  o.text_exts = {"TXT", "C"};
  ASSERT_EQ(ss_copy_to_tape(s, src, "TREE", "*.*", o), 1);
  EXPECT_TRUE(rig.errors.empty());
  const auto lines = list("TREE");
  ASSERT_EQ(lines.size(), 5u);
  // In the order of the Linux names' bytes, each directory where it comes.
  EXPECT_EQ(lines[0].substr(0, 12), "MAKEFILE;1  ");
  EXPECT_EQ(lines[1].substr(0, 12), "BIN.DAT;1   ");
  EXPECT_EQ(lines[2].substr(0, 12), "RU.TXT;1    ");
  EXPECT_EQ(lines[3].substr(0, 20), "[SUB.DEEPER]N.C;1   ");
  EXPECT_EQ(lines[4].substr(0, 20), "[SUB]LONG.TXT;1     ");

  const std::string out = out_dir();
  CopyFromOptions back;
  back.make_dirs = true;
  back.eight_bit = 1;
  ASSERT_EQ(ss_copy_from_tape(s, "TREE", "*.*;*", back, out), 1);
  EXPECT_TRUE(rig.errors.empty());
  EXPECT_EQ(tree(out), (std::set<std::string>{"BIN1.DAT", "MAKEFIL1", "RU1.TXT", "SUB", "SUB/LONG1.TXT", "SUB/DEEPER",
                                             "SUB/DEEPER/N1.C"}));
  EXPECT_EQ(zep_test::slurp(out + "/BIN1.DAT"), bin);
  EXPECT_EQ(zep_test::slurp(out + "/MAKEFIL1"), "all:\n");
  EXPECT_EQ(zep_test::slurp(out + "/RU1.TXT"), cp866::from_utf8("паpаметpы Ёё АЯ ая\r\nвторая\r\n\r\nlast\r\n"));
  EXPECT_EQ(zep_test::slurp(out + "/SUB/LONG1.TXT"),
            std::string(32767, 'L') + "\r\n" + std::string(40000 - 32767, 'L') + "\r\n");
  EXPECT_EQ(zep_test::slurp(out + "/SUB/DEEPER/N1.C"), "int x;\r\n");
}

TEST_F(SaveSetOps, TextRecordsOnTape) {
  // One line of 5 and one of 0: records 5+1 pad and 0, then the end mark; size 2+6+2 = 10.
  load({});
  ASSERT_EQ(ss_init_tape(s), 1);
  const std::string src = rig.path("src");
  fs::create_directories(src);
  std::ofstream(src + "/t.txt") << "hello\n\n";
  CopyToOptions o;
  o.text_exts = {"TXT"};
  o.eight_bit = 1;
  ASSERT_EQ(ss_copy_to_tape(s, src, "T", "*.*", o), 1) << (rig.errors.empty() ? "" : cp866::to_utf8(rig.errors[0]));
  const Bytes b = rig.tape()[4].data;  // a copy: the tape is a temporary
  vmsbackup::RecordWalk walk(b.data(), b.size());
  vmsbackup::RecordHeader h;
  const std::uint8_t* d = nullptr;
  std::vector<unsigned> types;
  Bytes data;
  std::optional<vmsbackup::FileInfo> file;
  while (walk.next(h, d)) {
    types.push_back(h.type);
    if (h.type == 3) file = vmsbackup::parse_file_record(d, h.size);
    if (h.type == 4) data.assign(d, d + h.size);
  }
  EXPECT_EQ(types, (std::vector<unsigned>{1, 3, 4, 0}));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->size, 10u);
  EXPECT_EQ(file->attrs.rtype, 2);
  EXPECT_EQ(file->attrs.rattrib, 2);
  EXPECT_EQ(file->attrs.rsize, 5);
  ASSERT_EQ(data.size(), 512u);
  EXPECT_EQ(Bytes(data.begin(), data.begin() + 12), (Bytes{5, 0, 'h', 'e', 'l', 'l', 'o', 0, 0, 0, 0xFF, 0xFF}));
}

// The end mark goes behind the last record where two bytes or more of its 512-byte block are
// free; a record that fills the block exactly gets none. Each reads back as the one line.
TEST_F(SaveSetOps, TheEndMarkGoesWhereTwoBytesOrMoreAreFree) {
  struct Case { std::size_t line; bool mark; };
  for (const Case c : {Case{508, true}, Case{510, false}, Case{505, true}}) {
    SCOPED_TRACE(c.line);
    load({});
    ASSERT_EQ(ss_init_tape(s), 1);
    const std::string src = rig.path("src");
    fs::remove_all(src);
    fs::create_directories(src);
    const std::string line(c.line, 'x');
    std::ofstream(src + "/t.txt") << line << "\n";
    CopyToOptions o;
    o.text_exts = {"TXT"};
    ASSERT_EQ(ss_copy_to_tape(s, src, "T", "*.*", o), 1);
    const Bytes b = rig.tape()[4].data;
    vmsbackup::RecordWalk walk(b.data(), b.size());
    vmsbackup::RecordHeader h;
    const std::uint8_t* d = nullptr;
    Bytes data;
    while (walk.next(h, d))
      if (h.type == 4) data.assign(d, d + h.size);
    ASSERT_EQ(data.size(), 512u);
    const std::size_t end = 2 + (c.line + 1) / 2 * 2;
    if (c.mark) {
      EXPECT_EQ(data[end], 0xFF);
      EXPECT_EQ(data[end + 1], 0xFF);
    } else {
      EXPECT_EQ(end, 512u);
    }
    const std::string out = rig.path("out");
    fs::remove_all(out);
    fs::create_directories(out);
    ASSERT_EQ(ss_copy_from_tape(s, "T", "*.*;*", {}, out), 1);
    EXPECT_EQ(zep_test::slurp(out + "/T1.TXT"), line + "\r\n");
    EXPECT_TRUE(rig.errors.empty());
  }
}

// Lines split where the file is read a buffer-full at a time: line ends at every offset of the
// search windows, CR LF pairs cut by a buffer end, a line longer than the buffer, a lone CR kept
// and only the last CR of a line end taken, the last line without an end. Back as the lines cut
// at 32767 bytes, each ended by CR LF.
TEST_F(SaveSetOps, LongTextFilesComeBackLineForLine) {
  load({});
  ASSERT_EQ(ss_init_tape(s), 1);
  const std::string src = rig.path("src");
  fs::create_directories(src);
  std::mt19937 r(11);
  std::string text;
  std::vector<std::string> lines;
  const auto add = [&](std::string line, const char* end) {
    text += line + end;
    lines.push_back(std::move(line));
  };
  while (text.size() < (3u << 20)) {
    std::string line(1 + r() % 200, 'a');
    for (char& c : line) c = static_cast<char>(' ' + r() % 95);
    if (r() % 40 == 0) line += '\r';  // a CR before CR LF stays in the line
    if (r() % 30 == 0) line.clear();
    if (text.size() > (1u << 20) && text.size() < (1u << 20) + 300) line = std::string(3u << 19, 'L');
    add(line, r() % 3 || (!line.empty() && line.back() == '\r') ? "\r\n" : "\n");
  }
  text += "mid\rline";
  lines.push_back("mid\rline");
  std::ofstream(src + "/big.txt", std::ios::binary) << text;
  CopyToOptions o;
  o.text_exts = {"TXT"};
  ASSERT_EQ(ss_copy_to_tape(s, src, "BIG", "*.*", o), 1);
  CopyFromOptions back;
  ASSERT_EQ(ss_copy_from_tape(s, "BIG", "*.*;*", back, out_dir()), 1);
  EXPECT_TRUE(rig.errors.empty()) << cp866::to_utf8(rig.errors.front());
  std::string expected;
  for (const std::string& line : lines) {
    std::string_view rest = line;
    do {
      expected.append(rest.substr(0, 32767)).append("\r\n");
      rest.remove_prefix(std::min<std::size_t>(rest.size(), 32767));
    } while (!rest.empty());
  }
  const std::string got = zep_test::slurp(rig.path("out/BIG1.TXT"));
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
}

// A block that cannot be written ends the set, which still gets its trailer: the tape lists,
// and the next set goes behind it.
TEST_F(SaveSetOps, AFailedSetIsClosedSoLaterAppendsWork) {
  load({});
  ASSERT_EQ(ss_init_tape(s), 1);
  const Tape empty = rig.tape();
  const std::string src = rig.path("src");
  fs::create_directories(src);
  std::ofstream(src + "/big.dat", std::ios::binary) << std::string(20000, 'b');
  CopyToOptions o;
  rig.load(empty, "write at=5 always crc");
  xor_ = std::make_unique<pc::DmaBuffer>(vmsbackup::kWriteBlockSize);
  save_set_init(s, rig.buffer(), *xor_, rig.drive);
  EXPECT_EQ(ss_copy_to_tape(s, src, "BROKEN", "*.*", o), -1);
  ASSERT_GE(rig.errors.size(), 2u);
  EXPECT_EQ(rig.errors.back(), " Набор сохранения записан не полностью "_cp);
  const Tape broken = rig.tape();
  // The trailer counts the one block that was written, and goes over the spoilt copies of the
  // next one.
  ASSERT_EQ(broken.size(), 10u);
  EXPECT_TRUE(broken[5].mark);
  EXPECT_EQ(f11test::str(broken[6].data).substr(0, 4), "EOF1");
  EXPECT_EQ(f11test::str(broken[6].data).substr(54, 6), "000001");
  EXPECT_TRUE(broken[8].mark && broken[9].mark);
  load(broken);
  ASSERT_EQ(ss_copy_to_tape(s, src, "NEXT", "*.*", o), 1);
  EXPECT_EQ(list("NEXT").size(), 1u);
}

// A header label that cannot be written (a spoilt copy of it stays on the tape): the volume is
// closed where the set was to begin, so what was there reads as before and a later append
// works. On an initialised volume and behind a set.
TEST_F(SaveSetOps, AFailedHeaderClosesTheVolumeWhereTheSetWasToBegin) {
  const std::string src = rig.path("src");
  fs::create_directories(src);
  std::ofstream(src + "/a.dat", std::ios::binary) << std::string(3000, 'a');
  CopyToOptions o;
  for (const bool behind_a_set : {false, true}) {
    for (int label = 0; label < 3; ++label) {  // HDR1, HDR2, the tape mark behind them
      SCOPED_TRACE(std::to_string(behind_a_set) + " " + std::to_string(label));
      load({});
      ASSERT_EQ(ss_init_tape(s), 1);
      if (behind_a_set) {
        ASSERT_EQ(ss_copy_to_tape(s, src, "FIRST", "*.*", o), 1);
      }
      const Tape before = rig.tape();
      const std::size_t start = behind_a_set ? before.size() - 1 : 1;  // where the new set goes
      rig.load(before, (label == 2 ? "mark at=" : "write at=") + std::to_string(start + label) + " always bad");
      xor_ = std::make_unique<pc::DmaBuffer>(vmsbackup::kWriteBlockSize);
      save_set_init(s, rig.buffer(), *xor_, rig.drive);
      EXPECT_EQ(ss_copy_to_tape(s, src, "BROKEN", "*.*", o), -1);
      EXPECT_FALSE(rig.errors.empty());
      const Tape after = rig.tape();
      if (behind_a_set) {
        EXPECT_EQ(after, before);
      } else {
        ASSERT_EQ(after.size(), 3u);
        EXPECT_EQ(after[0], before[0]);
        EXPECT_TRUE(after[1].mark && after[2].mark);
      }
      load(after);
      EXPECT_EQ(list("*").size(), behind_a_set ? 1u : 0u);
      ASSERT_EQ(ss_copy_to_tape(s, src, "NEXT", "*.*", o), 1);
      EXPECT_EQ(list("NEXT").size(), 1u);
    }
  }
}

// The tape image in the chosen tree (under any name) and a file that became a FIFO after the
// directory was read (while its question was open) are refused at once and passed over; the
// rest of the set is written.
TEST_F(SaveSetOps, TheTapeImageAndAFifoAreNotCopied) {
  load({});
  ASSERT_EQ(ss_init_tape(s), 1);
  const std::string src = rig.path("src");
  fs::create_directories(src);
  ASSERT_EQ(::link(rig.tap().c_str(), (src + "/OTHER.NAM").c_str()), 0);
  std::ofstream(src + "/a.txt") << "kept\n";
  std::ofstream(src + "/f.dat") << "a file when the directory is read\n";
  zep_test::BoxScript boxes;
  boxes.answer({zep_test::BoxScript::kEnter, zep_test::BoxScript::kEnter});  // OTHER.NAM, a.txt
  boxes.input.on_wait.push_back([&] {
    fs::remove(src + "/f.dat");
    ASSERT_EQ(::mkfifo((src + "/f.dat").c_str(), 0644), 0);
    boxes.input.keys.push_back(zep_test::BoxScript::kEnter);
  });
  CopyToOptions o;
  o.confirm = true;
  o.text_exts = {"TXT"};
  EXPECT_EQ(ss_copy_to_tape(s, src, "SET1", "*.*", o), 1);
  const std::string open_error = " Ошибка откpытия файла "_cp;  // the Latin 'p' of this program's texts
  ASSERT_EQ(rig.errors.size(), 2u);
  EXPECT_EQ(rig.errors[0], open_error + src + "/OTHER.NAM: " + "это образ ленты в накопителе"_cp + " ");
  EXPECT_EQ(rig.errors[1], open_error + src + "/f.dat: " + "не обычный файл"_cp + " ");
  rig.errors.clear();
  const auto lines = list("SET1");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(0, 8), "A.TXT;1 ");
  // Nothing is written when every file is refused.
  const Tape before = rig.tape();
  fs::remove(src + "/a.txt");
  rig.errors.clear();
  o.confirm = false;
  EXPECT_EQ(ss_copy_to_tape(s, src, "SET2", "*.*", o), 0);
  EXPECT_EQ(rig.errors.size(), 1u);
  EXPECT_TRUE(rig.tape() == before);
}

// A block whose write fails once is written again over its spoilt copy: the tape is the same
// as one written without the fault, and every file reads back whole. Whether the driver's own
// retries take it (repositioning first) or the writer's second attempt does.
TEST_F(SaveSetOps, ARetriedBlockReplacesItsSpoiltCopy) {
  const std::string src = rig.path("src");
  fs::create_directories(src);
  std::mt19937 r(5);
  std::string bin(100000, '\0');
  for (char& c : bin) c = static_cast<char>(r());
  std::ofstream(src + "/b.dat", std::ios::binary) << bin;
  std::string lines;
  for (int i = 0; i < 3000; ++i) lines += "line " + std::to_string(i) + "\r\n";
  std::ofstream(src + "/t.txt", std::ios::binary) << lines;
  CopyToOptions o;
  o.text_exts = {"TXT"};
  const auto write = [&](const std::string& faults, int driver_retries) {
    load({});
    s.clock = [] { return zep_test::test_date(2026, 100); };
    EXPECT_EQ(ss_init_tape(s), 1);
    const Tape empty = rig.tape();
    xor_.reset();
    rig.load(empty, faults);
    rig.drive.write_retries = static_cast<std::int16_t>(driver_retries);
    xor_ = std::make_unique<pc::DmaBuffer>(vmsbackup::kWriteBlockSize);
    save_set_init(s, rig.buffer(), *xor_, rig.drive);
    s.clock = [] { return zep_test::test_date(2026, 100); };
    rig.errors.clear();
    EXPECT_EQ(ss_copy_to_tape(s, src, "RETRY", "*.*", o), 1);
    return rig.tape();
  };
  const Tape clean = write("", 1);
  ASSERT_TRUE(rig.errors.empty());
  const std::vector<std::string> once = {" Число повтоpно записанных блоков - 1 "_cp};
  // Objects: VOL1, HDR1, HDR2, a tape mark, then data blocks 1-10 at 4-13 and their XOR block.
  struct Case {
    const char* faults;
    int driver_retries;
    bool writer_retried;
  } cases[] = {
      {"write at=6 times=1 crc", 1, false},   // the driver's retry
      {"write at=6 times=1 crc", 0, true},    // the writer's
      {"write at=6 times=2 crc", 1, true},    // the driver's used up, then the writer's
      {"write at=6 times=1 bad", 1, true},    // bad tape: the driver does not retry
      {"write at=14 times=1 crc", 0, true},   // the XOR block
      {"write at=4 times=1 crc", 0, true},    // the summary's block, behind the tape mark
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.faults) + " driver retries " + std::to_string(c.driver_retries));
    const Tape t = write(c.faults, c.driver_retries);
    EXPECT_EQ(rig.errors, c.writer_retried ? once : std::vector<std::string>{});
    EXPECT_TRUE(t == clean) << t.size() << " objects, " << clean.size() << " without the fault";
    load(t);
    rig.errors.clear();
    const std::string out = rig.path("out");
    fs::remove_all(out);
    fs::create_directories(out);
    ASSERT_EQ(ss_copy_from_tape(s, "*", "*.*;*", {}, out), 1);
    EXPECT_EQ(zep_test::slurp(out + "/B1.DAT"), bin);
    EXPECT_EQ(zep_test::slurp(out + "/T1.TXT"), lines);
    EXPECT_TRUE(rig.errors.empty());
  }
}

// Esc while a set is being written: the set gets its trailer with the blocks written, so the
// tape still lists and takes the next set behind it; the file cut short is named on reading.
TEST_F(SaveSetOps, EscWhileASetIsWrittenClosesIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string keys = rig.path("keys");
  std::string script;
  for (int i = 0; i < 30; ++i) script += "async key 1E61\n";
  script += "async key Esc\n";
  std::ofstream(keys) << script;
  // Run in a child of its own: the key script is taken when the keyboard is first used.
  const auto run = [&]() -> int {
    ::setenv("ZEP_KEYS", keys.c_str(), 1);
    box_set_event_source(nullptr);
    load({});
    if (ss_init_tape(s) != 1) return 2;
    const std::string src = rig.path("src");
    fs::create_directories(src);
    std::ofstream(src + "/big.dat", std::ios::binary) << std::string(60 * 7680, 'b');
    std::ofstream(src + "/last.dat") << "last\n";
    if (ss_copy_to_tape(s, src, "BROKEN", "*.*", {}) != -1) return 3;
    const std::vector<std::string> said = {mt_error_text(rig.drive, MT_ERR_ESC),
                                           " Набор сохранения записан не полностью "_cp};
    if (rig.errors != said) return 4;
    const Tape t = rig.tape();
    // VOL1, HDR1, HDR2, a tape mark, the blocks, a tape mark, EOF1 with their count.
    std::size_t blocks = 0;
    while (4 + blocks < t.size() && !t[4 + blocks].mark) ++blocks;
    if (blocks < 3 || blocks > 40 || 4 + blocks + 2 >= t.size()) return 5;
    char count[8];
    std::snprintf(count, sizeof count, "%06zu", blocks);
    if (f11test::str(t[5 + blocks].data).substr(0, 4) != "EOF1" ||
        f11test::str(t[5 + blocks].data).substr(54, 6) != count)
      return 6;
    rig.errors.clear();
    load(t);
    const auto lines = list("BROKEN");
    if (lines.size() != 1 || lines[0].substr(0, 10) != "BIG.DAT;1 " || !rig.errors.empty()) return 7;
    // The file cut short reads back as far as it went, and is named.
    const std::string out = out_dir();
    if (ss_copy_from_tape(s, "BROKEN", "*.*;*", {}, out) != 1) return 8;
    if (rig.errors != std::vector<std::string>{std::string(" Пропущены блоки файла "_cpv) + "BIG.DAT;1 "}) return 9;
    const std::string got = zep_test::slurp(out + "/BIG1.DAT");
    if (got.empty() || got.size() >= 60 * 7680 || got != std::string(got.size(), 'b')) return 10;
    rig.errors.clear();
    fs::remove(src + "/big.dat");
    if (ss_copy_to_tape(s, src, "NEXT", "*.*", {}) != 1 || !rig.errors.empty()) return 11;
    if (list("*").size() != 2u || list("NEXT").size() != 1u) return 12;
    return 0;
  };
  EXPECT_EXIT(std::exit(run()), ::testing::ExitedWithCode(0), "");
}

// The demo tape the build lays out in build/demo (made here with the build's tool, since the
// user may have put a tape of their own there) lists its one set and copies back whole.
TEST_F(SaveSetOps, TheDemoTapeListsAndCopiesBack) {
  const std::string path = rig.path("demo.tap");
  ASSERT_EQ(std::system(("'" ORSEL_DEMO_TOOL "' '" + path + "'").c_str()), 0);
  load(zep_test::parse_tap(f11test::read_bytes(path)));
  const auto lines = list("DEMO");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(list("*").size(), 4u);
  const std::string out = out_dir();
  CopyFromOptions o;
  o.make_dirs = true;
  ASSERT_EQ(ss_copy_from_tape(s, "DEMO", "*.*;*", o, out), 1);
  EXPECT_EQ(tree(out), (std::set<std::string>{"LISTING1.DOC", "NOTES", "NOTES/PLAN1.TXT", "README1.TXT", "TABLE1.DAT"}));
  EXPECT_TRUE(rig.errors.empty());
}

}  // namespace
