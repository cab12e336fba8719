#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/console/cp866.h"
#include "prubel/klemb/klemb_volume.h"
#include "tests/backup/backup_fixture.h"

namespace {

using namespace bktest;

// A volume: block 0 (never read), the 23 catalogue blocks, then data blocks from block 24.
struct Volume {
  std::vector<Bytes> blocks = std::vector<Bytes>(24, Bytes(512, 0));
  // Puts entry `e` into catalogue block b (1-23), slot s.
  void entry(int b, int s, const Entry& e) {
    const Bytes one = catalog_block({e});
    std::copy(one.begin(), one.begin() + 24, blocks[static_cast<std::size_t>(b)].begin() + s * 24);
  }
  // A file of `n` blocks at `start`. Its bytes never look like catalogue entries (byte 4 of
  // each slot is 0), so a file may lie inside the catalogue's blocks as well.
  void data(int start, int n, int tag) {
    if (blocks.size() < static_cast<std::size_t>(start + n)) blocks.resize(static_cast<std::size_t>(start + n), Bytes(512, 0));
    for (int k = 0; k < n; ++k) blocks[static_cast<std::size_t>(start + k)] = quiet_block(tag, k);
  }
  static Bytes quiet_block(int tag, int k) {
    Bytes b = data_block(tag, k);
    for (std::size_t s = 0; s < 21; ++s) b[s * 24 + 4] = 0;
    return b;
  }
  Tape tape() const { return backup_tape(pack(blocks)); }
};

struct Reader {
  Rig& rig;
  BackupCatalog cat;
  BackupTransfer t;
  StartBlockList order;
  explicit Reader(Rig& r) : rig(r) {
    backup_catalog_create(cat, rig.drive, rig.buffer(), kKlembMaxEntries);
    backup_transfer_create(t, rig.drive, rig.buffer());
    start_list_alloc(order);
  }
  int open() {
    EXPECT_GE(mt_command(rig.drive, MT_CMD_SKIP_FILES_FWD, 1), 0);
    const int n = klemb_catalog_read(cat);
    if (n >= 0) backup_begin_read_volume(t, 1, cat.records_read, cat.last_record_bytes);
    return n;
  }
};

TEST(KlembCatalog, EverySlotIsLookedAtAndOnlySoundEntriesTaken) {
  Volume v;
  v.entry(1, 3, {2, 24, "A", "DAT", "ID"});
  v.entry(1, 7, {1, 26, "B", "TEXT", "ID"});
  v.entry(1, 9, {0, 30, "ZERO", "X", "ID"});         // length 0
  v.entry(2, 0, {-3 & 0xFFFF, 30, "NEG", "X", "ID"});  // negative length
  v.entry(2, 1, {1, -5 & 0xFFFF, "NEGST", "X", "ID"}); // negative start
  v.entry(2, 2, {2, 32767, "PAST", "X", "ID"});      // ends past 32767
  v.entry(2, 3, {1, 32767, "EDGE", "X", "ID"});      // the last block there is
  v.entry(23, 20, {4, 40, "LAST", "X", "ID"});       // the last slot of the catalogue
  Rig rig;
  rig.load(v.tape());
  Reader r(rig);
  ASSERT_EQ(r.open(), 4);
  std::vector<std::string> names;
  for (const FileEntry& e : r.cat.entries) names.emplace_back(e.name1);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "EDGE", "LAST"}));
  EXPECT_EQ(r.cat.total_bytes, 8u * 512);
  EXPECT_EQ(r.cat.records_read, 2);
  EXPECT_EQ(r.t.current_record, 2);
}

TEST(KlembCatalog, OnlyTheBytesReadAreTaken) {
  // Record 1 is one block long: its slots 1-7 (catalogue blocks 17-23) were not read, and the
  // buffer still holds record 0's blocks 1-7 there.
  Volume v;
  v.entry(2, 0, {1, 24, "A", "", "ID"});
  v.entry(16, 0, {1, 25, "B", "", "ID"});
  Tape t = v.tape();
  t[3].data.resize(512);
  Rig rig;
  rig.load(t);
  Reader r(rig);
  ASSERT_EQ(r.open(), 2);
  EXPECT_STREQ(r.cat.entries[0].name1, "A");
  EXPECT_STREQ(r.cat.entries[1].name1, "B");

  // A tape mark for the second record is the end of the catalogue.
  Tape short_tape = {rec(Bytes(512, 0x40)), mark(), pack(v.blocks)[0], mark(), mark()};
  Rig rig2;
  rig2.load(short_tape);
  Reader r2(rig2);
  EXPECT_EQ(r2.open(), -1);
  EXPECT_EQ(rig2.errors, std::vector<std::string>{" Неожиданный конец каталога "_cp});
}

