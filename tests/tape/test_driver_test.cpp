// The driver of ganvik and lorvan against the emulated controller: its own result codes, the
// settings copied at open, and every wait bounded on the virtual clock.
#include <gtest/gtest.h>

#include <functional>

#include "driver_fixture.h"
#include "tape/controller.h"
#include "tape/test_driver.h"

namespace {

using drvtest::Bench;
using drvtest::TapBuilder;

// Codes for tape_drv_op. Those up to 16 fit the five command bits of the controller's command
// byte; the larger ones are requests to the driver itself.
constexpr int kRead = 1, kWrite = 2, kMark = 3, kForward = 4, kGap = 6, kBack = 13,
              kRewind = 15, kReset = 16, kStatus = 32, kOpen = 64, kCount = 96, kClose = 128,
              kResidue = 192;

// Public members, because the rows of the time-out table work on the fixture from outside.
class TestDriver : public ::testing::Test {
 public:
  void start(const TapBuilder& tape, TapeDrvFlavour flavour = TapeDrvFlavour::ganvik) {
    bench_ = std::make_unique<Bench>(tape);
    tape_drv_set_flavour(flavour);
    // Has to come before the open, which copies the settings out of this record.
    tape_drv_use_settings(&record_);
    ASSERT_EQ(tape_drv_op(kOpen, 0, {}), 0);
  }
  // Flavour and settings pointer outlive the fixture, so both are put back: record_ is about to be
  // destroyed and the driver must not keep pointing at it.
  void TearDown() override {
    if (bench_) tape_drv_op(kClose, 0, {});
    bench_.reset();
    tape_drv_use_settings(nullptr);
    tape_drv_set_flavour(TapeDrvFlavour::ganvik);
  }
  Bench& bench() { return *bench_; }
  // Passes the bench's buffer with each code, also with those that move no data.
  int op(int code, unsigned count) { return tape_drv_op(code, count, bench().buffer()); }

