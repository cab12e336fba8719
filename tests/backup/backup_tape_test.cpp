// The catalogue read and the transfer on the emulated drive, with backup files built by the
// fixture.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <tuple>
#include <string>
#include <vector>

#include "dravin/backup/backup_catalog.h"
#include "dravin/backup/backup_transfer.h"
#include "platform/console/cp866.h"
#include "tests/backup/backup_fixture.h"
#include "tests/common/files.h"

namespace {

using namespace bktest;

struct Reader {
  Rig& rig;
  BackupCatalog cat;
  BackupTransfer t;
  explicit Reader(Rig& r) : rig(r) {
    backup_catalog_create(cat, rig.drive, rig.buffer());
    backup_transfer_create(t, rig.drive, rig.buffer());
  }
  int open() {
    EXPECT_GE(mt_command(rig.drive, MT_CMD_SKIP_FILES_FWD, 1), 0);
    const int n = backup_catalog_read(cat);
    if (n >= 0) backup_begin_read(t, cat, 1);
    return n;
  }
};

std::vector<Entry> numbered(int n, int size = 1) {
  std::vector<Entry> out;
  for (int i = 0; i < n; ++i) out.push_back({size, i * size, "F" + std::to_string(i), "DAT", "ID"});
  return out;
}

// The catalogue blocks of `entries`, 21 to a block.
std::vector<Bytes> catalog_blocks(const std::vector<Entry>& entries) {
  std::vector<Bytes> blocks;
  for (std::size_t i = 0; i < entries.size(); i += 21)
    blocks.push_back(catalog_block(std::vector<Entry>(
        entries.begin() + static_cast<long>(i),
        entries.begin() + static_cast<long>(std::min(entries.size(), i + 21)))));
  return blocks;
}

TEST(BackupCatalogRead, ListsEntriesAndTotals) {
  Rig rig;
  const std::vector<Entry> entries = {{2, 0, "PROG", "SOURCE", "AB"}, {1, 2, "NOTE", "TEXT", "AB"}};
  std::vector<Obj> file = {rec(header(1))};
  for (Obj& o : pack(catalog_block(entries).size() ? std::vector<Bytes>{catalog_block(entries)} : std::vector<Bytes>{}))
    file.push_back(std::move(o));
  rig.load(backup_tape(std::move(file)));
  Reader r(rig);
  ASSERT_EQ(r.open(), 2);
  EXPECT_EQ(r.cat.total_bytes, 3u * 512);
  EXPECT_EQ(r.cat.blocks, 1);
  EXPECT_EQ(r.cat.records_read, 1);
  EXPECT_EQ(r.cat.lines[0], "PROG   SOURCE AB 2");
  EXPECT_STREQ(r.cat.entries[1].name2, "TEXT");
  EXPECT_EQ(r.cat.entries[1].start_block, 2);
  EXPECT_FALSE(r.cat.starts_disagree);
  EXPECT_TRUE(rig.errors.empty());
}

TEST(BackupCatalogRead, BlockCountingAndBounds) {
  struct Case {
    const char* what;
    int n_blocks;
    std::vector<Bytes> blocks;
    int count;
    int records;
  };
  std::vector<Bytes> with_empty = catalog_blocks(numbered(21));
  with_empty.insert(with_empty.begin(), Bytes(512, 0));  // an empty first block counts too
  std::vector<Bytes> five = {catalog_block(numbered(5))};
  const std::vector<Case> cases = {
      {"N = 0", 0, {}, 0, 0},
      {"five entries stop at the sixth slot", 1, five, 5, 1},
      {"337 entries in 17 blocks", 17, catalog_blocks(numbered(337)), 337, 2},
      {"an empty block counts toward N", 2, with_empty, 21, 1},
  };
  for (const Case& c : cases) {
    Rig rig;
    std::vector<Obj> file = {rec(header(c.n_blocks))};
    for (Obj& o : pack(c.blocks)) file.push_back(std::move(o));
    rig.load(backup_tape(std::move(file)));
    Reader r(rig);
    EXPECT_EQ(r.open(), c.count) << c.what;
    EXPECT_EQ(r.cat.records_read, c.records) << c.what;
    EXPECT_TRUE(rig.errors.empty()) << c.what;
  }
}

TEST(BackupCatalogRead, DefectsAreRefusedOrBounded) {
  const std::string not_backup = " Файл МЛ не является backup файлом "_cp;
  const std::string early_end = " Неожиданный конец каталога "_cp;
  Bytes copy_header(512, 0xF1);
  // Stale entries: a short record holds one block; what lay behind it before must not count.
  Bytes short_record = catalog_block(numbered(3));
  struct Case {
    const char* what;
    std::vector<Obj> file;
    int result;
    std::string error;
  };
  std::vector<Obj> capped = {rec(header(30))};
  for (Obj& o : pack(catalog_blocks(numbered(30 * 21)))) capped.push_back(std::move(o));
  std::vector<Case> cases;
  cases.push_back({"a copy-tape file", {rec(copy_header), rec(Bytes(8192, 0xF1))}, -1, not_backup});
  cases.push_back({"a tape mark for a header", {}, -1, not_backup});
  cases.push_back({"a tape mark inside the catalogue", {rec(header(17)), pack(catalog_blocks(numbered(16 * 21)))[0]},
                   -1, early_end});
  cases.push_back({"a short catalogue record", {rec(header(2)), rec(short_record), rec(catalog_block(numbered(2)))}, 5, ""});
  cases.push_back({"more entries than the tables hold", capped, 500,
                   " В каталоге больше 500 файлов: показаны первые 500 "_cp});
  for (Case& c : cases) {
    Rig rig;
    rig.load(backup_tape(std::move(c.file)));
    Reader r(rig);
    EXPECT_EQ(r.open(), c.result) << c.what;
    if (c.error.empty()) EXPECT_TRUE(rig.errors.empty()) << c.what;
    else EXPECT_EQ(rig.errors, std::vector<std::string>{c.error}) << c.what;
  }
}

// A backup file of `sizes` blocks per file (starts one behind the other), data from data_block.
std::vector<Obj> backup_file(const std::vector<int>& sizes, std::vector<Entry>* listed = nullptr) {
  std::vector<Entry> entries;
  int start = 0;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    entries.push_back({sizes[i], start, "F" + std::to_string(i), "DAT", "ID"});
    start += sizes[i];
  }
  std::vector<Bytes> blocks = catalog_blocks(entries);
  for (std::size_t i = 0; i < sizes.size(); ++i)
    for (int k = 0; k < sizes[i]; ++k) blocks.push_back(data_block(static_cast<int>(i), k));
  std::vector<Obj> file = {rec(header(static_cast<int>((entries.size() + 20) / 21)))};
  for (Obj& o : pack(blocks, 0xEE)) file.push_back(std::move(o));
  if (listed) *listed = entries;
  return file;
}

