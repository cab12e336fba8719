// The block layer on the emulated drive: what the writer puts on tape (numbering, XOR groups,
// record fit, check values, failed writes) and how the reader takes blocks built by the
// test-side generator (check values, gaps, blocks that come again, group size 0, big blocks).
#include "orsel/backup/block.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "orsel/backup/records.h"
#include "platform/console/cp866.h"
#include "tests/files11/tape_rig.h"
#include "tests/vms_backup/save_set_gen.h"

namespace {

using namespace vmsbackup;
using f11test::mark;
using f11test::Rig;
using f11test::Tape;
using gen::Bytes;

f11test::Obj block(const Bytes& b) { return f11test::rec(b); }

struct Buffers {
  pc::DmaBuffer data{kMaxBlockSize};
  pc::DmaBuffer xor_block{kWriteBlockSize};
};

// Reads every data block of the set: the numbers and results in order, up to the tape mark.
struct ReadLog {
  std::vector<std::uint32_t> numbers;
  std::vector<int> results;
};
ReadLog read_all(Rig& rig, Buffers& buf, std::uint16_t group = 10) {
  BackupBlockReader r;
  bb_reader_init(r, rig.drive, buf.data);
  EXPECT_EQ(bb_set_geometry(r, 8192, group), 1);
  ReadLog log;
  for (int guard = 0; guard < 100; ++guard) {
    const std::uint8_t* b = nullptr;
    std::size_t n = 0;
    const int rc = bb_read_next(r, b, n);
    log.results.push_back(rc);
    if (rc != BB_DATA && rc != BB_MISSING) break;
    log.numbers.push_back(gen::r32(Bytes(b, b + 12), 8));
  }
  return log;
}

TEST(BlockReader, CheckValuesTamperTable) {
  struct Case { const char* what; std::size_t at; bool no_crc; const char* error; };
  const Case cases[] = {
      {"untouched", 0, false, nullptr},
      {"header byte", 100, false, " Ошибка CRC заголовка "},
      {"block number", 8, false, " Ошибка CRC заголовка "},
      {"body byte", 5000, false, " Ошибка CRC блока "},
      {"last byte", 8191, false, " Ошибка CRC блока "},
      {"body byte, no CRC", 5000, true, nullptr},
      {"header byte, no CRC", 100, true, " Ошибка CRC заголовка "},
  };
  for (const Case& c : cases) {
    Rig rig;
    gen::Block g;
    g.record(4, Bytes(1000, 0x55), 1);
    Bytes b = g.sealed(c.no_crc);
    if (c.at != 0) b[c.at] ^= 0x10;
    rig.load({block(b), mark()});
    Buffers buf;
    BackupBlockReader r;
    bb_reader_init(r, rig.drive, buf.data);
    const int rc = bb_read_raw(r);
    if (c.error == nullptr) {
      EXPECT_EQ(rc, BB_DATA) << c.what;
      EXPECT_TRUE(rig.errors.empty()) << c.what;
    } else {
      EXPECT_EQ(rc, BB_ERROR) << c.what;
      ASSERT_EQ(rig.errors.size(), 1u) << c.what;
      EXPECT_EQ(rig.errors[0], cp866::from_utf8(c.error)) << c.what;
    }
  }
}

TEST(BlockReader, MalformedBlocksAreRefused) {
  gen::Block g(8192);
  Bytes whole = g.sealed();
  Bytes wrong_size = whole;
  gen::w32(wrong_size, 40, 4096);
  wrong_size = [&] { gen::Block h(8192); h.b = wrong_size; return h.sealed(); }();
  const Bytes tiny(200, 0);
  for (const Bytes& b : {tiny, wrong_size, Bytes(whole.begin(), whole.begin() + 4096)}) {
    Rig rig;
    rig.load({block(b), mark()});
    Buffers buf;
    BackupBlockReader r;
    bb_reader_init(r, rig.drive, buf.data);
    EXPECT_EQ(bb_read_raw(r), BB_ERROR);
    ASSERT_EQ(rig.errors.size(), 1u);
    EXPECT_EQ(rig.errors[0], " Неверный формат блока "_cp);
  }
}

TEST(BlockReader, GapsResentBlocksAndXorBlocks) {
  const auto data = [](std::uint32_t n) { return block(gen::Block(8192, n).sealed()); };
  const auto xorb = [](std::uint32_t n) { return block(gen::Block(8192, n, 2).sealed()); };
  {
    // 2 comes again, 4 is missing: one message, and the count goes on from 5.
    Rig rig;
    rig.load({data(1), data(2), data(2), data(3), data(5), data(6), mark()});
    Buffers buf;
    const ReadLog log = read_all(rig, buf);
    EXPECT_EQ(log.numbers, (std::vector<std::uint32_t>{1, 2, 3, 5, 6}));
    EXPECT_EQ(log.results, (std::vector<int>{BB_DATA, BB_DATA, BB_DATA, BB_MISSING, BB_DATA, BB_TAPE_MARK}));
    EXPECT_EQ(rig.errors, std::vector<std::string>{" Пропущен блок "_cp});
  }
  {
    // XOR blocks by their kind, wherever they stand; group size 0 (none at all) reads too.
    Rig rig;
    rig.load({data(1), data(2), xorb(3), data(4), mark()});
    Buffers buf;
    EXPECT_EQ(read_all(rig, buf, 0).numbers, (std::vector<std::uint32_t>{1, 2, 4}));
    EXPECT_TRUE(rig.errors.empty());
  }
  {
    Rig rig;
    Tape t;
    for (std::uint32_t n = 1; n <= 12; ++n) t.push_back(data(n));
    t.push_back(mark());
    rig.load(t);
    Buffers buf;
    EXPECT_EQ(read_all(rig, buf, 0).numbers.size(), 12u);
    EXPECT_TRUE(rig.errors.empty());
  }
  {
    // An old block again, then the end of the set: said once, and the set ends.
    Rig rig;
    rig.load({data(1), data(2), data(1), mark()});
    Buffers buf;
    const ReadLog log = read_all(rig, buf);
    EXPECT_EQ(log.results.back(), BB_TAPE_MARK);
    EXPECT_EQ(rig.errors, std::vector<std::string>{" Конец набора вместо блока "_cp});
  }
}

TEST(BlockReader, BigBlocksAndTheGeometryOfASummary) {
  // VMS's 32256-byte blocks, and a block of 127 x 512 bytes with a record longer than 32767
  // bytes (the sizes are unsigned).
  struct Case { std::size_t block, record; };
  for (const Case& c : {Case{32256, 30000}, Case{65024, 40000}}) {
    SCOPED_TRACE(c.block);
    Rig rig;
    gen::Block g(c.block);
    g.record(1, gen::summary("BIG", static_cast<std::uint32_t>(c.block), 0)).record(4, Bytes(c.record, 7), 1);
    rig.load({block(g.sealed()), mark()});
    Buffers buf;
    BackupBlockReader r;
    bb_reader_init(r, rig.drive, buf.data);
    const std::uint8_t* b = nullptr;
    std::size_t n = 0;
    ASSERT_EQ(bb_read_next(r, b, n), BB_DATA) << (rig.errors.empty() ? "" : cp866::to_utf8(rig.errors[0]));
    EXPECT_EQ(n, c.block);
    RecordWalk walk(b, n);
    RecordHeader h;
    const std::uint8_t* d = nullptr;
    ASSERT_TRUE(walk.next(h, d));
    const auto s = parse_summary(d, h.size);
    ASSERT_TRUE(s);
    EXPECT_EQ(bb_set_geometry(r, s->block_size, s->group_size), 1);
    ASSERT_TRUE(walk.next(h, d));
    EXPECT_EQ(h.size, c.record);
    EXPECT_TRUE(std::all_of(d, d + h.size, [](std::uint8_t v) { return v == 7; }));
    EXPECT_TRUE(rig.errors.empty());
  }
  Rig rig;
  Buffers buf;
  BackupBlockReader r;
  bb_reader_init(r, rig.drive, buf.data);
  EXPECT_EQ(bb_set_geometry(r, 70000, 10), -1);
  EXPECT_EQ(bb_set_geometry(r, 0, 10), -1);
  EXPECT_EQ(rig.errors.size(), 2u);
}

// A writer on the rig's tape.
struct WriteRig {
  Rig rig;
  std::unique_ptr<Buffers> buf;
  BackupBlockWriter w;
  explicit WriteRig(const std::string& faults = "", bool no_crc = false) {
    rig.load({}, faults);
    buf = std::make_unique<Buffers>();
    bb_writer_init(w, rig.drive, buf->data, buf->xor_block, no_crc, "SET1");
  }
  std::vector<Bytes> blocks() {
    std::vector<Bytes> out;
    for (const auto& o : rig.tape())
      if (!o.mark) out.push_back(o.data);
    return out;
  }
};

TEST(BlockWriter, ElevenDataBlocksMakeAGroupAndItsXorBlock) {
  WriteRig t;
  Bytes expect_xor(8192, 0);
  for (std::uint32_t i = 0; i < 11; ++i) {
    // One record of 7920 bytes fills a block to its last byte.
    Bytes data(kMaxRecordData, static_cast<std::uint8_t>(i * 37 + 1));
    ASSERT_EQ(bb_put_record(t.w, REC_VBN, data.data(), data.size(), 1 + 15 * i), 1);
  }
  ASSERT_EQ(bb_flush_last(t.w), 1);
  EXPECT_EQ(bb_block_count(t.w), 12u);
  const auto blocks = t.blocks();
  ASSERT_EQ(blocks.size(), 12u);
  for (std::size_t i = 0; i < 12; ++i) {
    const Bytes& b = blocks[i];
    ASSERT_EQ(b.size(), 8192u);
    EXPECT_EQ(gen::r32(b, 8), i + 1);
    EXPECT_EQ(gen::r16(b, 6), i == 10 ? 2u : 1u) << i;
    EXPECT_EQ(gen::r32(b, 40), 8192u);
    EXPECT_EQ(b[48], 4);
    EXPECT_EQ(std::string(b.begin() + 49, b.begin() + 53), "SET1");
    // Both check values as the generator computes them, each with both fields zero.
    Bytes z = b;
    gen::w32(z, 36, 0);
    gen::w16(z, 254, 0);
    EXPECT_EQ(gen::r32(b, 36), gen::crc32_bitwise(z.data(), z.size())) << i;
    EXPECT_EQ(gen::r16(b, 254), gen::crc16_bitwise(z.data(), 256)) << i;
    if (i < 10)
      for (std::size_t k = 256; k < 8192; ++k) expect_xor[k] ^= b[k];
  }
  EXPECT_TRUE(std::equal(expect_xor.begin() + 256, expect_xor.end(), blocks[10].begin() + 256));
  // And the reader passes the XOR block over.
  Rig& rig = t.rig;
  t.buf.reset();
  rig.stop();
  Tape tape = zep_test::parse_tap(f11test::read_bytes(rig.tap()));
  tape.push_back(mark());
  Rig back;
  back.load(tape);
  Buffers buf;
  EXPECT_EQ(read_all(back, buf).numbers, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}));
}