TEST(StartBlockList, AscendingWithEqualStartsInInsertionOrder) {
  StartBlockList list;
  ASSERT_EQ(start_list_alloc(list, 4), 1);
  StartBlockIter it;
  start_list_iter_init(it, list);
  EXPECT_FALSE(start_list_has_next(it));
  for (const auto& [index, start] : std::vector<std::pair<int, int>>{{0, 40}, {1, 10}, {2, 40}, {3, 5}})
    ASSERT_EQ(start_list_insert(list, index, start), 1);
  EXPECT_EQ(start_list_insert(list, 4, 1), -1);  // full
  std::vector<int> got;
  for (start_list_iter_init(it, list); start_list_has_next(it);) got.push_back(start_list_next(it));
  EXPECT_EQ(got, (std::vector<int>{3, 1, 0, 2}));
  start_list_reset(list);
  start_list_iter_init(it, list);
  EXPECT_FALSE(start_list_has_next(it));
}

TEST(KlembCopy, FilesInStartOrderWithTheTapeMovingForward) {
  // X (start 300) listed first, then Y and Z (both start 20).
  Volume v;
  v.entry(1, 0, {2, 300, "X", "DAT", "ID"});
  v.entry(1, 1, {3, 20, "Y", "DAT", "ID"});
  v.entry(1, 2, {1, 20, "Z", "DAT", "ID"});
  v.data(20, 3, 1);
  v.data(300, 2, 0);
  Rig rig;
  rig.load(v.tape());
  Reader r(rig);
  ASSERT_EQ(r.open(), 3);
  zep_test::TempDir out("zep-klemb");
  std::vector<std::string> order;
  r.t.progress.start = [&](const std::string& label, std::int64_t) { order.push_back(label); };
  rig.commands();
  const std::vector<std::uint16_t> marks = {0, 0, 0};
  ASSERT_EQ(klemb_copy_selected(r.t, r.order, marks.data(), r.cat.entries, 3, out.path()), 1);
  EXPECT_EQ(order, (std::vector<std::string>{"ID Y DAT", "ID Z DAT", "ID X DAT"}));
  for (const int c : rig.commands()) EXPECT_NE(c, MT_CMD_SPACE_REV);
  Bytes x = Volume::quiet_block(0, 0);
  const Bytes x1 = Volume::quiet_block(0, 1);
  x.insert(x.end(), x1.begin(), x1.end());
  EXPECT_EQ(read_bytes(out / "X.DAT"), x);
  EXPECT_EQ(read_bytes(out / "Z.DAT"), Volume::quiet_block(1, 0));  // Z shares Y's start
  EXPECT_EQ(std::filesystem::file_size(out / "Y.DAT"), 3u * 512);
}

TEST(KlembCopy, ChecksumsAndAnEmptySelection) {
  Volume v;
  v.entry(1, 0, {1, 24, "A", "", "ID"});
  v.data(24, 1, 5);
  Rig rig;
  rig.load(v.tape());
  Reader r(rig);
  ASSERT_EQ(r.open(), 1);
  std::uint16_t total = 7;
  std::vector<std::uint16_t> marks = {1};
  ASSERT_EQ(klemb_checksum_selected(r.t, r.order, marks.data(), r.cat.entries, 1, {}, total), 1);
  EXPECT_EQ(total, 0);
  marks[0] = 0;
  int seen = -1;
  ASSERT_EQ(klemb_checksum_selected(r.t, r.order, marks.data(), r.cat.entries, 1,
                                    [&](int i, std::uint16_t) { seen = i; }, total), 1);
  EXPECT_EQ(seen, 0);
  EXPECT_NE(total, 0);
}

}  // namespace
