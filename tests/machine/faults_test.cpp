/*
 * Checks that fault scripts spoil just the commands they name and that bad scripts are refused.
 * Most tests boot a machine with a rule string and a small image, then issue commands and compare
 * the error register with what the rule should produce. Rules can target an attempt, a record or
 * the controller itself, and operator events are tied to the number of status reads. Parsing is
 * also tested on its own, without a machine.
 */
#include "machine_fixture.h"

namespace {

using namespace machine_test;

constexpr std::uint8_t kRead = 0x01, kWrite = 0x02, kBack = 0x0D, kReset = 0x10;

class Faults : public ::testing::Test {
 protected:
  // The old machine is gone before its image file is rewritten. The assertion returns from boot
  // alone, so after a rejected script the handler is not installed although the calling test goes
  // on.
  void boot(const std::string& rules, const Bytes& image) {
    g_interrupts = 0;
    scope_.reset();
    write_file(dir_.file("t.tap"), image);
    pc::MachineConfig config;
    config.tape_path = dir_.file("t.tap");
    config.fault_script = rules;
    scope_ = std::make_unique<pc::MachineScope>(config);
    ASSERT_EQ(scope_->machine().setup_error(), "");
    pc::setvect(0x0D, count_interrupt);
    pc::outb(0x21, pc::inb(0x21) & 0xDF);
  }
  Result read_into(pc::DmaBuffer& buffer, std::size_t count) {
    dma_start(buffer, count, true);
    return command(kRead);
  }
  ScratchDir dir_;
  std::unique_ptr<pc::MachineScope> scope_;
};

// Each rule spoils the attempts it names and no others.
TEST_F(Faults, EffectsOnCommands) {
  Bytes image;
  record(image, counting(8));
  record(image, counting(8));
  struct Case {
    const char* rules;
    std::vector<std::uint8_t> rosh;  // per read attempt of record 1, after spacing back to it
    std::uint8_t extra;              // РТР after the first attempt
  };
  // Records are numbered from 0 and a rule without times applies once, so the retry succeeds. The
  // last two rules match nothing here: there is no record 5, and a write rule leaves reads alone.
  const Case cases[] = {
      {"read at=1 times=2 crc", {0x20, 0x20, 0x00}, 0x00},
      {"read at=1 parity", {0x40, 0x00}, 0x00},
      {"read at=1 bad", {0x01, 0x00}, 0x00},
      {"read at=1 bad-retry", {0x01, 0x00}, 0x10},
      {"read at=1 lost", {0x08, 0x00}, 0x00},
      {"read at=1 long", {0x02, 0x00}, 0x00},
      {"read at=1 times=always crc", {0x20, 0x20, 0x20}, 0x00},
      {"read at=5 crc", {0x00, 0x00}, 0x00},
      {"write crc", {0x00, 0x00}, 0x00},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rules);
    boot(c.rules, image);
    pc::DmaBuffer buffer(8);
    ASSERT_EQ(read_into(buffer, 8).rosh, 0);  // record 0
    for (std::size_t i = 0; i < c.rosh.size(); ++i) {
      EXPECT_EQ(read_into(buffer, 8).rosh, c.rosh[i]) << "attempt " << i;
      if (i == 0) {
        EXPECT_EQ(pc::inb(port::rtr), c.extra);
      }
      // Steps back one object, so the next pass reads record 1 again and counts as another attempt
      // at it.
      pc::outb(port::rsz, 0xFF);
      command(kBack);
    }
  }
}

TEST_F(Faults, ARecordBehindAnEraseGapIsCountedWithoutTheGap) {
  Bytes image;
  record(image, counting(8));
  put32(image, pc::MTR_GAP);
  record(image, counting(8));
  // If the gap were counted, the second record would be number 2 and at=1 would miss it. Both
  // spoiled attempts must also be charged to the same record although the tape moves back in
  // between.
  boot("read at=1 times=2 crc", image);
  pc::DmaBuffer buffer(8);
  ASSERT_EQ(read_into(buffer, 8).rosh, 0);
  std::vector<std::uint8_t> seen;
  for (int i = 0; i < 3; ++i) {
    seen.push_back(read_into(buffer, 8).rosh);
    pc::outb(port::rsz, 0xFF);
    command(kBack);  // stops behind the gap, in front of the record
  }
  EXPECT_EQ(seen, (std::vector<std::uint8_t>{0x20, 0x20, 0x00}));
}

