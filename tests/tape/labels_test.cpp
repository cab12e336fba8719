// ANSI labels: every field of the images built, the readers on labels written by this suite,
// by older versions of it and by other systems, and what a read meets on tape.
#include "tape/labels.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console/cp866.h"
#include "tests/files11/tape_rig.h"

namespace {

using namespace f11test;

std::string image(const TapeLabel& l) { return std::string(l.image.begin(), l.image.end()); }

// The 80 bytes from fields, the rest blanks.
std::string expected(std::initializer_list<std::pair<int, std::string_view>> fields) {
  return str(label(fields).data);
}

class Labels : public ::testing::Test {
 protected:
  void SetUp() override { rig.load({}); }
  TapeLabel make(int kind) {
    TapeLabel l;
    tape_label_init(l, rig.drive, rig.buffer(), kind);
    return l;
  }
  Rig rig;
};

TEST_F(Labels, BuiltImages) {
  TapeLabel l = make(LABEL_VOLUME);
  tape_label_build_vol1(l, "pc");
  EXPECT_EQ(image(l), expected({{0, "VOL1PC"}, {50, "1"}, {79, "3"}}));
  tape_label_build_vol1(l, "volume12");
  EXPECT_EQ(image(l).substr(4, 7), "VOLUME ");

  tape_label_build_file1(l, "HDR", "readme.txt", "PC", 1, 0, date(1992, 100));
  EXPECT_EQ(image(l), expected({{0, "HDR1README.TXT"}, {21, "PC"}, {27, "00010001000100 92100 00000"},
                                {54, "000000DECFILE11A"}}));
  tape_label_build_file1(l, "EOF", "A", "PC", 12, 1234, date(2026, 5));
  EXPECT_EQ(image(l), expected({{0, "EOF1A"}, {21, "PC"}, {27, "00010012000100026005 00000"},
                                {54, "001234DECFILE11A"}}));
  tape_label_build_file1(l, "HDR", "A", "PC", 1, 0, date(2000, 1));
  EXPECT_EQ(image(l).substr(41, 6), "000001");
  // 17 characters of the identifier, 6 of the file set.
  tape_label_build_file1(l, "HDR", "abcdefghijklmnopqrstu", "setname", 1, 0, date(1999, 365));
  EXPECT_EQ(image(l).substr(4, 23), "ABCDEFGHIJKLMNOPQsetnam");
  EXPECT_EQ(image(l).substr(41, 6), " 99365");

  tape_label_build_file2(l, "HDR", 'F', 2048, 512, 'M');
  EXPECT_EQ(image(l), expected({{0, "HDR2F0204800512"}, {36, "M"}, {50, "00"}}));
  char format = 0, cc = 0;
  int block = 0, record = 0;
  tape_label_parse_file2(l, format, block, record, cc);
  EXPECT_EQ(std::string({format, cc}), "FM");
  EXPECT_EQ(block, 2048);
  EXPECT_EQ(record, 512);
  tape_label_build_file2(l, "EOF", 'D', 2048, 2048);  // the backup tool's form
  EXPECT_EQ(image(l), expected({{0, "EOF2D0204802048"}, {36, "M"}, {50, "00"}}));

  EXPECT_EQ(tape_label_id(l), "EOF2");
  tape_label_build_file3(l, "HDR");
  EXPECT_EQ(image(l), expected({{0, "HDR3"}}));
  tape_label_build_file4(l, "EOF");
  EXPECT_EQ(image(l), expected({{0, "EOF4"}}));
}

TEST_F(Labels, Readers) {
  TapeLabel l = make(LABEL_FILE1);
  struct Case {
    const char* what;
    std::string date;  // offsets 41-46
    long value;
  };
  const Case dates[] = {
      {"19yy with a blank century", " 92100", 92100},
      {"20yy with '0'", "026005", 126005},
      {"20yy as this suite once wrote it", "126005", 126005},
      {"older five digits and a NUL", std::string("92100\0", 6), 92100},
      {"no date", "      ", 0},
      {"day 000", " 92000", 0},
      {"garbage", "0A1B2C", 0},
  };
  for (const Case& c : dates) {
    l.image.fill(' ');
    std::copy(c.date.begin(), c.date.end(), l.image.begin() + 41);
    EXPECT_EQ(tape_label_creation_date(l), c.value) << c.what;
  }

  tape_label_build_file1(l, "HDR", "X", "PC", 3, 999999, date(2026, 1));
  EXPECT_EQ(tape_label_file_seq(l), 3);
  EXPECT_EQ(tape_label_block_count(l), 999999);
  tape_label_build_file1(l, "HDR", "", "PC", 0, 0, date(2026, 1));
  EXPECT_EQ(tape_label_file_seq(l), 0);

  struct Name {
    std::string_view id;  // offsets 4-20
    std::string name;
  };
  const Name names[] = {
      {"README.TXT", "README.TXT"},
      {"LONGNAME.TEXT", "LONGNAME.TEXT"},   // kept whole
      {"A.B.X", "A.B.X"},
      {"TWO WORDS", "TWO"},
      {"ABCDEFGHIJKLMNOP.", "ABCDEFGHIJKLMNOP."},  // the dot at the last position
      {"../x", "../x"},                            // the safe name is made by the caller
  };
  for (const Name& n : names) {
    l.image.fill(' ');
    std::copy(n.id.begin(), n.id.end(), l.image.begin() + 4);
    EXPECT_EQ(tape_label_file_name(l), n.name) << n.id;
  }
}

TEST_F(Labels, ReadsWhatTheTapeHolds) {
  rig.load({rec(std::string(80, 'A')), rec("HDR3 short"), rec(std::string(100, 'B')), mark(), mark(),
            mark(), mark(), mark()});
  TapeLabel l = make(LABEL_VOLUME);
  ASSERT_EQ(tape_label_read(l), 1);
  EXPECT_EQ(image(l), std::string(80, 'A'));
  ASSERT_EQ(tape_label_read(l), 1);
  EXPECT_EQ(image(l), expected({{0, "HDR3 short"}}));  // a short record ends in blanks
  EXPECT_EQ(tape_label_read(l), -1);                    // longer than a label
  ASSERT_EQ(rig.errors.size(), 1u);
  EXPECT_EQ(rig.errors[0], mt_error_text(rig.drive, MT_ERR_LONG_RECORD));
  EXPECT_EQ(image(l), expected({{0, "HDR3 short"}}));  // a failed read keeps the image

  rig.errors.clear();
  struct Kind {
    int kind;
    int result;
    const char* message;
  };
  const Kind kinds[] = {{LABEL_VOLUME, -1, " EOF вместо метки тома "_cp},
                        {LABEL_FILE1, LABEL_TAPE_MARK, nullptr},
                        {LABEL_FILE2, -1, " EOF вместо метки файла "_cp},
                        {LABEL_FILE3, -1, " EOF вместо метки файла "_cp},
                        {LABEL_FILE4, LABEL_TAPE_MARK, nullptr}};
  for (const Kind& k : kinds) {
    rig.errors.clear();
    TapeLabel m = make(k.kind);
    EXPECT_EQ(tape_label_read(m), k.result) << k.kind;
    if (k.message) {
      EXPECT_EQ(rig.errors, std::vector<std::string>{k.message}) << k.kind;
    } else {
      EXPECT_TRUE(rig.errors.empty()) << k.kind;
    }
  }
}

TEST_F(Labels, WriteAndWriteProtect) {
  TapeLabel l = make(LABEL_VOLUME);
  tape_label_build_vol1(l, "PC");
  ASSERT_EQ(tape_label_write(l), 1);
  rig.stop();
  EXPECT_EQ(rig.tape(), (Tape{rec(expected({{0, "VOL1PC"}, {50, "1"}, {79, "3"}}))}));

  rig.load({}, "ring-off");
  TapeLabel m = make(LABEL_VOLUME);
  tape_label_build_vol1(m, "PC");
  EXPECT_EQ(tape_label_write(m), -1);
  EXPECT_EQ(rig.errors, std::vector<std::string>{mt_error_text(rig.drive, MT_ERR_WRITE_PROTECT)});
}

}  // namespace
