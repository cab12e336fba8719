// DOS-11 tapes: RADIX-50, the header byte for byte, the record layout of what is written,
// appending, and tapes as DOS-11 and other tools write them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "hesko/dos11_tape.h"
#include "tests/pdp/pdp_fixture.h"

namespace pdptest {
namespace {

class Dos11Test : public PdpTest {
 protected:
  int copy_to(const std::vector<std::string>& names, int append = 1, int confirm = 1) {
    Selection s = select(names);
    return hesko_copy_to_tape(tool, in_dir, s.names.data(), s.sizes.data(), static_cast<int>(s.names.size()),
                              s.marks.data(), confirm, append, nullptr);
  }
  int catalogue(std::int64_t* bytes = nullptr) {
    int count = -1;
    std::int64_t b = -1;
    hesko_catalogue(tool, nullptr, count, b);
    if (bytes) *bytes = b;
    return count;
  }
  // R for a record of n bytes, H for a 14-byte header, T for a mark.
  static std::string shape(const Tape& t) {
    std::string s;
    for (const Obj& o : t) s += o.mark ? "T" : o.data.size() == 14 ? "H" : "D";
    return s;
  }
};

TEST_F(Dos11Test, Radix50Vectors) {
  struct Case {
    const char* text;
    std::uint16_t word;
  };
  for (const Case c : {Case{"ABC", 1683}, Case{"SY", 075250}, Case{"SYS", 075273}, Case{"TXT", 0100324},
                       Case{"999", 63999}, Case{"a.$", 1600 + 28 * 40 + 27}}) {
    const std::vector<std::uint16_t> w = rad50_encode(c.text);
    ASSERT_EQ(w.size(), 1u) << c.text;
    EXPECT_EQ(w[0], c.word) << c.text;
  }
  EXPECT_EQ(rad50_encode("README"), (std::vector<std::uint16_t>{29001, 6925}));
  // Bytes of 128 and more are indexed as unsigned bytes: 0xC1 encodes as 'A', 0xA0 as a blank.
  EXPECT_EQ(rad50_encode("\xC1\xA0"), (std::vector<std::uint16_t>{1600}));
  const std::uint16_t words[] = {1683, 63999, 64000, 1683};
  EXPECT_EQ(rad50_decode(words, 2), "abc999");
  EXPECT_EQ(rad50_decode(words, 4), "abc999");  // 64000 ends the text
  const std::uint16_t top = 65535, at29 = 29 * 1600 + 29;
  EXPECT_EQ(rad50_decode(&top, 1), "");
  EXPECT_EQ(rad50_decode(&at29, 1), "@ @");
}

TEST_F(Dos11Test, HeaderOfReadmeWrittenOnTheFirstOfMarch2003) {
  TapeFileHeader h;
  dos::DateTime d;
  d.year = 2003;
  d.day_of_year = 60;
  hesko_new_header(h, "README", d);
  // name README (29001, 6925), blank type, user and group 100, protection 1, date 33060, 0
  const std::array<std::uint8_t, 14> expected = {0x49, 0x71, 0x0d, 0x1b, 0x00, 0x00, 0x64,
                                                 0x64, 0x01, 0x00, 0x24, 0x81, 0x00, 0x00};
  EXPECT_EQ(h.bytes, expected);
  EXPECT_EQ(header_name_to_pc(h), "readme");
  EXPECT_EQ(hesko_header_date(h), 33060);
  // From 2036 on the word cannot hold the date: none is written.
  d.year = 2036;
  d.day_of_year = 1;
  hesko_new_header(h, "README", d);
  EXPECT_EQ(hesko_header_date(h), 0);
}

TEST_F(Dos11Test, NamesBothWays) {
  struct Case {
    const char* pc;
    const char* tape;  // as written
    const char* back;  // as read back
    bool word12;
  };
  const Case cases[] = {
      {"ABCDEF.TXT", "ABCDEF.TXT", "abcdef.txt", false},
      {"LONGNAME.TXT", "LONGNAME.TXT", "longname.txt", true},
      {"HMMMD0P.SAV", "HMMMD0P.SAV", "hmmmd0p.sav", true},
      {"abcdefghijk.c", "ABCDEFGHI.C", "abcdefghi.c", true},
      {"файл.txt", "$$$$.TXT", "$$$$.txt", false},
      {"A.B", "A.B", "a.b", false},
      {"my file", "MY$FILE", "my$file", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pc);
    const std::string tape = hesko_tape_name(c.pc);
    EXPECT_EQ(tape, c.tape);
    TapeFileHeader h;
    hesko_new_header(h, tape, dos::DateTime{});
    EXPECT_EQ(header_name_to_pc(h), c.back);
    EXPECT_EQ(header_word(h, 12) != 0, c.word12);
  }
  // A header as a DOS-11 tape in the wild has it: letters 7-9 in word 12.
  TapeFileHeader wild;
  const std::uint8_t bytes[14] = {0x15, 0x34, 0xfe, 0x51, 0xfe, 0x76, 0x01, 0x01, 0x00, 0x00, 0x01, 0x80, 0x10, 0x00};
  std::copy(std::begin(bytes), std::end(bytes), wild.bytes.begin());
  EXPECT_EQ(header_name_to_pc(wild), "hmmmd0p.sav");
  // Its date word has day 769: the line shows the placeholder.
  const std::string line = tape_catalogue_line(header_name_to_pc(wild), 3, hesko_header_date(wild), kDos11DateBase);
  EXPECT_EQ(line, "hmmmd0p.sav    3    --/--/--");
}

TEST_F(Dos11Test, DatesDecode) {
  const std::pair<long, const char*> cases[] = {
      {56001, "01/01/126"}, {25001, "01/01/95"}, {30060, "29/02/100"}, {33060, "01/03/103"},
      {1000, "--/--/--"},   {25366, "--/--/--"},
  };
  for (const auto& [value, shown] : cases)
    EXPECT_EQ(tape_catalogue_line("x", 0, value, kDos11DateBase).substr(20), shown) << value;
}

TEST_F(Dos11Test, FileSizesAndTheirRecords) {
  struct Case {
    std::size_t size;
    std::vector<std::size_t> records;
    std::size_t back;
  };
  const Case cases[] = {{1025, {512, 512, 2}, 1026}, {1000, {512, 488}, 1000}, {0, {}, 0}, {512, {512}, 512}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    load({});
    const Bytes original = bytes_of(c.size);
    make_file("f.dat", original);
    ASSERT_EQ(copy_to({"f.dat"}, 0), 1);
    const Tape t = rig.tape();
    ASSERT_EQ(t.size(), c.records.size() + 4);
    EXPECT_EQ(t[0].data.size(), 14u);
    for (std::size_t i = 0; i < c.records.size(); ++i) EXPECT_EQ(t[1 + i].data.size(), c.records[i]);
    EXPECT_TRUE(t[t.size() - 1].mark && t[t.size() - 2].mark && t[t.size() - 3].mark);

    mt_command(rig.drive, MT_CMD_REWIND, 0);
    ASSERT_EQ(hesko_copy_from_tape(tool, "*.*", 1, out_dir, nullptr), 1);
    Bytes expected = original;
    expected.resize(c.back, 0);
    EXPECT_EQ(out_file("f.dat"), expected);
    mt_command(rig.drive, MT_CMD_REWIND, 0);
    int n = 0;
    std::uint16_t total = 0;
    hesko_checksum(tool, nullptr, "F*", n, total);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(total, sum_of(original));
    EXPECT_TRUE(rig.errors.empty()) << error_text(0);
    std::filesystem::remove(out_dir + "/f.dat");
  }
}

TEST_F(Dos11Test, AppendingToATwoFileTape) {
  load({dos_header("ONE", "TXT", 25001), block("1"), mark(), dos_header("TWO", "", 25001), block("2"), mark(), mark()});
  make_file("three.txt", bytes_of(100));
  ASSERT_EQ(copy_to({"three.txt"}), 1);
  EXPECT_EQ(shape(rig.tape()), "HDTHDTHDTTT");
  mt_command(rig.drive, MT_CMD_REWIND, 0);
  EXPECT_EQ(catalogue(), 3);
  ASSERT_EQ(hesko_copy_from_tape(tool, "t*", 1, out_dir, nullptr), 1);
  EXPECT_EQ(out_names(), (std::vector<std::string>{"three.txt", "two"}));
}

TEST_F(Dos11Test, WritingFromTheLoadPointReplacesTheTape) {
  load({dos_header("ONE", "TXT", 25001), block("1"), mark(), dos_header("TWO", "", 25001), block("2"), mark(), mark()});
  mt_command(rig.drive, MT_CMD_SPACE_FWD, 2);  // wherever the tape stands, the write starts at the load point
  make_file("new", bytes_of(3));
  ASSERT_EQ(copy_to({"new"}, 0), 1);
  EXPECT_EQ(shape(rig.tape()), "HDTTT");
  mt_command(rig.drive, MT_CMD_REWIND, 0);
  EXPECT_EQ(catalogue(), 1);
}

TEST_F(Dos11Test, EmptyTapesAndATapeThatBeginsWithATapeMark) {
  for (const Tape& t : {Tape{}, Tape{mark()}, Tape{mark(), dos_header("HID", "", 1), block("h"), mark(), mark()}}) {
    SCOPED_TRACE(t.size());
    load(t);
    EXPECT_EQ(catalogue(), 0);
    rig.errors.clear();  // a blank tape lists with the driver's text
    make_file("a.txt", bytes_of(20));
    ASSERT_EQ(copy_to({"a.txt"}), 1);
    EXPECT_EQ(shape(rig.tape()), "HDTTT");
    mt_command(rig.drive, MT_CMD_REWIND, 0);
    EXPECT_EQ(catalogue(), 1);
    EXPECT_TRUE(rig.errors.empty()) << error_text(0);
  }
}

TEST_F(Dos11Test, ShortHeadersAndDeletedEntries) {
  // A 12-byte header as DOS/BATCH writes it, a deleted entry, and a header with day 769.
  load({dos_header("OLD", "MAC", 3001, 12), block("old"), mark(), dos_header("", "", 3001), block("gone"), mark(),
        dos_header("NEW", "", 0x8001), block("new"), mark(), mark()});
  std::int64_t bytes = 0;
  EXPECT_EQ(catalogue(&bytes), 2);
  EXPECT_EQ(bytes, 2 * 512);
  ASSERT_EQ(hesko_copy_from_tape(tool, "*.*", 1, out_dir, nullptr), 1);
  EXPECT_EQ(out_names(), (std::vector<std::string>{"new", "old.mac"}));
  EXPECT_EQ(out_file("old.mac"), block("old").data);
  EXPECT_TRUE(rig.errors.empty()) << error_text(0);
}

// A header that cannot be written leaves a spoilt record where the file was to begin: the tape
// is closed there instead, so it lists as before and takes the next append. Behind a file,
// from the load point, and as the second file of a run.
TEST_F(Dos11Test, AFailedHeaderClosesTheTapeWhereTheFileWasToBegin) {
  struct Case {
    const char* what;
    int append;
    std::vector<std::string> files;
    const char* fault;
    const char* shape;
  };
  const Case cases[] = {
      {"behind a file", 1, {"b"}, "write at=3 always bad", "HDTTT"},
      {"behind a file, check error", 1, {"b"}, "write at=3 always crc", "HDTTT"},
      {"from the load point", 0, {"b"}, "write at=0 always bad", "TT"},
      {"the second file", 1, {"b", "c"}, "write at=6 always bad", "HDTHDTTT"},
  };
  make_file("b", bytes_of(5));
  make_file("c", bytes_of(6));
  make_file("d", bytes_of(7));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load({dos_header("ONE", "TXT", 25001), block("1"), mark(), mark()}, c.fault);
    EXPECT_EQ(copy_to(c.files, c.append), -1);
    EXPECT_FALSE(rig.errors.empty());
    EXPECT_EQ(shape(rig.tape()), c.shape);
    const int listed = static_cast<int>(std::count(c.shape, c.shape + std::strlen(c.shape), 'H'));
    load(rig.tape());
    rig.errors.clear();
    EXPECT_EQ(catalogue(), listed);
    ASSERT_EQ(copy_to({"d"}), 1);
    mt_command(rig.drive, MT_CMD_REWIND, 0);
    EXPECT_EQ(catalogue(), listed + 1);
    EXPECT_TRUE(rig.errors.empty()) << error_text(0);
  }
}

TEST_F(Dos11Test, Failures) {
  // Write protection: nothing written.
  const Tape two{dos_header("ONE", "TXT", 25001), block("1"), mark(), mark()};
  load(two, "ring-off");
  make_file("a", bytes_of(5));
  EXPECT_EQ(copy_to({"a"}), -1);
  EXPECT_EQ(error_text(0), cp866::to_utf8(mt_error_text(rig.drive, MT_ERR_WRITE_PROTECT)));
  EXPECT_EQ(rig.tape(), two);

  // A PC file shorter than listed: said, and the tape still lists.
  rig.errors.clear();
  load(two);
  make_file("b", bytes_of(2000));
  Selection s = select({"b"});
  s.sizes[0] = 9000;
  EXPECT_EQ(hesko_copy_to_tape(tool, in_dir, s.names.data(), s.sizes.data(), 1, s.marks.data(), 1, 1, nullptr), -1);
  EXPECT_EQ(error_text(0), " Ошибка чтения файла ");
  mt_command(rig.drive, MT_CMD_REWIND, 0);
  rig.errors.clear();
  EXPECT_EQ(catalogue(), 2);
  EXPECT_TRUE(rig.errors.empty()) << error_text(0);

  // A tape that ends inside a file: no PC file is left.
  load({dos_header("CUT", "", 1), block("c")});
  EXPECT_EQ(hesko_copy_from_tape(tool, "*.*", 1, out_dir, nullptr), -1);
  EXPECT_TRUE(out_names().empty());

  // A failed skip in the search for the end writes nothing.
  rig.errors.clear();
  const Tape cut{dos_header("CUT", "", 1), block("c")};
  load(cut);
  EXPECT_EQ(copy_to({"a"}), -1);
  EXPECT_EQ(rig.errors.size(), 1u);
  EXPECT_EQ(rig.tape(), cut);
}

}  // namespace
}  // namespace pdptest