TEST(BlockWriter, RecordsFitOrMoveToTheNextBlock) {
  // After a first record of 256 bytes, 7664 bytes are free: a record fits when it fills them
  // exactly or leaves at least 32 bytes.
  struct Case { std::size_t size; bool same_block; };
  const Case cases[] = {{7648, true}, {7647, false}, {7617, false}, {7616, true}, {100, true}};
  for (const Case& c : cases) {
    WriteRig t;
    const Bytes first(256, 1), second(c.size, 2);
    ASSERT_EQ(bb_put_record(t.w, REC_SUMMARY, first.data(), first.size(), 0), 1);
    ASSERT_EQ(bb_put_record(t.w, REC_VBN, second.data(), second.size(), 1), 1);
    ASSERT_EQ(bb_flush_last(t.w), 1);
    const auto blocks = t.blocks();
    ASSERT_EQ(blocks.size(), c.same_block ? 1u : 2u) << c.size;
    RecordWalk walk(blocks[0].data(), blocks[0].size());
    RecordHeader h;
    const std::uint8_t* d = nullptr;
    std::vector<std::uint16_t> types;
    while (walk.next(h, d)) types.push_back(h.type);
    EXPECT_FALSE(walk.error());
    EXPECT_EQ(walk.offset(), 8192u) << c.size;
    EXPECT_EQ(types.front(), REC_SUMMARY);
    EXPECT_EQ(types[1], c.same_block ? REC_VBN : REC_NULL) << c.size;
  }
}

