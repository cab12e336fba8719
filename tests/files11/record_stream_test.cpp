// The record stream: what each format puts into blocks, the same records read back, and damaged
// or foreign blocks that must end the data without reading outside the block.
#include "solvard/record_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/cp866.h"
#include "tests/files11/tape_rig.h"

namespace {

using namespace f11test;

// Runs the record stream over a rig's tape in both directions. write() turns records into a list
// of raw blocks, read() turns a tape into a list of records, and both load the rig afresh, so a
// test can call them one after the other in a loop. The tests can then check each direction
// against blocks spelled out by hand.
class Stream : public ::testing::Test {
 protected:
  // Writes the records as one file's data and gives the blocks written.
  std::vector<std::string> write(char format, const std::vector<std::string>& records) {
    rig.load({});
    RecordStream s;
    // The 512 matters to format 'F' only: 'D' records of up to 2044 characters pass through with
    // the same setting.
    record_stream_init(s, rig.drive, 'w', rig.buffer(), format, 2048, 512);
    for (const std::string& r : records) {
      EXPECT_EQ(record_stream_write(s, reinterpret_cast<const std::uint8_t*>(r.data()),
                                    static_cast<int>(r.size())),
                1);
    }
    // The last, partly filled block stays in the buffer until this flush, so blocks must be
    // counted and collected after it. With no records it still returns 1 and writes nothing.
    EXPECT_EQ(record_stream_flush(s), 1);
    blocks_written = record_stream_block_count(s);
    std::vector<std::string> out;
    for (const Obj& o : rig.tape()) out.push_back(str(o.data));
    return out;
  }

