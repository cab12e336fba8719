// The save-set format pieces without a tape: check values, names, times, the 8-bit text code,
// record attributes and the attribute walks, against the test-side generator.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <random>

#include "orsel/backup/crc.h"
#include "orsel/backup/records.h"
#include "orsel/backup/vms_names.h"
#include "orsel/backup/vms_time.h"
#include "tests/vms_backup/save_set_gen.h"

namespace {

using namespace vmsbackup;
using gen::Bytes;

// The well-known check values for the nine digits pin the polynomial, start value and final step
// of each sum. The random buffer then compares the library with the generator's bit-by-bit loops
// at lengths the short string can't reach.
TEST(BackupCrc, CheckValuesAndTablesAgreeWithBitwise) {
  const char* nine = "123456789";
  const auto* p = reinterpret_cast<const std::uint8_t*>(nine);
  EXPECT_EQ(crc32(p, 9), 0xCBF43926u);
  EXPECT_EQ(crc16_arc(p, 9), 0xBB3D);
  // CRC-32 starts at all ones and is inverted at the end, so with no bytes in between the result
  // is 0.
  EXPECT_EQ(crc32(p, 0), 0u);
  // A fixed seed gives the same bytes on every run, so a length that fails once fails again. The
  // buffer is as long as the longest length in the list below.
  std::mt19937 rng(7);
  Bytes data(9001);
  for (auto& b : data) b = static_cast<std::uint8_t>(rng());
  // Lengths around the eight-byte steps and the 16- and 64-byte folds, a header, odd block sizes.
  for (std::size_t n : {1u, 7u, 8u, 9u, 15u, 17u, 63u, 64u, 65u, 80u, 127u, 128u, 256u, 1000u, 8191u, 9001u}) {
    EXPECT_EQ(crc32(data.data(), n), gen::crc32_bitwise(data.data(), n)) << n;
    EXPECT_EQ(crc16_arc(data.data(), n), gen::crc16_bitwise(data.data(), n)) << n;
  }
}

TEST(VmsTime, RoundTripsAcrossTheCenturies) {
  // Days from 17 November 1858, counted here by walking the calendar.
  const auto days_since_1858 = [](int y, int m, int d) {
    // The century rule matters for the 2100 row: 2100 divides by 100 but not by 400, so 28
    // February is followed directly by 1 March.
    const auto leap = [](int yy) { return (yy % 4 == 0 && yy % 100 != 0) || yy % 400 == 0; };
    const int mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    std::int64_t n = 0;
    int yy = 1858, mm = 11, dd = 17;
    // The walk stops only on an exact match. A row in the table must therefore hold a real date no
    // earlier than 17 November 1858, or the loop never gets to its end.
    while (yy != y || mm != m || dd != d) {
      ++n;
      const int len = mdays[mm - 1] + (mm == 2 && leap(yy) ? 1 : 0);
      // The day is advanced before it is compared: 30 November becomes 31, which is over 30, so it
      // turns into 1 December. December rolls over into the next year the same way.
      if (++dd > len) {
        dd = 1;
        if (++mm > 12) { mm = 1; ++yy; }
      }
    }
    return n;
  };
  // The date text has a two-digit year, so 2100 reads "00". That is why the full year is checked
  // separately from the text.
  struct Case { int y, m, d, hh, mi; const char* date; const char* hour; };
  const Case cases[] = {
      {1858, 11, 17, 0, 0, "17/11/58", "00:00"},
      {1970, 1, 1, 0, 0, "01/01/70", "00:00"},
      {1994, 12, 25, 14, 5, "25/12/94", "14:05"},
      {2024, 2, 29, 23, 59, "29/02/24", "23:59"},
      {2100, 3, 1, 9, 30, "01/03/00", "09:30"},
  };
  for (const Case& c : cases) {
    // VMS time counts units of 100 nanoseconds, 10,000,000 to the second. One full day after the
    // start is 86400 * 10,000,000 = 864,000,000,000.
    const std::uint64_t want =
        (static_cast<std::uint64_t>(days_since_1858(c.y, c.m, c.d)) * 86400 + c.hh * 3600 + c.mi * 60) *
        10000000ull;
    // 1 January 1970 is 40587 days after the VMS start, and 40587 * 86400 = 3506716800 seconds.
    // The 1858 row gives a negative Unix time, so the conversions have to take dates before 1970
    // too.
    const std::int64_t unix_s = static_cast<std::int64_t>(want / 10000000ull) - 3506716800ll;
    EXPECT_EQ(vms_time_from_unix(unix_s), want) << c.date;
    // Half a second or more rounds up; less rounds down.
    EXPECT_EQ(vms_time_to_unix(want + 4999999), unix_s);
    // 5,000,000 units are exactly half a second, the first value that must give the next second.
    EXPECT_EQ(vms_time_to_unix(want + 5000000), unix_s + 1);
    const VmsTm t = vms_time_to_tm(want);
    EXPECT_EQ(t.year, c.y);
    EXPECT_EQ(vms_date_text(t), c.date);
    EXPECT_EQ(vms_hour_text(t), c.hour);
  }
  // The Unix epoch as a literal, 3506716800 * 10,000,000, holds even if the calendar walk above
  // and the library shared a mistake.
  EXPECT_EQ(vms_time_from_unix(0), 0x007C95674BEB4000ull);
}

TEST(VmsNames, SaveSetNamesBecomeSafeLinuxNames) {
  struct Case { const char* vms; std::vector<std::string> dirs; const char* file; };
  // The version is put at the end of the name, and the name is cut so that both fit in eight
  // characters: LONGFILENAME with 12 keeps six letters and gives LONGFI12. The first dot splits
  // name from extension, and with an empty extension the dot goes too. In the "../../etc/passwd"
  // row the name is therefore empty, the version comes first and the slashes turn into
  // underscores. Directory levels are also cut to eight, and a device such as DKA0: is dropped.
  const Case cases[] = {
      {"LOGIN.COM;3", {}, "LOGIN3.COM"},
      {"[A.B]LONGFILENAME.TXT;12", {"A", "B"}, "LONGFI12.TXT"},
      {"[000000]A.DIR;1", {"000000"}, "A1.DIR"},
      {"README;1", {}, "README1"},
      {"X.;1", {}, "X1"},
      {"[VERYLONGNAME.SUB]F.DAT;1", {"VERYLONG", "SUB"}, "F1.DAT"},
      {"DKA0:[USER]NOTE.TXT;1", {"USER"}, "NOTE1.TXT"},
      {"<A>B.C;2", {"A"}, "B2.C"},
      // A huge version is bounded to five digits of it.
      {"A.B;123456789012", {}, "A12345.B"},
      {"LONGNAMEX.TXT;99999999", {}, "LON99999.TXT"},
      // Separators and control bytes never reach the path as such.
      {"[A]../../etc/passwd;1", {"A"}, "1.._.._etc_passwd"},
      {"[A]\x1b[2J.TXT;1", {"A"}, "_[2J1.TXT"},
      {"[A].;1", {"A"}, "1"},
  };
  for (const Case& c : cases) {
    const VmsName n = parse_vms_name(c.vms);
    const auto dirs = vms_dirs_to_linux(n.dirs);
    // This must stop the test, since the next check reads the optional's value.
    ASSERT_TRUE(dirs.has_value()) << c.vms;
    EXPECT_EQ(*dirs, c.dirs) << c.vms;
    EXPECT_EQ(vms_name_to_linux(n), c.file) << c.vms;
  }
  // Levels that would leave the chosen directory are refused.
  for (const char* bad : {"[..]X.TXT;1", "[A..B]X.TXT;1", "[A.]X;1", "[.A]X;1", "[/ETC]X;1", "[A./]X;1", "[A/..]X;1"})
    EXPECT_FALSE(vms_dirs_to_linux(parse_vms_name(bad).dirs).has_value()) << bad;
  // The version stays on the file part, and a name with no directory comes back unchanged.
  EXPECT_EQ(vms_file_part("[A.B]X.TXT;1"), "X.TXT;1");
  EXPECT_EQ(vms_file_part("X.TXT;1"), "X.TXT;1");
}

TEST(VmsNames, PcNamesBecomeValidVmsNames) {
  struct Case { std::vector<std::string> dirs; const char* name; const char* vms; };
  // Only the last dot separates the extension; earlier dots, blanks and signs such as '+' become
  // underscores, so "my file+.tar.gz" gives MY_FILE__TAR.GZ. A dot inside a directory name has to
  // change as well, because it would read as a further level. A Cyrillic letter gives one
  // underscore, not one for each of its UTF-8 bytes. Name and extension are each cut to 39
  // characters.
  const Case cases[] = {
      {{}, "readme.txt", "README.TXT;1"},
      {{"data", "sub"}, "x.txt", "[DATA.SUB]X.TXT;1"},
      {{"v1.2"}, "Makefile", "[V1_2]MAKEFILE;1"},
      {{}, "my file+.tar.gz", "MY_FILE__TAR.GZ;1"},
      {{}, "файл.txt", "____.TXT;1"},
      {{}, "a234567890123456789012345678901234567890123.e234567890123456789012345678901234567890",
       "A23456789012345678901234567890123456789.E23456789012345678901234567890123456789;1"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(pc_name_to_vms(c.dirs, c.name, out), PcNameError::none) << c.name;
    EXPECT_EQ(out, c.vms);
  }
  std::string out;
  // Eight levels are the deepest accepted; the ninth in the next call is refused, not dropped.
  EXPECT_EQ(pc_name_to_vms({"1", "2", "3", "4", "5", "6", "7", "8"}, "f", out), PcNameError::none);
  EXPECT_EQ(pc_name_to_vms({"1", "2", "3", "4", "5", "6", "7", "8", "9"}, "f", out), PcNameError::too_deep);
  // Four levels are well within the depth limit, so this refusal is about length: 4 * 39 letters,
  // three dots and two brackets already make 161 characters before the file name.
  const std::string level(39, 'd');
  EXPECT_EQ(pc_name_to_vms({level, level, level, level}, "f", out), PcNameError::too_long);

  EXPECT_TRUE(valid_save_set_name("SET1"));
  EXPECT_TRUE(valid_save_set_name("LONGNAME.TEXT"));
  // Seventeen characters is the longest name accepted; the list below has one of eighteen.
  EXPECT_TRUE(valid_save_set_name("A2345678901234567"));
  // Lower case is refused here, not raised to capitals as pc_name_to_vms does, and so are an empty
  // name, a blank, a slash and a byte above ASCII.
  for (const char* bad : {"", "A23456789012345678", "SET 1", "set1", "SET/1", "\xC0"})
    EXPECT_FALSE(valid_save_set_name(bad)) << bad;
}

// The whole text after the last dot is compared: "notes.v1.Txt" counts as TXT, while "x.cc" does
// not match the entry C. A name without an extension is taken as binary.
TEST(VmsNames, TextExtensionsIgnoreCase) {
  const std::vector<std::string> exts = {"TXT", "DOC", "C", "H", "CPP", "FOR", "PAS"};
  EXPECT_FALSE(is_binary_ext(exts, "readme.txt"));
  EXPECT_FALSE(is_binary_ext(exts, "PROG.C"));
  EXPECT_FALSE(is_binary_ext(exts, "notes.v1.Txt"));
  EXPECT_TRUE(is_binary_ext(exts, "Makefile"));
  EXPECT_TRUE(is_binary_ext(exts, "a.tar.gz"));
  EXPECT_TRUE(is_binary_ext(exts, "x.cc"));
}

// The tape side of the 8-bit code is ISO 8859-5 for the Cyrillic letters: А-Я at 0xB0-0xCF and
// а-я at 0xD0-0xEF, ё at 0xF1. The two differ where the table keeps the PC's own layout or has
// nothing: tape 0xF0 is Ё here and № in ISO 8859-5 (whose Ё is 0xA1); 0x80-0xAF (controls and
// the other Cyrillic letters there) come as blanks, 0xF2-0xFF as NUL.
TEST(EightBitCode, AgreesWithIso88595ForTheCyrillicLetters) {
  // iconv_open takes the target first, so this converts from ISO 8859-5 to CP866, the PC side of
  // the table.
  iconv_t cd = iconv_open("CP866", "ISO-8859-5");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  for (int code = 0x80; code <= 0xFF; ++code) {
    // iconv moves the pointers and lowers the counts it is given, so they are set up afresh for
    // each code.
    char in = static_cast<char>(code), out[4] = {};
    char* ip = &in;
    char* op = out;
    std::size_t il = 1, ol = sizeof out;
    // With four bytes of room, three left over means exactly one byte was written.
    const bool converted = iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) && ol == 3;
    const auto pc = tape_to_pc_char(static_cast<std::uint8_t>(code));
    if ((code >= 0xB0 && code <= 0xEF) || code == 0xF1) {
      ASSERT_TRUE(converted) << code;
      EXPECT_EQ(pc, static_cast<std::uint8_t>(out[0])) << code;
      // Going back must give the code it started from, so no two of these letters may share a PC
      // code.
      EXPECT_EQ(pc_to_tape_char(pc), code);
    } else if (code == 0xF0) {
      // Ё is 0xF0 in CP866 as well, so the code passes through unchanged. It can't be compared
      // with iconv, which sees № there.
      EXPECT_EQ(pc, 0xF0);
    } else {
      EXPECT_EQ(pc, code < 0xF0 ? 0x20 : 0x00) << code;
    }
  }
  iconv_close(cd);
  // CP866 splits the small letters, with р to я at 0xE0-0xEF. On tape р is 0xD0 + 16 = 0xE0, so
  // this half has the same codes on both sides.
  EXPECT_EQ(pc_to_tape_char(0xE0), 0xE0);  // р
  EXPECT_EQ(pc_to_tape_char(0x80), 0xB0);  // А
  EXPECT_EQ(pc_to_tape_char(0xC4), 0x20);  // a box-drawing line
  EXPECT_EQ(pc_to_tape_char('p'), 'p');
  EXPECT_EQ(tape_to_pc_char(0xA5), 0x20);
  EXPECT_EQ(tape_to_pc_char(0xFA), 0x00);
}

TEST(RecordAttributes, EndOfFileFollowsTheVmsRule) {
  // The sizes sit on both sides of block limits. The last, 5 GiB, does not fit 32 bits as a byte
  // count, and its 10485761st block needs the high word of the block number.
  for (std::uint64_t size : {0ull, 1ull, 511ull, 512ull, 513ull, 1024ull, 7681ull, 5ull << 30}) {
    const RecordAttributes a = binary_file_attributes(size);
    const auto raw = encode_record_attributes(a);
    const Bytes bytes(raw.begin(), raw.end());
    // The high word is stored first, although each word has its low byte first. Block 10485761 is
    // 0xA00001, stored as the words 0x00A0 and 0x0001.
    const std::uint32_t efblk = gen::r16(bytes, 8) << 16 | gen::r16(bytes, 10);
    const unsigned ffbyte = gen::r16(bytes, 12);
    // The end-of-file block counts from 1 and holds the first free byte. An empty file gives block
    // 1, byte 0; 512 bytes give block 2, byte 0; 513 give block 2, byte 1.
    EXPECT_EQ(efblk, size / 512 + 1) << size;
    // The block number is widened before the multiplication, which would otherwise wrap in 32 bits
    // for the 5 GiB case.
    EXPECT_EQ((std::uint64_t{efblk} - 1) * 512 + ffbyte, size) << size;
    EXPECT_EQ(file_size(decode_record_attributes(raw.data(), raw.size())), size);
    const std::uint32_t hiblk = gen::r16(bytes, 4) << 16 | gen::r16(bytes, 6);
    // Allocated space is counted in groups of three blocks and must cover the data: 1024 bytes
    // need two blocks and get three.
    EXPECT_EQ(hiblk % 3, 0u);
    EXPECT_GE(std::uint64_t{hiblk} * 512, size);
  }
  const RecordAttributes t = text_file_attributes(1024, 80);
  EXPECT_EQ(t.rtype, RFM_VAR);
  EXPECT_EQ(t.rattrib, RAT_CR);
  EXPECT_EQ(t.rsize, 80);
  EXPECT_EQ(t.maxrec, 80);
  EXPECT_EQ(t.hiblk, 3u);
}

TEST(RecordAttributes, LayoutOfEachRecordFormat) {
  struct Case { unsigned rfm, rat, rsize; RecordLayout layout; };
  // Fixed-length records are the format here whose layout depends on the attribute byte: with
  // RAT_CR they are lines, without it the bytes are taken raw.
  const Case cases[] = {
      {RFM_VAR, RAT_CR, 80, RecordLayout::variable}, {RFM_VFC, RAT_PRN, 0, RecordLayout::vfc},
      {RFM_STM, RAT_CR, 0, RecordLayout::stream},   {RFM_STMLF, RAT_CR, 0, RecordLayout::stream},
      {RFM_STMCR, RAT_CR, 0, RecordLayout::stream}, {RFM_FIX, RAT_CR, 80, RecordLayout::fixed_lines},
      {RFM_FIX, 0, 512, RecordLayout::raw},         {RFM_UDF, 0, 0, RecordLayout::raw},
      {0x12, RAT_CR, 80, RecordLayout::variable},  // the organisation nibble is not the format
  };
  for (const Case& c : cases) {
    const Bytes ra = gen::recattr(c.rfm, c.rat, c.rsize, 1, 0);
    EXPECT_EQ(record_layout(decode_record_attributes(ra.data(), ra.size())), c.layout) << c.rfm;
  }
  // A stored VFC size of 0 stands for the usual two bytes; another value, such as 4 below, is used
  // as it is.
  Bytes ra = gen::recattr(RFM_VFC, RAT_PRN, 0, 1, 0, 0);
  EXPECT_EQ(vfc_size(decode_record_attributes(ra.data(), ra.size())), 2u);
  ra = gen::recattr(RFM_VFC, RAT_PRN, 0, 1, 0, 4);
  EXPECT_EQ(vfc_size(decode_record_attributes(ra.data(), ra.size())), 4u);
}

TEST(Records, SummaryAndFileRecordsBothWays) {
  // Built here, read by the generator's rules.
  const auto s = build_summary("SET1", " ORSEL SET1 *.*", 0x007C95674BEB4000ull, 8192, 10);
  EXPECT_EQ(s.size() % 16, 0u);
  // The 15-character command text is expected with one blank added. The list then comes to 64
  // bytes, so padded() adds nothing. Whole byte strings are compared, so the order of the
  // attributes counts too.
  const Bytes want = gen::Attrs()
                         .text(1, "SET1")
                         .text(2, " ORSEL SET1 *.* ")
                         .add(6, gen::le(0x007C95674BEB4000ull, 8))
                         .text(12, "V1.0")
                         .add(13, gen::le(8192, 4))
                         .add(14, gen::le(10, 2))
                         .padded();
  EXPECT_EQ(Bytes(s.begin(), s.end()), want);

  // Read from generator bytes.
  const Bytes g = gen::Attrs().text(1, "SAVE").text(4, "SYSTEM").add(13, gen::le(32256, 4)).add(14, gen::le(0, 2)).padded();
  const auto info = parse_summary(g.data(), g.size());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->set_name, "SAVE");
  EXPECT_EQ(info->user, "SYSTEM");
  EXPECT_EQ(info->block_size, 32256u);
  // A group size of 0 is a real value in the record; the flag keeps it apart from an attribute
  // that is absent.
  EXPECT_TRUE(info->has_group_size);
  EXPECT_EQ(info->group_size, 0);
  // Attributes that end on a multiple of 16 need no fill and keep the last value.
  const Bytes exact = gen::Attrs().text(1, "ABCDEFGHIJKL").add(13, gen::le(8192, 4)).add(14, gen::le(10, 2)).d;
  // 2 + 16 + 8 + 6 = 32 bytes, taken from d without padding. The check guards the premise of this
  // case if the attributes are ever changed.
  ASSERT_EQ(exact.size() % 16, 0u);
  EXPECT_EQ(parse_summary(exact.data(), exact.size())->group_size, 10);
  const Bytes no_size = gen::Attrs().text(1, "ABCD").padded();
  // A summary without a block size still parses; the caller has to look at the flag before using
  // the value.
  EXPECT_FALSE(parse_summary(no_size.data(), no_size.size())->has_block_size);