Bytes file_data(int file, int blocks) {
  Bytes out;
  for (int k = 0; k < blocks; ++k) {
    const Bytes b = data_block(file, k);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

TEST(BackupRestore, FirstDataBlockBehindALongCatalogueNeedsNoSpacing) {
  Rig rig;
  std::vector<int> sizes(337, 1);
  rig.load(backup_tape(backup_file(sizes)));
  Reader r(rig);
  ASSERT_EQ(r.open(), 337);
  int slot = 0, record = 0;
  block_locate(r.t, 0, slot, record);
  EXPECT_EQ(record, 1);
  EXPECT_EQ(slot, 1);
  rig.commands();
  const std::uint8_t* block = nullptr;
  ASSERT_EQ(fetch_block(r.t, block, 0), 1);
  EXPECT_TRUE(rig.commands().empty());  // the record is in the buffer already
  EXPECT_EQ(Bytes(block, block + 512), data_block(0, 0));
  // Block 15 is the last of record 1; block 16 is read next, with no spacing.
  ASSERT_EQ(fetch_block(r.t, block, 15), 1);
  ASSERT_EQ(fetch_block(r.t, block, 16), 1);
  EXPECT_EQ(rig.commands(), std::vector<int>{MT_CMD_READ});
  EXPECT_EQ(Bytes(block, block + 512), data_block(16, 0));
  // Back to an earlier record: one space back, one read.
  ASSERT_EQ(fetch_block(r.t, block, 3), 1);
  EXPECT_EQ(rig.commands(), (std::vector<int>{MT_CMD_SPACE_REV, MT_CMD_READ}));
}

TEST(BackupRestore, MarkedFilesFromTheirStoredStarts) {
  Rig rig;
  // Stored starts in the reverse order of the list: each file is reached by its own start.
  const std::vector<Entry> entries = {{2, 3, "LAST", "DAT", "ID"}, {3, 0, "FIRST", "DAT", "ID"}};
  std::vector<Bytes> blocks = {catalog_block(entries)};
  for (int k = 0; k < 3; ++k) blocks.push_back(data_block(1, k));
  for (int k = 0; k < 2; ++k) blocks.push_back(data_block(0, k));
  std::vector<Obj> file = {rec(header(1))};
  for (Obj& o : pack(blocks)) file.push_back(std::move(o));
  rig.load(backup_tape(std::move(file)));
  Reader r(rig);
  ASSERT_EQ(r.open(), 2);
  EXPECT_TRUE(r.cat.starts_disagree);
  const std::vector<std::uint16_t> marks = {0, 0};
  zep_test::TempDir out("zep-restore");
  ASSERT_EQ(backup_restore_files(r.t, marks.data(), r.cat.entries, 2, out.path()), 1);
  EXPECT_EQ(read_bytes(out / "LAST.DAT"), file_data(0, 2));
  EXPECT_EQ(read_bytes(out / "FIRST.DAT"), file_data(1, 3));
}

TEST(BackupRestore, NamesStayInsideTheTargetAndExistingFilesAreAsked) {
  Rig rig;
  const std::vector<Entry> entries = {{1, 0, "..", "", "ID"}, {1, 1, "A/B", "X", "ID"}, {1, 2, "OLD", "", "ID"}};
  std::vector<Bytes> blocks = {catalog_block(entries), data_block(0, 0), data_block(1, 0), data_block(2, 0)};
  std::vector<Obj> file = {rec(header(1))};
  for (Obj& o : pack(blocks)) file.push_back(std::move(o));
  rig.load(backup_tape(std::move(file)));
  Reader r(rig);
  ASSERT_EQ(r.open(), 3);
  zep_test::TempDir out("zep-restore");
  out.write("OLD", "keep");
  std::vector<std::string> asked;
  r.t.ask_existing = [&](std::string& path) {
    asked.push_back(path);
    return false;
  };
  const std::vector<std::uint16_t> marks = {0, 0, 0};
  ASSERT_EQ(backup_restore_files(r.t, marks.data(), r.cat.entries, 3, out.path()), 1);
  EXPECT_EQ(read_bytes(out / "$."), data_block(0, 0));  // ".." with its first dot mapped
  EXPECT_EQ(read_bytes(out / "A_B.X"), data_block(1, 0));
  EXPECT_EQ(asked, std::vector<std::string>{out / "OLD"});
  EXPECT_EQ(read_bytes(out / "OLD"), (Bytes{'k', 'e', 'e', 'p'}));
}

// A FIFO or a directory under the name is refused before the question and never opened;
// temporaries that killed runs left in the directory go.
TEST(BackupRestore, AnythingButAFileUnderTheNameIsRefusedBeforeTheQuestion) {
  Rig rig;
  rig.load(backup_tape(backup_file({1, 1})));
  Reader r(rig);
  ASSERT_EQ(r.open(), 2);
  zep_test::TempDir out("zep-restore");
  const std::string stale = zep_test::dead_run_temporary_name();
  out.write(stale, "x");
  ASSERT_EQ(::mkfifo((out / "F0.DAT").c_str(), 0644), 0);
  ::mkdir((out / "F1.DAT").c_str(), 0777);
  int asked = 0;
  r.t.ask_existing = [&](std::string&) { return ++asked, true; };
  for (std::uint16_t which : {0, 1}) {
    std::vector<std::uint16_t> marks = {1, 1};
    marks[which] = 0;
    rig.errors.clear();
    EXPECT_EQ(backup_restore_files(r.t, marks.data(), r.cat.entries, 2, out.path()), -1);
    ASSERT_EQ(rig.errors.size(), 1u);
    EXPECT_EQ(rig.errors[0].rfind(" Ошибка создания файла "_cp + (out / (which ? "F1.DAT" : "F0.DAT")) + ": ", 0),
              0u)
        << rig.errors[0];
  }
  EXPECT_EQ(asked, 0);
  ::rmdir((out / "F1.DAT").c_str());
  const std::vector<std::uint16_t> second = {1, 0};
  EXPECT_EQ(backup_restore_files(r.t, second.data(), r.cat.entries, 2, out.path()), 1);
  EXPECT_FALSE(std::filesystem::exists(out / stale));
}

TEST(BackupRestore, AFailedReadLosesNoFileAndThePositionIsFoundAgain) {
  Rig rig;
  // File 0 fills record 0 behind the catalogue; file 1 lies in record 1 (the 4th object).
  std::vector<int> sizes = {15, 2};
  rig.load(backup_tape(backup_file(sizes)), "read at=4 always crc");
  Reader r(rig);
  ASSERT_EQ(r.open(), 2);
  zep_test::TempDir out("zep-restore");
  const std::vector<std::uint16_t> marks = {1, 0};
  EXPECT_EQ(backup_restore_files(r.t, marks.data(), r.cat.entries, 2, out.path()), -1);
  EXPECT_EQ(rig.errors.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(out / "F1.DAT"));
  EXPECT_EQ(r.t.current_record, kPositionLost);
  // The position comes back from the load point: file 0 reads well.
  std::uint16_t sum = 0;
  EXPECT_EQ(file_checksum(r.t, r.cat.entries[0], sum), 1);
  EXPECT_EQ(r.t.current_record, 1);
}

TEST(BackupRestore, ChecksumsOfMarkedFiles) {
  Rig rig;
  rig.load(backup_tape(backup_file({1, 2, 1})));
  Reader r(rig);
  ASSERT_EQ(r.open(), 3);
  const std::vector<std::uint16_t> marks = {0, 1, 0};
  std::vector<std::pair<int, std::uint16_t>> sums;
  std::uint16_t total = 0;
  ASSERT_EQ(backup_checksum_files(r.t, marks.data(), r.cat.entries, 3,
                                  [&](int i, std::uint16_t s) { sums.emplace_back(i, s); }, total), 1);
  // Each sum computed here word by word with end-around carry.
  const auto sum_of = [](const Bytes& b) {
    std::uint32_t s = 0;
    for (std::size_t i = 0; i < b.size(); i += 2) {
      s += b[i] | b[i + 1] << 8;
      s = (s & 0xFFFF) + (s >> 16);
    }
    return static_cast<std::uint16_t>(s);
  };
  ASSERT_EQ(sums.size(), 2u);
  EXPECT_EQ(sums[0], std::make_pair(0, sum_of(data_block(0, 0))));
  EXPECT_EQ(sums[1], std::make_pair(2, sum_of(data_block(2, 0))));
  std::uint32_t t = sums[0].second + sums[1].second;
  t = (t & 0xFFFF) + (t >> 16);
  EXPECT_EQ(total, t);
}

// --- Writing ---

TEST(BackupWrite, ThreeFilesMakeOneRecordAndRoundTrip) {
  Rig rig;
  rig.load({rec(Bytes(512, 0x40)), mark(), mark(), mark()});
  zep_test::TempDir src("zep-src");
  const std::string a(1000, 'a'), b(512, 'b'), c(1, 'c');
  src.write("a.txt", a);
  src.write("b.src", b);
  src.write("c", c);
  BackupTransfer t;
  backup_transfer_create(t, rig.drive, rig.buffer());
  const int size = backup_write_stream(t, 1, {src / "a.txt", src / "b.src", src / "c"},
                                       {"A.TXT", "B.SRC", "C"}, "AB");
  EXPECT_TRUE(rig.errors.empty());
  ASSERT_EQ(size, 2);
  EXPECT_EQ(t.blocks_put, 5u);
  const Tape tape = rig.tape();
  ASSERT_EQ(tape.size(), 6u);
  EXPECT_EQ(tape[2].data, header(1));
  ASSERT_EQ(tape[3].data.size(), 8192u);
  EXPECT_TRUE(tape[4].mark && tape[5].mark);
  const Bytes& r = tape[3].data;
  EXPECT_TRUE(std::all_of(r.begin() + 5 * 512, r.end(), [](std::uint8_t x) { return x == 0; }));
  EXPECT_EQ(Bytes(r.begin(), r.begin() + 512),
            catalog_block({{2, 0, "A", "TEXT", "AB"}, {1, 2, "B", "SOURCE", "AB"}, {1, 3, "C", "", "AB"}}));

  // Back again through the reader.
  Reader rd(rig);
  ASSERT_EQ(mt_command(rig.drive, MT_CMD_REWIND, 0), 0);
  ASSERT_EQ(rd.open(), 3);
  zep_test::TempDir out("zep-out");
  const std::vector<std::uint16_t> marks = {0, 0, 0};
  ASSERT_EQ(backup_restore_files(rd.t, marks.data(), rd.cat.entries, 3, out.path()), 1);
  const auto padded = [](std::string s) {
    s.resize((s.size() + 511) / 512 * 512, '\0');
    return Bytes(s.begin(), s.end());
  };
  EXPECT_EQ(read_bytes(out / "A.TXT"), padded(a));
  EXPECT_EQ(read_bytes(out / "B.SOU"), padded(b));
  EXPECT_EQ(read_bytes(out / "C"), padded(c));
}

TEST(BackupWrite, FailuresBeforeAndAfterTheHeader) {
  zep_test::TempDir src("zep-src");
  src.write("A", std::string(600, 'x'));
  const Tape before = {rec(Bytes(512, 0x40)), mark(), mark(), mark()};
  {
    // The skip fails (the tape ends first): nothing is written, the tape is rewound.
    Rig rig;
    rig.load({rec(Bytes(512, 0x40))});
    BackupTransfer t;
    backup_transfer_create(t, rig.drive, rig.buffer());
    EXPECT_EQ(backup_write_stream(t, 3, {src / "A"}, {"A"}, "AB"), -1);
    EXPECT_EQ(rig.errors.size(), 1u);
    EXPECT_EQ(rig.tape(), (Tape{rec(Bytes(512, 0x40))}));
  }
  {
    // A data record that cannot be written: no tape marks behind the header.
    Rig rig;
    rig.load(before, "write at=3 always bad");
    BackupTransfer t;
    backup_transfer_create(t, rig.drive, rig.buffer());
    EXPECT_EQ(backup_write_stream(t, 1, {src / "A"}, {"A"}, "AB"), -1);
    EXPECT_EQ(rig.errors.size(), 1u);
    const Tape after = rig.tape();
    ASSERT_GE(after.size(), 3u);
    EXPECT_EQ(after[2].data, header(1));
    EXPECT_LE(after.size(), 4u);
  }
  {
    // A file that is gone, or a name with a blank: refused before the tape moves.
    Rig rig;
    rig.load(before);
    BackupTransfer t;
    backup_transfer_create(t, rig.drive, rig.buffer());
    src.write("B C", "x");
    EXPECT_EQ(backup_write_stream(t, 1, {src / "GONE"}, {"GONE"}, "AB"), -1);
    EXPECT_EQ(backup_write_stream(t, 1, {src / "B C"}, {"B C"}, "AB"), -1);
    EXPECT_EQ(rig.errors.size(), 2u);
    EXPECT_EQ(rig.tape(), before);
  }
}

}  // namespace

namespace {

using namespace bktest;

struct Writer {
  Rig& rig;
  pc::DmaBuffer dir_buffer{2048};
  TapeDirectory dir;
  BackupTransfer t;
  explicit Writer(Rig& r) : rig(r) {
    tape_dir_create(dir, rig.drive, dir_buffer);
    backup_transfer_create(t, rig.drive, rig.buffer());
  }
};

TEST(BackupWriteFiles, BehindEveryDirectoryEntryAndEntered) {
  Rig rig;
  rig.load(directory_tape({{"ONE", "DAT", "AB", 1}, {"\x18HID", "DAT", "AB", 1}}));
  zep_test::TempDir src("zep-src");
  src.write("p.pas", std::string(700, 'p'));
  Writer w(rig);
  ASSERT_EQ(backup_write_files(w.t, w.dir, {src / "p.pas"}, {"P.PAS"}, "AB", "PROG", "BACKUP"), 1);
  EXPECT_TRUE(rig.errors.empty());
  const Tape tape = rig.tape();
  // directory (4 + mark), two files (2 each), the backup file: header, one record, two marks.
  ASSERT_EQ(tape.size(), 13u);
  EXPECT_EQ(tape[9].data, header(1, 0xF0, 0xF3));
  EXPECT_EQ(tape[10].data.size(), 8192u);
  EXPECT_TRUE(tape[11].mark && tape[12].mark);
  // Entry 3 of the directory: PROG BACKUP 0003 AB, 2 records.
  const Bytes& d = tape[0].data;
  const Bytes e3(d.begin() + 40, d.begin() + 60);
  Bytes want(20, 0);
  put_field(want, 0, "PROG", 6);
  put_field(want, 6, "BACKUP", 6);
  want[12] = want[13] = want[14] = 0xF0;
  want[15] = 0xF3;
  put_field(want, 16, "AB", 2);
  want[18] = 2;
  EXPECT_EQ(e3, want);
  EXPECT_EQ(d[60], 0x5B);
}

TEST(BackupWriteFiles, FailuresLeaveTheDirectoryAsItWas) {
  zep_test::TempDir src("zep-src");
  src.write("A", std::string(600, 'x'));
  {
    // A data record that cannot be written (the 9th object: behind the header).
    Rig rig;
    const Tape before = directory_tape({{"ONE", "DAT", "AB", 1}});
    rig.load(before, "write at=8 always bad");
    Writer w(rig);
    EXPECT_EQ(backup_write_files(w.t, w.dir, {src / "A"}, {"A"}, "AB", "PROG", "BACKUP"), -1);
    EXPECT_EQ(rig.errors.size(), 1u);
    const Tape after = rig.tape();
    for (int r = 0; r < 4; ++r) EXPECT_EQ(after[static_cast<std::size_t>(r)], before[static_cast<std::size_t>(r)]);
  }
  {
    // A Name1 whose first stored byte would end the directory ('[', or '$' in EBCDIC for a PAT
    // entry) is refused before the tape moves: the entry and every later one would be lost.
    Rig rig;
    const Tape before = directory_tape({{"ONE", "DAT", "AB", 1}});
    rig.load(before);
    Writer w(rig);
    EXPECT_EQ(backup_write_files(w.t, w.dir, {src / "A"}, {"A"}, "AB", "[X", "BACKUP"), -1);
    EXPECT_EQ(backup_write_files(w.t, w.dir, {src / "A"}, {"A"}, "AB", "$X", "PAT012"), -1);
    EXPECT_EQ(rig.errors, (std::vector<std::string>(2, " Недопустимое имя файла "_cp)));
    EXPECT_EQ(rig.tape(), before);
  }
  {
    // A full directory is refused before the tape moves.
    std::vector<std::tuple<std::string, std::string, std::string, int>> full;
    for (int i = 0; i < 100; ++i) full.emplace_back("F" + std::to_string(i), "DAT", "AB", 1);
    Rig rig;
    const Tape before = directory_tape(full);
    rig.load(before);
    Writer w(rig);
    EXPECT_EQ(backup_write_files(w.t, w.dir, {src / "A"}, {"A"}, "AB", "PROG", "BACKUP"), -1);
    EXPECT_EQ(rig.errors, std::vector<std::string>{" Каталог МЛ заполнен "_cp});
    EXPECT_EQ(rig.tape(), before);
  }
}

}  // namespace