TEST(BlockWriter, FileFieldsDescribeTheFileABlockContinues) {
  WriteRig t;
  const Bytes summary(64, 0), file(96, 0), data(7680, 3);
  std::array<std::uint8_t, 32> ra{};
  ra[0] = RFM_FIX;
  ra[2] = 0x00;
  ra[3] = 0x02;
  bb_put_record(t.w, REC_SUMMARY, summary.data(), summary.size(), 0);
  bb_set_file_info(t.w, "[A]B.DAT;1", ra, 33, 10);
  bb_put_record(t.w, REC_FILE, file.data(), file.size(), 0);
  bb_put_record(t.w, REC_VBN, data.data(), data.size(), 1);
  bb_put_record(t.w, REC_VBN, data.data(), data.size(), 16);
  ASSERT_EQ(bb_flush_last(t.w), 1);
  const auto blocks = t.blocks();
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(gen::r16(blocks[0], 80), 0u);  // the first block starts with no file
  EXPECT_EQ(blocks[0][92], 0);
  const Bytes& b = blocks[1];
  EXPECT_EQ(gen::r16(b, 80), 10u);
  EXPECT_EQ(gen::r16(b, 82), 1u);
  EXPECT_EQ(b[92], 10);
  EXPECT_EQ(std::string(b.begin() + 93, b.begin() + 103), "[A]B.DAT;1");
  EXPECT_EQ(b[220], RFM_FIX);
  EXPECT_EQ(gen::r16(b, 222), 512u);
  EXPECT_EQ(gen::r32(b, 228), 33u);
  for (std::size_t k = 232; k < 254; ++k) EXPECT_EQ(b[k], 0) << k;
}