TEST_F(Faults, NoInterruptAndWrongCheckCharacter) {
  Bytes image;
  record(image, filled(4, 0x55));
  boot("next no-irq\nread wrong-crc", image);
  pc::DmaBuffer buffer(4);
  // Uses up the "next" rule, so the reset ends without an interrupt and the one counted after the
  // read belongs to the read.
  command(kReset);
  pc::idle();
  EXPECT_EQ(g_interrupts, 0);
  read_into(buffer, 4);
  pc::idle();
  EXPECT_EQ(g_interrupts, 1);
  // 0x43 is the correct check character for four bytes of 0x55.
  EXPECT_NE(pc::inb(port::rvv), 0x43);
}

TEST_F(Faults, ControllerFaults) {
  Bytes image;
  mark(image);
  record(image, filled(8, 0xFF));
  {
    SCOPED_TRACE("stuck counter bit");
    boot("stuck-counter=2", image);
    pc::outb(port::rsz, 0x00);
    EXPECT_EQ(pc::inb(port::rsz), 0x04);
  }
  {
    SCOPED_TRACE("reset keeps the errors");
    boot("reset-keeps-errors", image);
    pc::DmaBuffer buffer(8);
    EXPECT_EQ(read_into(buffer, 8).rosh, 0x04);
    // Without the fault a reset clears the error register; here the 0x04 from reading the mark
    // survives it.
    EXPECT_EQ(command(kReset).rosh, 0x04);
  }
  {
    SCOPED_TRACE("wrong tape-mark code");
    boot("wrong-mark-code", image);
    pc::DmaBuffer buffer(8);
    read_into(buffer, 8);
    EXPECT_NE(buffer.data()[0], 0x13);
  }
  {
    SCOPED_TRACE("no long-record flag");
    boot("no-long-flag", image);
    pc::DmaBuffer buffer(8);
    // Passes the tape mark, so the next read meets the eight-byte record with a count of six,
    // which would normally report 0x02.
    read_into(buffer, 8);
    EXPECT_EQ(read_into(buffer, 6).rosh, 0x00);
  }
  {
    SCOPED_TRACE("no data-lost detection");
    boot("no-lost", image);
    // No DMA transfer has been set up, so a write would normally report 0x08.
    EXPECT_EQ(command(kWrite).rosh, 0x00);
  }
  {
    SCOPED_TRACE("no busy detection");
    boot("no-busy", image);
    pc::DmaBuffer buffer(8);
    dma_start(buffer, 8, true);
    pc::outb(port::rk, kRead);
    pc::outb(port::rk, kRead);
    EXPECT_TRUE(wait_ready());
    // The second command would normally set 0x80; only the 0x04 from reading the mark is left.
    EXPECT_EQ(pc::inb(port::rosh), 0x04);
  }
}

TEST_F(Faults, OperatorEventsAfterStatusReads) {
  boot("after=3 offline; after=5 online; after=6 ring-off", Bytes{});
  std::vector<std::uint8_t> seen;
  for (int i = 0; i < 7; ++i) seen.push_back(pc::inb(port::rs) & 0x45);
  // An event shows in the very read that reaches its number: the third read already sees the drive
  // off line, the fifth sees it back and the sixth sees write protect, bit 0x04.
  EXPECT_EQ(seen, (std::vector<std::uint8_t>{0x41, 0x41, 0x00, 0x00, 0x41, 0x45, 0x45}));
}

// A refusal must also give a message. Some bad scripts differ from accepted ones only in the
// value: flip needs a number, erase-head takes none, and drive=5400 is refused where drive=5309 is
// not.
TEST(FaultScript, RejectsWhatItDoesNotUnderstand) {
  for (const char* bad : {"read", "crc times=x", "stuck-counter=9", "crc parity", "frobnicate", "flip=x",
                          "flip", "drive=5400", "stop-delay=", "stop-delay=-1", "stop-delay=1e99",
                          "byte-time=0", "erase-head=1", "write-start=3ms"}) {
    pc::FaultSet set;
    std::string error;
    EXPECT_FALSE(set.parse(bad, &error)) << bad;
    EXPECT_NE(error, "") << bad;
  }
  pc::FaultSet set;
  // Comments, blank lines, and both newline and semicolon as separators are accepted, and the
  // error pointer may be null.
  EXPECT_TRUE(set.parse("# nothing\n\nread at=3 times=always bad-retry ; space-back next lost", nullptr));
  EXPECT_TRUE(set.parse("read moving at=2 flip=10; write stopped crc; drive=5309; stop-delay=4.5; erase-head", nullptr));
}

}  // namespace
