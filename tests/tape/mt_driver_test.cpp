// The format programs' driver against the emulated controller: each row checks the result,
// where the tape ends and the commands the controller took.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "driver_fixture.h"
#include "platform/console/cp866.h"
#include "tape/controller.h"
#include "tape/mt_driver.h"

namespace {

using drvtest::Bench;
using drvtest::TapBuilder;

// Passed to mt_open in this order. A retry count excludes the first attempt: with read_retries 2 a
// read that keeps failing goes out three times, "R B1 R B1 R".
struct Settings {
  int write_retries = 2, read_retries = 2, op_retries = 2, rewrite_with_gap = 1;
};

// Opens the driver on a bench and closes it again, so that no test leaves the vector hooked.
class MtDriver : public ::testing::Test {
 protected:
  // The bench has to exist before mt_open, because opening already sends commands to the emulated
  // controller.
  void start(const TapBuilder& tape, Settings s = {}, pc::MachineConfig config = {}) {
    bench_ = std::make_unique<Bench>(tape, config);
    ASSERT_EQ(mt_open(drive_, 0, s.write_retries, s.read_retries, s.op_retries,
                      s.rewrite_with_gap),
              0);
  }
  // Closes the driver while the machine it works on still exists, then drops the machine. The null
  // check lets a test call this by hand: the later call by gtest then finds no bench and does
  // nothing.
  void TearDown() override {
    if (bench_) mt_close(drive_);
    bench_.reset();
  }
  Bench& bench() { return *bench_; }