TEST(BlockWriter, NoCrcStillSealsTheHeader) {
  WriteRig t("", true);
  const Bytes data(100, 9);
  bb_put_record(t.w, REC_VBN, data.data(), data.size(), 1);
  ASSERT_EQ(bb_flush_last(t.w), 1);
  const Bytes b = t.blocks().at(0);
  EXPECT_EQ(gen::r32(b, 44), 1u);
  EXPECT_EQ(gen::r32(b, 36), 0u);
  Bytes z = b;
  gen::w16(z, 254, 0);
  EXPECT_EQ(gen::r16(b, 254), gen::crc16_bitwise(z.data(), 256));
}

TEST(BlockWriter, AWriteThatFailsTwiceStopsTheSet) {
  const Bytes data(7920, 1);
  {
    // The first attempt fails (the driver's own retry too), the second goes: counted, on. It
    // is written over the spoilt record, so the block is on tape once.
    WriteRig t("write times=2 crc");
    ASSERT_EQ(bb_put_record(t.w, REC_VBN, data.data(), data.size(), 1), 1);
    EXPECT_EQ(bb_flush_last(t.w), 1);
    EXPECT_EQ(t.w.rewritten, 1);
    EXPECT_TRUE(t.rig.errors.empty());
    EXPECT_EQ(t.blocks().size(), 1u);
  }
  {
    WriteRig t("write always crc");
    ASSERT_EQ(bb_put_record(t.w, REC_VBN, data.data(), data.size(), 1), 1);
    EXPECT_EQ(bb_flush_last(t.w), -1);
    EXPECT_TRUE(t.w.failed);
    EXPECT_EQ(t.rig.errors.size(), 1u);
    // Nothing more is written once a block has failed.
    EXPECT_EQ(bb_put_record(t.w, REC_VBN, data.data(), data.size(), 16), -1);
    EXPECT_EQ(t.rig.errors.size(), 1u);
  }
}

}  // namespace