  const auto f = build_file_record("[A]X.TXT;1", 10, text_file_attributes(1024, 7), 42);
  // The ten-character name plus 72 other bytes make 82, rounded up to 96.
  EXPECT_EQ(f.size(), (10 + 72 + 15) / 16 * 16u);
  const auto fi = parse_file_record(f.data(), f.size());
  ASSERT_TRUE(fi);
  EXPECT_EQ(fi->name, "[A]X.TXT;1");
  EXPECT_EQ(fi->size, 1024u);
  EXPECT_EQ(fi->created, 42u);
  // The offset skips the structure level (2), the name's length and code (4), the name (10) and
  // the next attribute's length and code (4).
  EXPECT_EQ(gen::r16(Bytes(f.begin(), f.end()), 2 + 4 + 10 + 4), 10u);  // the file number
}

TEST(Records, WalksStopAtTheEndOfTheirRecord) {
  // An attribute whose length runs past the record.
  Bytes bad = gen::Attrs().text(42, "X.TXT;1").d;
  // This is the low byte of the first attribute's length, which now claims 200 bytes where seven
  // follow.
  bad[2] = 200;
  EXPECT_FALSE(parse_file_record(bad.data(), bad.size()));
  EXPECT_FALSE(parse_summary(bad.data(), bad.size()));
  // A record without a name, and one with a name of 300 characters.
  const Bytes nameless = gen::Attrs().add(52, gen::recattr(1, 0, 512, 1, 0)).padded();
  EXPECT_FALSE(parse_file_record(nameless.data(), nameless.size()));
  // The list itself is well formed, since the length field has two bytes: 300 is stored as 0x2C,
  // 0x01.
  const Bytes huge = gen::Attrs().text(42, std::string(300, 'A')).padded();
  EXPECT_FALSE(parse_file_record(huge.data(), huge.size()));

  // Records of a block: the last one's data runs past the block.
  gen::Block b(1024);
  b.record(4, Bytes(100, 1), 1);
  Bytes raw = b.sealed();
  // The first record takes 256 to 371, so the null record's header is at 372. Its length of 636
  // becomes 900, which would end at 388 + 900 = 1288 in a block of 1024. The change comes after
  // sealed(), as that call writes this header itself.
  gen::w16(raw, 256 + 16 + 100, 900);
  RecordWalk walk(raw.data(), raw.size());
  RecordHeader h;
  const std::uint8_t* data = nullptr;
  ASSERT_TRUE(walk.next(h, data));
  EXPECT_EQ(h.size, 100);
  EXPECT_EQ(h.vbn, 1u);
  EXPECT_FALSE(walk.next(h, data));
  // A false from next is not enough: error() must also be set, so that a bad length can be told
  // from a walk that simply ran out of records.
  EXPECT_TRUE(walk.error());
}

}  // namespace
