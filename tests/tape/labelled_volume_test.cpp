// Labelled volumes: the groups a file is written with in both label forms, the walk to the end
// of the recorded files on volumes built byte by byte, and the names and dates read from them.
#include "tape/labelled_volume.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <string>

#include "platform/console/cp866.h"
#include "tape/names.h"
#include "tests/files11/tape_rig.h"

namespace {

using namespace f11test;

class Volume : public ::testing::Test {
 protected:
  void load(const Tape& t) {
    rig.load(t);
    labelled_volume_init(volume, rig.buffer(), rig.drive);
    volume.clock = [] { return date(2026, 5); };
  }
  static std::string text(const Obj& o) { return str(o.data); }
  Rig rig;
  LabelledVolume volume;
};

Obj vol1() { return label({{0, "VOL1PC"}, {50, "1"}, {79, "3"}}); }
Obj hdr(const char* id, const char* seq) { return label({{0, id}, {4, "A.TXT"}, {31, seq}}); }

TEST_F(Volume, FileGroupsInBothLabelForms) {
  load({});
  FileLabels f;
  f.file_id = "save.bck";
  f.file_set = "PC";
  f.sequence = 3;
  f.block_length = 8192;
  f.record_length = 8192;
  f.label3 = false;  // the older form: HDR1 and HDR2 only
  ASSERT_EQ(write_header_group(volume, f, "op"), 1);
  EXPECT_TRUE(volume.volume_open);
  ASSERT_EQ(write_trailer_group(volume, f, 1234, "op"), 1);
  ASSERT_EQ(close_volume(volume, "op"), 1);
  EXPECT_FALSE(volume.volume_open);
  const Tape t = rig.tape();
  ASSERT_EQ(t.size(), 9u);  // HDR1 HDR2 TM, TM EOF1 EOF2 TM, TM TM
  EXPECT_EQ(text(t[0]).substr(0, 21), "HDR1SAVE.BCK         ");
  EXPECT_EQ(text(t[0]).substr(31, 4), "0003");
  EXPECT_EQ(text(t[0]).substr(41, 6), "026005");
  EXPECT_EQ(text(t[1]).substr(0, 15), "HDR2F0819208192");
  EXPECT_EQ(text(t[1])[36], 'M');
  EXPECT_TRUE(t[2].mark && t[3].mark);
  EXPECT_EQ(text(t[4]).substr(54, 6), "001234");
  EXPECT_EQ(text(t[5]).substr(0, 4), "EOF2");
  EXPECT_TRUE(t[6].mark && t[7].mark && t[8].mark);
  EXPECT_TRUE(rig.errors.empty());
}

TEST_F(Volume, EmptyVolumeTakesTheFirstFileOverItsHeader) {
  load({});
  ASSERT_EQ(write_empty_volume(volume, "PC", "op"), 1);
  const Tape empty = rig.tape();
  ASSERT_EQ(empty.size(), 9u);
  EXPECT_EQ(text(empty[0]), str(vol1().data));
  EXPECT_EQ(text(empty[1]).substr(0, 35), "HDR1                 PC    00010000");
  EXPECT_TRUE(empty[3].mark && empty[4].mark && empty[7].mark && empty[8].mark);
  mt_command(rig.drive, MT_CMD_REWIND, 0);
  int sequence = 0;
  ASSERT_EQ(find_end_of_volume(volume, sequence), 1);
  EXPECT_EQ(sequence, 1);
  FileLabels f;
  f.file_id = "A";
  ASSERT_EQ(write_header_group(volume, f, "op"), 1);
  const Tape t = rig.tape();
  ASSERT_GE(t.size(), 2u);
  EXPECT_EQ(text(t[1]).substr(0, 5), "HDR1A");
  EXPECT_EQ(text(t[1]).substr(31, 4), "0001");
}

// A full disk under the image: the box names the host's error, not only the controller's.
TEST_F(Volume, AFailedWriteOfTheImageSaysTheHostsError) {
  load({});
  rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 100;  // VOL1 fits, HDR1 does not
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int r = write_empty_volume(volume, "PC", "op");
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(r, -1);
  ASSERT_EQ(rig.errors.size(), 1u);
  EXPECT_NE(rig.errors[0].find(rig.tap() + ": File too large "), std::string::npos) << rig.errors[0];
  EXPECT_EQ(rig.errors[0].rfind(" ", 0), 0u);
}

TEST_F(Volume, EndOfVolumeWalk) {
  struct Case {
    const char* what;
    Tape tape;
    int result;
    int sequence;
    std::size_t names;
    const char* error;
  };
  const Case cases[] = {
      {"two files, then the closing marks",
       {vol1(), hdr("HDR1", "0001"), mark(), rec("x"), mark(), hdr("EOF1", "0001"), mark(),
        hdr("HDR1", "0002"), label({{0, "HDR2"}}), label({{0, "UHL1"}}), mark(), mark(),
        hdr("EOF1", "0002"), mark(), mark(), mark()},
       1, 3, 1, nullptr},
      {"a last file without its trailer",
       {vol1(), hdr("HDR1", "0001"), mark(), rec("x"), mark(), mark()},
       -1, 1, 1, " Последний файл МЛ не закрыт метками EOF "},
      {"a header group without HDR1",
       {vol1(), label({{0, "HDR2"}}), mark()},
       -1, 1, 0, " Нет метки HDR1 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load(c.tape);
    rig.errors.clear();
    int sequence = 0;
    std::set<std::string> names;
    EXPECT_EQ(find_end_of_volume(volume, sequence, &names, "op"), c.result);
    EXPECT_EQ(sequence, c.sequence);
    EXPECT_EQ(names.size(), c.names);
    if (c.error) {
      ASSERT_EQ(rig.errors.size(), 1u);
      EXPECT_EQ(rig.errors[0], cp866::from_utf8(c.error, '?'));
    } else {
      EXPECT_TRUE(rig.errors.empty());
    }
  }
}

TEST(Names, JulianDatesOfBothBaseYears) {
  struct Case {
    long value;
    int base;
    int year, month, day;
  };
  const Case cases[] = {
      {92100, 1900, 92, 4, 9},    {100001, 1900, 100, 1, 1}, {100366, 1900, 100, 12, 31},
      {101366, 1900, 101, 0, 0},  {85000, 1900, 85, 0, 0},   {25060, 1970, 25, 3, 1},
      {30060, 1970, 30, 2, 29},   {0, 1970, 0, 0, 0},
      // years that overflow once the base year is added
      {2147483647001, 1900, 2147483647, 1, 1}, {2147483647366, 1900, 2147483647, 0, 0},
  };
  for (const Case& c : cases) {
    int y = -1, m = -1, d = -1;
    decode_julian_date(c.value, y, m, d, c.base);
    EXPECT_EQ(y, c.year) << c.value << " " << c.base;
    EXPECT_EQ(m, c.month) << c.value << " " << c.base;
    EXPECT_EQ(d, c.day) << c.value << " " << c.base;
  }
}

TEST(Names, TemplatesAndShownText) {
  struct Case {
    const char* name;
    const char* tmpl;
    bool match;
  };
  const Case cases[] = {
      {"HELLO.TXT", "*.*", true},   {"HELLO", "*.*", true},     {"HELLO.TXT", "*", true},
      {"HELLO", "H*", true},        {"HELLO.TXT", "HELLO", false}, {"hello.txt", "HEL?O.T*", true},
      {"A.B.C", "A.B*", true},      {"A.TXT", "*.TXT rest", true}, {"A.DOC", "*.TXT", false},
  };
  for (const Case& c : cases) {
    std::string base, ext;
    split_template(c.tmpl, base, ext);
    EXPECT_EQ(name_matches(c.name, base, ext), c.match) << c.name << " " << c.tmpl;
  }
  EXPECT_EQ(shown_tape_text(std::string("A\x1b[2J\x7f\x80Z", 8)), std::string("A?[2J?\x80Z", 8));
}

}  // namespace