  // Reads records from the tape until the end of the data; `end` gets the final length.
  std::vector<std::string> read(const Tape& tape, char format, int record_length, int& end) {
    rig.load(tape);
    RecordStream s;
    record_stream_init(s, rig.drive, 'r', rig.buffer(), format, 2048, record_length);
    std::vector<std::string> out;
    // Bounds a reader that never reports the end. In that case `end` keeps the caller's value.
    for (int guard = 0; guard < 10000; ++guard) {
      int n = 0;
      const std::uint8_t* p = record_stream_read(s, n);
      // A null pointer is the only end signal, and n then tells why: 0 for the tape mark, -1 for
      // bad data. An empty record comes back as a non-null pointer with n = 0.
      if (!p) {
        end = n;
        return out;
      }
      out.emplace_back(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
    }
    ADD_FAILURE() << "the reader loops";
    return out;
  }

  Rig rig;
  std::uint32_t blocks_written = 0;
};

std::string rep(char c, std::size_t n) { return std::string(n, c); }

TEST_F(Stream, BlocksWrittenAndReadBack) {
  struct Case {
    const char* what;
    char format;
    std::vector<std::string> records;
    std::vector<std::string> blocks;
  };
  const std::string f1 = rep('a', 512), f2 = rep('b', 512), f3 = rep('c', 512), f4 = rep('d', 512);
  const std::string long_text = rep('x', 2044);
  // A 'D' record starts with four decimal digits that count themselves too: "A" becomes 0005A, and
  // 2044 characters give 2048, a full block. After 2040 characters 4 bytes are left, too few for
  // 0008NEXT, so they are filled with '^'.
  const Case cases[] = {
      {"three lines", 'D', {"A", "BB", "CCC"}, {"0005A0006BB0007CCC"}},
      {"an empty record", 'D', {"", "Z"}, {"00040005Z"}},
      {"2044 characters fill a block alone", 'D', {long_text, "Q"},
       {"2048" + long_text, "0005Q"}},
      {"a record that does not fit goes to the next block after fill", 'D',
       {rep('y', 2040), "NEXT"},
       {"2044" + rep('y', 2040) + "^^^^", "0008NEXT"}},
      {"records that end at the block's end need no fill", 'D', {rep('m', 1020), rep('n', 1020), "E"},
       {"1024" + rep('m', 1020) + "1024" + rep('n', 1020), "0005E"}},
      {"F records that fill a block go out at the flush", 'F', {f1, f2, f3, f4}, {f1 + f2 + f3 + f4}},
      {"the fifth F record starts the next block", 'F', {f1, f2, f3, f4, f1}, {f1 + f2 + f3 + f4, f1}},
      {"nothing written is no block", 'D', {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(write(c.format, c.records), c.blocks) << c.what;
    EXPECT_EQ(blocks_written, c.blocks.size()) << c.what;
    Tape tape;
    for (const std::string& b : c.blocks) tape.push_back(rec(b));
    tape.push_back(mark());
    // A block behind the mark shows where the reader stopped: the 5 bytes read below are this one.
    tape.push_back(rec("AFTER"));
    // 99 is a value the reader does not give, so an `end` left unset fails the check.
    int end = 99;
    EXPECT_EQ(read(tape, c.format, 512, end), c.records) << c.what;
    EXPECT_EQ(end, 0) << c.what;
    EXPECT_TRUE(rig.errors.empty()) << c.what;
    // The tape mark that ends the data is consumed.
    EXPECT_EQ(mt_read_block(rig.drive, rig.buffer().far(), 80), 5) << c.what;
  }
}

TEST_F(Stream, ForeignAndDamagedBlocks) {
  struct Case {
    const char* what;
    char format;
    int record_length;
    Tape tape;
    std::vector<std::string> records;
    int end;  // 0 tape mark, -1 error box
  };
  // Fill is judged by record for 'F': AAAA^^^^^^^BCCCC cut in fours drops ^^^^ but keeps ^^^B. A
  // tail is padding only if it is all '^', so the 188 bytes of 'g' left from 700 are an error. The
  // 65024-byte block gives 127 records although the stream was set up with 2048.
  const Case cases[] = {
      {"a short tail of fill is padding", 'D', 2048, {rec("0005A^^"), rec("0005B"), mark()}, {"A", "B"}, 0},
      {"a block of fill alone holds nothing", 'D', 2048, {rec("^^^^^^"), rec("0005B"), mark()}, {"B"}, 0},
      {"length 0000", 'D', 2048, {rec("0005A0000xyz"), mark()}, {"A"}, -1},
      {"length below 4", 'D', 2048, {rec("0003xyz"), mark()}, {}, -1},
      {"length not digits", 'D', 2048, {rec("00A5xyz"), mark()}, {}, -1},
      {"length past the block", 'D', 2048, {rec("0099AB"), mark()}, {}, -1},
      {"a tail too short for a length", 'D', 2048, {rec("0005A00"), mark()}, {"A"}, -1},
      {"a large foreign block", 'F', 512, {rec(rep('f', 65024)), mark()},
       std::vector<std::string>(127, rep('f', 512)), 0},
      {"an F record of fill is skipped", 'F', 4, {rec("AAAA^^^^^^^BCCCC"), mark()},
       {"AAAA", "^^^B", "CCCC"}, 0},
      {"an F record cut by the block's end", 'F', 512, {rec(rep('g', 700)), mark()}, {rep('g', 512)}, -1},
      {"an F tail of fill is padding", 'F', 512, {rec(rep('h', 512) + "^^^"), mark()}, {rep('h', 512)}, 0},
      {"F record length 0", 'F', 0, {rec("ABC"), mark()}, {}, -1},
      {"an unknown format gives nothing", 'V', 512, {rec("ABC"), mark()}, {}, -1},
  };
  for (const Case& c : cases) {
    int end = 99;
    EXPECT_EQ(read(c.tape, c.format, c.record_length, end), c.records) << c.what;
    EXPECT_EQ(end, c.end) << c.what;
    EXPECT_EQ(rig.errors.size(), c.end < 0 ? 1u : 0u) << c.what;
    // EXPECT_EQ does not stop the test, so the list may be empty here despite the size check.
    if (c.end < 0 && !rig.errors.empty()) {
      EXPECT_EQ(rig.errors[0], " Недопустимая длина записи "_cp) << c.what;
    }
    rig.errors.clear();
  }
}

TEST_F(Stream, WriteFailures) {
  rig.load({}, "ring-off");
  RecordStream s;
  record_stream_init(s, rig.drive, 'w', rig.buffer(), 'D', 2048, 2048);
  const std::uint8_t text[] = "HELLO";
  // The record takes 9 of 2048 bytes, so the write-protected tape is first touched by the flush.
  EXPECT_EQ(record_stream_write(s, text, 5), 1);  // still in the buffer
  EXPECT_EQ(record_stream_flush(s), -1);
  EXPECT_EQ(s.error, MT_ERR_WRITE_PROTECT);
  EXPECT_EQ(rig.errors, std::vector<std::string>{mt_error_text(rig.drive, MT_ERR_WRITE_PROTECT)});

  // EOF1 counts at most 999999 blocks.
  rig.load({});
  rig.errors.clear();
  record_stream_init(s, rig.drive, 'w', rig.buffer(), 'D', 2048, 2048);
  // Puts the stream at the limit without writing 999999 blocks; the flush would add the next one.
  s.block_count = 999999;
  EXPECT_EQ(record_stream_write(s, text, 5), 1);
  EXPECT_EQ(record_stream_flush(s), -1);
  EXPECT_EQ(s.error, STREAM_TOO_MANY_BLOCKS);
  EXPECT_EQ(rig.errors, std::vector<std::string>{" Файл длиннее 999999 блоков "_cp});
  rig.stop();
  // The limit is checked before the block goes out, so nothing reaches the tape.
  EXPECT_TRUE(rig.tape().empty());
}

}  // namespace