  // The type code 0x20 comes first, then 1 write retry and 8 read retries; the last value is the 8
  // operation retries. Hence the nine reads in the row "retries used up".
  DriveSettings record_ = [] {
    DriveSettings s;
    s.set(0x20, 1, 8, 1, 8);  // lorvan's factory record
    return s;
  }();
  std::unique_ptr<Bench> bench_;
};

// The mark is the third item on the tape, so a space that runs into it ends at position 3.
TapBuilder records() { return TapBuilder().record(100).record(200).mark().record(300); }

struct Row {
  const char* what;
  const char* faults;
  std::function<void(Bench&)> before;
  int code;
  unsigned count;
  int result;
  std::size_t position;
  const char* commands;
};

// 0 is success, 1 retries used up, 2 a tape mark, and negative values are the other errors. Unlike
// the format programs' driver, this one stops at a mark in the first piece: a space of 300 sends
// F256 and no F44. A write on a protected tape does reach the controller, so its trace holds a W.
// The unknown code 0x13 goes out as 0x33, with the type bits 0x20 added.
TEST_F(TestDriver, ResultCodes) {
  const Row rows[] = {
      {"read", "", nullptr, kRead, 8192, 0, 1, "R"},
      {"retries used up", "read times=always crc", nullptr, kRead, 8192, 1,
       1, "R B1 R B1 R B1 R B1 R B1 R B1 R B1 R B1 R"},
      {"tape mark", "", nullptr, kForward, 3, 2, 3, "F3"},
      {"bad tape", "read bad", nullptr, kRead, 8192, -1, 1, "R"},
      {"not selected", "",
       [](Bench& b) { b.machine().operator_event(pc::OperatorEvent::offline); }, kRead, 8192, -2,
       0, "R"},
      {"write protected", "",
       [](Bench& b) { b.machine().operator_event(pc::OperatorEvent::remove_ring); }, kWrite, 100,
       -3, 0, "W"},
      {"programming error", "", nullptr, 0x13, 0, -6, 0, "C33"},
      {"data lost", "read lost", nullptr, kRead, 8192, -7, 1, "R"},
      {"record longer than the transfer", "", nullptr, kRead, 50, -8, 1, "R"},
      {"time-out", "read no-irq", nullptr, kRead, 8192, -10, 1, "R"},
      {"space back into the load point", "", nullptr, kBack, 3, 0, 0, "B3"},
      {"write with gap", "", nullptr, kGap, 100, 0, 1, "G"},
      {"tape mark written", "", nullptr, kMark, 0, 0, 1, "M"},
      {"a write that keeps failing goes again with the gap", "write times=always crc; write-gap times=always crc",
       nullptr, kWrite, 100, 1, 1, "W B1 W B1 G"},
      {"space over 256 goes in pieces", "", nullptr, kForward, 300, 2, 3, "F256"},
      {"space 0 passes nothing", "", nullptr, kForward, 0, 0, 0, ""},
      {"read of 0 bytes is refused", "", nullptr, kRead, 0, -6, 0, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    start(records());
    if (row.before) row.before(bench());
    // Drops the reset sent by the open.
    bench().clear_trace();
    if (*row.faults) bench().faults(row.faults);
    EXPECT_EQ(op(row.code, row.count), row.result);
    EXPECT_EQ(bench().position(), row.position);
    EXPECT_EQ(bench().commands(), row.commands);
    TearDown();
  }
}

// 300 splits into 256 + 44 and 257 into 256 + 1, and 300 - 257 leaves the tape at 43. The trace is
// not cleared, so it begins with the RS of the open.
TEST_F(TestDriver, LongSpacesGoInPiecesOf256) {
  start(TapBuilder().records(600, 4));
  EXPECT_EQ(op(kForward, 300), 0);
  EXPECT_EQ(bench().position(), 300u);
  EXPECT_EQ(op(kBack, 257), 0);
  EXPECT_EQ(bench().position(), 43u);
  EXPECT_EQ(bench().commands(), "RS F256 F44 B256 B1");
}

TEST_F(TestDriver, AReadGivesZeroAndTheResidueGivesTheLength) {
  start(records());
  ASSERT_EQ(op(kRead, 8192), 0);
  // The read itself returns just 0; the length is what was asked for less what the DMA channel had
  // left.
  EXPECT_EQ(8192 - op(kResidue, 0), 100);
  EXPECT_EQ(op(kForward, 1), 0);
  // Passes the mark, and the space back below passes the same mark again, so both give 2.
  EXPECT_EQ(op(kForward, 1), 2);
  EXPECT_EQ(op(kBack, 1), 2);
  EXPECT_EQ(op(kCount, 0), 0);
  EXPECT_NE(op(kStatus, 0) & tapectl::kStControllerReady, 0);
}

TEST_F(TestDriver, SettingsComeFromTheRunningRecordAtEachOpen) {
  // Changed before start, because a later change would not reach the driver until the next open.
  record_.set(0x80, 0, 0, 0, 0);
  start(records());
  EXPECT_EQ(tape_drv_settings().type_code, 0x80);
  bench().faults("read times=always crc");
  EXPECT_EQ(op(kRead, 8192), 1);
  op(kRewind, 0);
  for (const pc::TraceEntry& e : bench().machine().trace().entries()) {
    // A reset goes out without type bits and is left out of the check.
    if (!e.is_note && (e.command & 0x1F) != 0x10) {
      EXPECT_EQ(e.command & 0xE0, 0x80);
    }
  }
  record_.set(0x40, 3, 2, 0, 1);
  // Opens again without a close: the settings are copied afresh.
  ASSERT_EQ(tape_drv_op(kOpen, 0, {}), 0);
  EXPECT_EQ(tape_drv_settings().type_code, 0x40);
  EXPECT_EQ(tape_drv_settings().write_retries, 3);
  EXPECT_EQ(tape_drv_settings().read_retries, 2);
  EXPECT_EQ(tape_drv_settings().op_retries, 1);
  // ganvik's manual operations take the retries away after opening
  tape_drv_settings().read_retries = 0;
  // The settings just changed are the driver's own copy, so the new read count holds at once. The
  // fault set above still applies, and with no retries left the read goes out a single time.
  bench().clear_trace();
  EXPECT_EQ(op(kRead, 8192), 1);
  EXPECT_EQ(bench().commands(), "R");
}

// Codes that would move the tape or reset the controller are refused with -9, while close, status
// and count still answer.
TEST_F(TestDriver, ClosedDriver) {
  bench_ = std::make_unique<Bench>(records());
  for (int code : {kRead, kWrite, kMark, kForward, kGap, kBack, kRewind, kReset, 0x13})
    EXPECT_EQ(op(code, 10), -9) << code;
  EXPECT_EQ(bench().commands(), "");
  EXPECT_EQ(op(kClose, 0), 0);
  EXPECT_NE(op(kStatus, 0) & tapectl::kStLoadPoint, 0);
  EXPECT_EQ(op(kCount, 0), 0);
}

TEST(TestDriverProbe, NoInterfaceGivesMinusOne) {
  pc::MachineConfig config;
  config.controller_present = false;
  Bench bench(records(), config);
  // From an open, -1 means that no interface was found; from a read the same value means bad tape.
  EXPECT_EQ(tape_drv_op(kOpen, 0, {}), -1);
  EXPECT_FALSE(tape_drv_is_open());
}

// Time-outs, measured on the virtual clock.
struct Timeout {
  const char* what;
  TapeDrvFlavour flavour;
  // Takes the fixture and not the bench, so that a row can issue driver commands first.
  std::function<void(TestDriver&)> before;
  const char* faults;
  int code;
  unsigned count;
  std::uint64_t waited_ms;
};

// The wait depends on the work: 7 seconds for a single transfer, 5 * 7 = 35 for a space of 5
// records, and 300 more for a read that must first wait out a rewind. For a reset the flavour
// decides between 10 ms and 7 seconds.
TEST_F(TestDriver, TimeOuts) {
  const Timeout rows[] = {
      {"a read while rewinding", TapeDrvFlavour::ganvik,
       [](TestDriver& t) {
         // Moves far enough from the load point that the rewind is still running when the read is
         // issued; the status check below makes sure of it.
         ASSERT_EQ(t.op(kForward, 40), 0);
         ASSERT_EQ(t.op(kRewind, 0), 0);
         ASSERT_NE(t.op(kStatus, 0) & tapectl::kStRewinding, 0);
       },
       "read no-irq", kRead, 8192, 307000},
      {"ganvik's reset with no interrupt", TapeDrvFlavour::ganvik, nullptr, "reset no-irq",
       kReset, 0, 10},
      {"lorvan's reset with no interrupt", TapeDrvFlavour::lorvan, nullptr, "reset no-irq",
       kReset, 0, 7000},
      {"a space of 5 records", TapeDrvFlavour::ganvik, nullptr, "space no-irq", kForward, 5,
       35000},
      {"a write", TapeDrvFlavour::lorvan, nullptr, "write no-irq", kWrite, 100, 7000},
  };
  for (const Timeout& row : rows) {
    SCOPED_TRACE(row.what);
    start(TapBuilder().records(60, 4000), row.flavour);
    if (row.before) row.before(*this);
    // Armed after before, whose own commands need their interrupts.
    bench().faults(row.faults);
    const std::uint64_t t0 = bench().now_ms();
    EXPECT_EQ(op(row.code, row.count), -10);
    const std::uint64_t waited = bench().now_ms() - t0;
    EXPECT_GE(waited, row.waited_ms);
    // Allows one percent and 2 ms over: 7000 may reach 7072, and 10 may reach 12.
    EXPECT_LE(waited, row.waited_ms + row.waited_ms / 100 + 2);
    EXPECT_EQ(tapectl::mt_busy, 0);
    // the line was acknowledged and the driver goes on
    EXPECT_EQ(op(kReset, 0), 0);
    TearDown();
  }
}

void sentinel() {}

TEST_F(TestDriver, CloseGivesTheVectorBack) {
  bench_ = std::make_unique<Bench>(records());
  pc::setvect(0x0D, sentinel);
  ASSERT_EQ(tape_drv_op(kOpen, 0, {}), 0);
  // A second open must not take the driver's own handler for the earlier one, or close could not
  // give the sentinel back.
  ASSERT_EQ(tape_drv_op(kOpen, 0, {}), 0);
  EXPECT_EQ(pc::getvect(0x0D), tape_drv_irq5);
  EXPECT_EQ(tape_drv_op(kClose, 0, {}), 0);
  EXPECT_EQ(pc::getvect(0x0D), sentinel);
  EXPECT_FALSE(tape_drv_is_open());
}

TEST_F(TestDriver, DmaStartProgramsTheChannelOnly) {
  start(records());
  bench().clear_trace();
  // Sets up the DMA channel for 64 bytes; the residue of 64 and the empty trace show that no
  // command went out.
  tape_dma_start(1, 64, bench().buffer());
  EXPECT_EQ(op(kResidue, 0), 64);
  EXPECT_EQ(bench().commands(), "");
  pc::outb(0x3E0, 0x20 | kRead);  // a raw command after it
  // The raw command bypasses the driver, so the test itself polls the status port until the
  // controller is ready. The loop count keeps a controller that stays busy from hanging the test.
  for (int i = 0; i < 10000 && !(pc::inb(0x3E4) & tapectl::kStControllerReady); ++i) pc::idle();
  // The first record has 100 bytes, more than the 64 the channel takes, so nothing is left over.
  EXPECT_EQ(op(kResidue, 0), 0);
}

}  // namespace