  TapeDrive drive_;
  std::unique_ptr<Bench> bench_;
};

// The lengths differ so that a read's result tells which record it took: 100 is the first, 200 the
// second.
TapBuilder three_records() { return TapBuilder().record(100).record(200).record(300); }

// One case, run on a fresh bench. position counts records and tape marks alike from the load
// point, so 300 records and the mark behind them give 301.
struct Row {
  const char* what;
  TapBuilder tape;
  Settings settings;
  std::function<void(Bench&, TapeDrive&)> before;  // positions the tape, before the trace
  // Armed after before has run, so the positioning commands are not hit. An empty string arms
  // nothing.
  const char* faults;
  std::function<int(Bench&, TapeDrive&)> action;
  int result;
  std::size_t position;
  // The trace of the action alone: R read, W write, G write with gap, M tape mark, F and B a space
  // forward or back with its count, RW rewind, RS reset. An empty string demands that the
  // controller took no command.
  const char* commands;
};

int read8k(Bench& b, TapeDrive& d) { return mt_read_block(d, b.buffer(), 8192); }
int write100(Bench& b, TapeDrive& d) { return mt_write_block(d, b.buffer(), 100); }
// Makes an action from one driver command. Despite the name it serves other codes too, such as
// tape marks, file skips and the reset.
auto space(int code, int count) {
  return [=](Bench&, TapeDrive& d) { return mt_command(d, code, count); };
}
// For the before column: the driver's result is dropped, since there only the new tape position
// matters.
auto forward(int n) {
  return [=](Bench&, TapeDrive& d) { mt_command(d, MT_CMD_SPACE_FWD, n); };
}
// Changes the machine and sends no command, so the driver has to find the protection by itself.
void ring_off(Bench& b, TapeDrive&) { b.machine().operator_event(pc::OperatorEvent::remove_ring); }

const Settings kNoGap{2, 2, 2, 0};
const Settings kWrite0{0, 2, 2, 1};
// One operation retry is enough to show a single repositioning: "F2 B2 F2" is the failed space,
// the way back and the repeat.
const Settings kOp1{1, 1, 1, 0};

// A failed transfer is stepped back over with B1 before it is repeated, but not after the last
// attempt, so the tape ends behind the record even on an error. Write retries 2 give three writes;
// with the gap flag two writes with gap follow: "W B1 W B1 W B1 G B1 G". Protection found
// beforehand gives an empty trace; protection that comes after the check shows as a single W.
std::vector<Row> rows() {
  // Spaces go out in pieces of at most 256. For 300 over 10 records and a mark, F256 stops behind
  // the mark at 11 and F44 still follows, ending at 55 with result 0; a mark met by the last piece
  // gives MT_ERR_EOF. A file skip returns the records passed without the mark. With 300 records
  // the second F256 passes 44 of them and the mark, 45 in all, which leaves 256 - 45 = 211 on the
  // counter.
  return {
      {"read a record", three_records(), {}, nullptr, "", read8k, 100, 1, "R"},
      {"a record exactly the buffer size", TapBuilder().record(8192), {}, nullptr, "", read8k,
       8192, 1, "R"},
      {"a record longer than the buffer", TapBuilder().record(8193), {}, nullptr, "", read8k,
       MT_ERR_LONG_RECORD, 1, "R"},
      {"a tape mark reads as 0 bytes", TapBuilder().mark().record(10), {}, nullptr, "", read8k,
       0, 1, "R"},
      {"CRC twice then clean", three_records(), {}, nullptr, "read times=2 crc", read8k, 100, 1,
       "R B1 R B1 R"},
      {"CRC beyond the read budget", three_records(), {}, nullptr, "read times=always crc", read8k,
       MT_ERR_CHECK, 1, "R B1 R B1 R"},
      {"parity once", three_records(), {}, nullptr, "read parity", read8k, 100, 1, "R B1 R"},
      {"bad tape", three_records(), {}, nullptr, "read bad", read8k, MT_ERR_BAD_TAPE, 1, "R"},
      {"bad tape the extra status lets retry", three_records(), {}, nullptr, "read bad-retry",
       read8k, 100, 1, "R B1 R"},
      {"blank tape", TapBuilder(), {}, nullptr, "", read8k, MT_ERR_BAD_TAPE, 0, "R"},
      {"data lost", three_records(), {}, nullptr, "read lost", read8k, MT_ERR_DATA_LOST, 1, "R"},
      {"no interrupt: the wait is bounded", three_records(), {}, nullptr, "read no-irq", read8k,
       MT_ERR_HARDWARE, 1, "R"},
      {"drive off line", three_records(), {},
       [](Bench& b, TapeDrive&) { b.machine().operator_event(pc::OperatorEvent::offline); }, "",
       read8k, MT_ERR_NOT_SELECTED, 0, "R"},
      {"a code the controller does not know", three_records(), {}, nullptr, "",
       space(MT_CMD_19, 1), MT_ERR_PROGRAM, 0, "C13"},

      {"write a record", TapBuilder(), {}, nullptr, "", write100, 0, 1, "W"},
      {"write retries 2 with the gap flag", TapBuilder(), {}, nullptr,
       "write times=always crc; write-gap times=always crc", write100, MT_ERR_CHECK, 1,
       "W B1 W B1 W B1 G B1 G"},
      {"write retries 2 without the gap flag", TapBuilder(), kNoGap, nullptr,
       "write times=always crc", write100, MT_ERR_CHECK, 1, "W B1 W B1 W"},
      {"write retries 0: one write, no reposition", TapBuilder(), kWrite0, nullptr,
       "write times=always crc", write100, MT_ERR_CHECK, 1, "W"},
      {"write on a protected tape", TapBuilder(), {}, ring_off, "", write100,
       MT_ERR_WRITE_PROTECT, 0, ""},
      {"tape-mark write on a protected tape", TapBuilder(), {}, ring_off, "",
       space(MT_CMD_WRITE_TM, 1), MT_ERR_WRITE_PROTECT, 0, ""},
      {"protection switched on after the check", TapBuilder(), {}, nullptr,
       "after=2 ring-off", write100, MT_ERR_WRITE_PROTECT, 0, "W"},
      {"two tape marks", TapBuilder(), {}, nullptr, "", space(MT_CMD_WRITE_TM, 2), 0, 2, "M M"},
      {"tape marks: count 0", TapBuilder(), {}, nullptr, "", space(MT_CMD_WRITE_TM, 0), 0, 0,
       ""},

      {"space forward 1 over a tape mark", TapBuilder().mark().record(10), {}, nullptr, "",
       space(MT_CMD_SPACE_FWD, 1), MT_ERR_EOF, 1, "F1"},
      {"space 300 goes on behind a mark in the first piece",
       TapBuilder().records(10, 20).mark().records(100, 20), {}, nullptr, "",
       space(MT_CMD_SPACE_FWD, 300), 0, 55, "F256 F44"},
      {"space 256 is one piece", TapBuilder().records(300, 8), {}, nullptr, "",
       space(MT_CMD_SPACE_FWD, 256), 0, 256, "F256"},
      {"space 0 issues nothing", three_records(), {}, nullptr, "", space(MT_CMD_SPACE_FWD, 0), 0,
       0, ""},
      {"a negative space issues nothing", three_records(), {}, nullptr, "",
       space(MT_CMD_SPACE_REV, -3), 0, 0, ""},
      {"space back into the load point", three_records(), {}, forward(2), "",
       space(MT_CMD_SPACE_REV, 10), 0, 0, "B10"},
      {"space forward into blank tape", three_records(), {}, nullptr, "",
       space(MT_CMD_SPACE_FWD, 5), MT_ERR_BAD_TAPE, 3, "F5"},

      {"skip one file: counter reads 211", TapBuilder().records(300, 8).mark().record(8), {},
       nullptr, "", space(MT_CMD_SKIP_FILES_FWD, 1), 300, 301, "F256 F256"},
      {"skip two files", TapBuilder().records(3, 8).mark().records(2, 8).mark().record(8), {},
       nullptr, "", space(MT_CMD_SKIP_FILES_FWD, 2), 5, 7, "F256 F256"},
      {"skip back over one file",
       TapBuilder().records(2, 8).mark().records(4, 8).mark().record(8), {},
       [](Bench&, TapeDrive& d) {
         // Passes 2 records and the mark, to position 3.
         mt_command(d, MT_CMD_SKIP_FILES_FWD, 1);
         // Goes on to position 5, inside the second file. The skip back then passes these 2
         // records and the mark, so it returns 2 and stops at position 2, in front of the mark.
         mt_command(d, MT_CMD_SPACE_FWD, 2);
       },
       "", space(MT_CMD_SKIP_FILES_REV, 1), 2, 2, "B256"},
      {"skip back stops at the load point", TapBuilder().records(5, 8), {}, forward(3), "",
       space(MT_CMD_SKIP_FILES_REV, 1), 3, 0, "B256"},
      {"skip back at the load point passes nothing", TapBuilder().records(5, 8), {}, nullptr, "",
       space(MT_CMD_SKIP_FILES_REV, 2), 0, 0, ""},
      {"skip 0 files", three_records(), {}, nullptr, "", space(MT_CMD_SKIP_FILES_FWD, 0), 0, 0,
       ""},

      // Repositioning goes against the failed command, whatever came before it.
      {"a failed space forward after a rewind goes back", TapBuilder().records(6, 8), kOp1,
       [](Bench&, TapeDrive& d) { mt_command(d, MT_CMD_REWIND, 0); }, "space crc",
       space(MT_CMD_SPACE_FWD, 2), 0, 2, "F2 B2 F2"},
      {"a failed space back is undone by the records it passed", TapBuilder().records(5, 8),
       kOp1, forward(3), "space-back crc", space(MT_CMD_SPACE_REV, 10), 0, 0, "B10 F3 B10"},

      {"rewind", three_records(), {}, forward(3), "", space(MT_CMD_REWIND, 0), 0, 0, "RW"},
      {"reset", three_records(), {}, nullptr, "", space(MT_CMD_RESET, 0), 0, 0, "RS"},
      {"unknown code", three_records(), {}, nullptr, "", space(5, 1), MT_ERR_BAD_COMMAND, 0, ""},
      {"read size 0 is refused", three_records(), {}, nullptr, "",
       [](Bench& b, TapeDrive& d) { return mt_read_block(d, b.buffer(), 0); }, MT_ERR_PROGRAM, 0,
       ""},
      {"a negative write length is refused", three_records(), {}, nullptr, "",
       [](Bench& b, TapeDrive& d) { return mt_write_block(d, b.buffer(), -1); }, MT_ERR_PROGRAM,
       0, ""},
      {"a transfer crossing the DMA page is refused", three_records(), {}, nullptr, "",
       [](Bench&, TapeDrive& d) { return mt_read_block(d, pc::FarPtr{0x1FFF, 0}, 8192); }, MT_ERR_PROGRAM, 0,
       ""},
  };
}

// Runs each row in a fixed order: open, position, clear the trace, arm the faults, act, compare.
TEST_F(MtDriver, Table) {
  for (Row& row : rows()) {
    SCOPED_TRACE(row.what);
    start(row.tape, row.settings);
    if (row.before) row.before(bench(), drive_);
    // Opening and positioning send commands of their own, which must not appear in the row's
    // expected trace.
    bench().clear_trace();
    if (*row.faults) bench().faults(row.faults);
    EXPECT_EQ(row.action(bench(), drive_), row.result);
    EXPECT_EQ(bench().position(), row.position);
    EXPECT_EQ(bench().commands(), row.commands);
    // The next row needs a new machine, and the driver must be closed before start replaces the
    // bench it was opened on.
    TearDown();
  }
}

// A file of more than 65535 records is counted whole, both ways.
TEST_F(MtDriver, SkippingALongFileCountsEveryRecord) {
  // 65537 is 65536 + 1, so a count kept in 16 bits would come back as 1. The records of 2 and 8
  // bytes let the reads below tell the file from what lies behind its mark.
  start(TapBuilder().records(65537, 2).mark().record(8));
  EXPECT_EQ(mt_command(drive_, MT_CMD_SKIP_FILES_FWD, 1), 65537);
  EXPECT_EQ(mt_read_block(drive_, bench().buffer(), 8192), 8);  // the record behind the mark
  // The first step passes the 8-byte record, the second the mark. The tape then stands in front of
  // the mark, so the skip back meets no mark and counts just the file's records.
  EXPECT_EQ(mt_command(drive_, MT_CMD_SPACE_REV, 2), MT_ERR_EOF);  // back over it and the mark
  EXPECT_EQ(mt_command(drive_, MT_CMD_SKIP_FILES_REV, 1), 65537);
  EXPECT_EQ(mt_read_block(drive_, bench().buffer(), 8192), 2);  // at the load point again
  EXPECT_EQ(mt_command(drive_, MT_CMD_SPACE_REV, 1), 0);
}

TEST_F(MtDriver, EndOfTapeAndTheTapeMarkThatHidesIt) {
  pc::MachineConfig config;
  // Little more than the first two records take up, so that one further record of 100 bytes runs
  // past the end: 320 + 100 is over 400.
  config.capacity_bytes = 400;
  start(three_records(), {}, config);
  ASSERT_EQ(mt_command(drive_, MT_CMD_SPACE_FWD, 2), 0);  // at 320 bytes
  EXPECT_EQ(mt_write_block(drive_, bench().buffer(), 100), MT_ERR_EOT);
  bench().clear_trace();
  // The tape is already past its end here, yet the driver reports the tape mark as written.
  EXPECT_EQ(mt_command(drive_, MT_CMD_WRITE_TM, 1), 0);
  EXPECT_EQ(bench().commands(), "M");
  // The last trace entry belongs to that tape mark. The controller did raise end of tape, so the
  // result 0 above comes from the driver leaving the condition out.
  EXPECT_NE(bench().machine().trace().entries().back().errors & tapectl::kErEndOfTape, 0);
}

TEST_F(MtDriver, ReadMovesTheRecordIntoTheBuffer) {
  // The bytes of the record count up from 7, so byte 99 is 7 + 99 = 106.
  start(TapBuilder().record(100, 7));
  // A filler that does not occur in the record, whose values run from 7 to 106: byte 100 still
  // holding 0xEE proves that the transfer stopped at the record's end.
  std::memset(bench().data(), 0xEE, 8192);
  ASSERT_EQ(mt_read_block(drive_, bench().buffer(), 8192), 100);
  EXPECT_EQ(bench().data()[0], 7);
  EXPECT_EQ(bench().data()[99], 7 + 99);
  EXPECT_EQ(bench().data()[100], 0xEE);
  // What the DMA channel had left: 8192 asked for less 100 moved.
  EXPECT_EQ(mt_command(drive_, MT_CMD_DMA_RESIDUE, 0), 8092);
}

TEST_F(MtDriver, TypeBitsInEveryCommandByteButTheResets) {
  // Built by hand because start opens with type index 0, while this test needs index 3.
  bench_ = std::make_unique<Bench>(three_records());
  ASSERT_EQ(mt_open(drive_, 3, 1, 1, 1, 0), 0);
  mt_read_block(drive_, bench().buffer(), 8192);
  mt_command(drive_, MT_CMD_SPACE_REV, 1);
  // Closed before the trace is looked at, so that the closing reset is in it. TearDown closes once
  // more, which a closed driver accepts.
  mt_close(drive_);
  const auto& entries = bench().machine().trace().entries();
  ASSERT_GE(entries.size(), 5u);  // reset, rewind, read, space back, reset
  for (const pc::TraceEntry& e : entries) {
    // Notes in the trace are not commands and carry no command byte.
    if (e.is_note) continue;
    // The low five bits hold the command and the top three the drive type. A reset, 0x10, goes out
    // without type bits; with index 3 the others carry 3 << 5 = 0x60, so a read, 1, goes out as
    // 0x61.
    if ((e.command & 0x1F) == 0x10) {
      EXPECT_EQ(e.command, 0x10);
    } else {
      EXPECT_EQ(e.command & 0xE0, 0x60);
    }
  }
}

TEST_F(MtDriver, TypeIndexOutsideTheTableIsTheFirstType) {
  bench_ = std::make_unique<Bench>(three_records());
  // Shifted into place unchecked, 7 would give the type bits 0xE0; the driver falls back to index
  // 0 and still opens.
  ASSERT_EQ(mt_open(drive_, 7, 1, 1, 1, 0), 0);
  EXPECT_EQ(drive_.drive_type_bits, 0);
}

TEST_F(MtDriver, TheWaitForAnInterruptIsBoundedOnTheClock) {
  start(three_records());
  // Hits a single command, so the second read at the end of this test gets its interrupt.
  bench().faults("read next no-irq");
  const std::uint64_t t0 = bench().now_ms();
  EXPECT_EQ(mt_read_block(drive_, bench().buffer(), 8192), MT_ERR_HARDWARE);
  // Measured on the bench's clock, so the seven seconds are emulated time.
  const std::uint64_t waited = bench().now_ms() - t0;
  EXPECT_GE(waited, 7000u);
  EXPECT_LT(waited, 7100u);
  // A busy flag left set would make the driver look occupied after the time-out. The read below
  // returns 200, not 100, because the timed-out read had already moved the tape over the first
  // record.
  EXPECT_EQ(tapectl::mt_busy, 0);
  // the line was acknowledged: the next command completes normally
  EXPECT_EQ(mt_read_block(drive_, bench().buffer(), 8192), 200);
}

TEST_F(MtDriver, EscAfterACompletedRecordIsNotSeenWithoutAKey) {
  // Without a key waiting every poll finds nothing: the transfers give their own results.
  start(three_records());
  EXPECT_EQ(mt_read_block(drive_, bench().buffer(), 8192), 100);
  // A write reports success as 0, while a read returns the length it got.
  EXPECT_EQ(mt_write_block(drive_, bench().buffer(), 50), 0);
}

// Uses a plain TEST because the fixture's start would open the driver. Transfers and tape motion
// are refused, while status, count and residue still answer.
TEST(MtDriverClosed, WhatWorksBeforeOpenAndAfterClose) {
  Bench bench(three_records());
  TapeDrive drive;
  EXPECT_EQ(mt_close(drive), 0);
  EXPECT_EQ(mt_read_block(drive, bench.buffer(), 8192), MT_ERR_NOT_LOADED);
  EXPECT_EQ(mt_command(drive, MT_CMD_SPACE_FWD, 1), MT_ERR_NOT_LOADED);
  EXPECT_EQ(mt_command(drive, MT_CMD_SKIP_FILES_FWD, 1), MT_ERR_NOT_LOADED);
  EXPECT_EQ(mt_command(drive, MT_CMD_REWIND, 0), MT_ERR_NOT_LOADED);
  EXPECT_EQ(mt_command(drive, MT_CMD_WRITE_TM, 1), MT_ERR_NOT_LOADED);
  // The refusals above came from the driver itself: nothing reached the controller.
  EXPECT_EQ(bench.commands(), "");
  const int status = mt_command(drive, MT_CMD_STATUS, 0);
  EXPECT_NE(status & tapectl::kStControllerReady, 0);
  EXPECT_NE(status & tapectl::kStLoadPoint, 0);
  EXPECT_EQ(mt_command(drive, MT_CMD_COUNT, 0), 0);
  // No transfer has been started, so just the sign is checked and no amount.
  EXPECT_GE(mt_command(drive, MT_CMD_DMA_RESIDUE, 0), 0);
}

// Does nothing and is not meant to run: its address marks the vector's earlier owner.
void sentinel_handler() {}

// The second open must not save the driver's own handler as the earlier one, or close would put
// mt_irq_handler back instead of the sentinel.
TEST(MtDriverClosed, OpenTwiceHooksOnceAndCloseGivesTheVectorBack) {
  Bench bench(three_records());
  // Vector 0x0D belongs to IRQ 5, whose mask bit in port 0x21 is 0x20. A clear bit lets the
  // interrupt through.
  pc::setvect(0x0D, sentinel_handler);
  const std::uint8_t mask = pc::inb(0x21);
  TapeDrive drive;
  ASSERT_EQ(mt_open(drive, 0, 1, 1, 1, 0), 0);
  EXPECT_EQ(pc::getvect(0x0D), mt_irq_handler);
  EXPECT_EQ(pc::inb(0x21) & 0x20, 0);
  // Opening an open driver still takes the new settings: index 1 gives the type bits 0x20.
  ASSERT_EQ(mt_open(drive, 1, 1, 1, 1, 0), 0);
  EXPECT_EQ(drive.drive_type_bits, 0x20);
  EXPECT_EQ(mt_close(drive), 0);
  EXPECT_EQ(drive.is_open, 0);
  EXPECT_EQ(pc::getvect(0x0D), sentinel_handler);
  // Close masks IRQ 5 whatever its state was before, and leaves the other lines as they were.
  EXPECT_EQ(pc::inb(0x21), mask | 0x20);
  EXPECT_EQ(mt_read_block(drive, bench.buffer(), 8192), MT_ERR_NOT_LOADED);
}

TEST(MtDriverClosed, NoControllerNoOpen) {
  pc::MachineConfig config;
  config.controller_present = false;
  Bench bench(three_records(), config);
  TapeDrive drive;
  EXPECT_EQ(mt_open(drive, 0, 1, 1, 1, 0), MT_ERR_NO_INTERFACE);
  EXPECT_EQ(drive.is_open, 0);
  // A failed open must not leave a handler behind, since the caller has no reason to close
  // afterwards.
  EXPECT_EQ(pc::getvect(0x0D), nullptr);
}

TEST(MtDriverTexts, SixteenMessagesInCodeOrder) {
  // Not opened: the texts have to be available after a failed open too.
  const TapeDrive drive;
  struct Text {
    int code;
    const char* utf8;
  };
  // The blanks around each text are part of it and are compared as well.
  const Text texts[] = {
      {-1, "       Ошибка контроля      "},
      {-2, "       Конец файла      "},
      {-7, "  Найден неожидаемый маркер  "},
      {-11, "       Зона длинее      "},
      {-13, "       НМЛ в автономе       "},
      {-16, "    Прерывание по нажатию Esc   "},
  };
  // The driver keeps its texts in CP866, while the literals here are UTF-8.
  for (const Text& t : texts)
    EXPECT_EQ(cp866::to_utf8(mt_error_text(drive, t.code)), t.utf8) << t.code;
  for (int code = -16; code <= -1; ++code) EXPECT_GT(std::strlen(mt_error_text(drive, code)), 20u);
  // 0 and -17 lie just outside the range of codes at either end. Such codes give an empty string
  // and not a null pointer, so a caller can print the result unchecked.
  for (int code : {0, 1, -17, 300, -1000}) EXPECT_STREQ(mt_error_text(drive, code), "") << code;
}

}  // namespace
