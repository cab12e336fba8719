/*
 * Drives an emulated tape controller through its I/O ports and checks registers, interrupts, tape
 * position and the bytes of the image file. Each test boots a machine on an image in a scratch
 * directory, sets up a DMA transfer where data should move, issues a command and compares the
 * error register (rosh) and status register (rs) with exact bit patterns. Time is virtual, so
 * waiting means polling or idling the machine until the drive gets there. The interrupt count is a
 * global shared with the handler, so it has to start from zero before it is compared.
 */
#include "machine_fixture.h"

namespace {

using namespace machine_test;
using pc::TapeStatus;

constexpr std::uint8_t kRead = 0x01, kWrite = 0x02, kMark = 0x03, kSpace = 0x04, kWriteGap = 0x06,
                       kBack = 0x0D, kRewind = 0x0F, kReset = 0x10;

class Controller : public ::testing::Test {
 protected:
  void SetUp() override {
    g_interrupts = 0;
    path_ = dir_.file("tape.tap");
  }
  // Without an image the file at path_ is left as it is, so a test can prepare it beforehand or
  // start with none. May be called repeatedly within a test; the interrupt count is not reset
  // here.
  void boot(const Bytes* image = nullptr, pc::MachineConfig config = {}) {
    if (image) write_file(path_, *image);
    config.tape_path = path_;
    // Destroys the old machine before the new one is built. Assigning the new scope directly would
    // construct it while the old one was still alive, and scopes are meant to nest.
    scope_.reset();
    scope_ = std::make_unique<pc::MachineScope>(config);
    pc::setvect(0x0D, count_interrupt);
    pc::outb(0x21, pc::inb(0x21) & 0xDF);
  }
  pc::Machine& machine() { return scope_->machine(); }
  pc::TapePosition position() { return machine().tape_position(); }

  Result write(const Bytes& data, std::uint8_t cmd = kWrite) {
    pc::DmaBuffer buffer(data.size());
    std::copy(data.begin(), data.end(), buffer.data());
    dma_start(buffer, data.size(), false);
    return command(cmd);
  }
  // Trims the result to what really moved: asking for 8192 bytes of a 401-byte record leaves a
  // residue of 7791, so data gets 401 bytes. A tape mark comes back as one byte.
  Result read(Bytes& data, std::size_t count) {
    pc::DmaBuffer buffer(count);
    dma_start(buffer, count, true);
    const Result r = command(kRead);
    data.assign(buffer.data(), buffer.data() + count - dma_residue());
    return r;
  }
  // The counter counts up to its wrap, so it is loaded with the negative of n: 2 becomes 0xFE and
  // reaches 0x00 after two objects. 256 is loaded as 0, hence n = 0 would also mean 256 objects,
  // not none.
  Result space(std::uint8_t cmd, unsigned n) {
    pc::outb(port::rsz, std::uint8_t((256 - n) & 0xFF));
    return command(cmd);
  }

  ScratchDir dir_;
  std::string path_;
  std::unique_ptr<pc::MachineScope> scope_;
};

TEST_F(Controller, ResetClearsTheRegistersAndInterruptsOnceWithinAMillisecond) {
  boot();
  pc::outb(port::rvv, 0x5A);
  pc::outb(port::rsz, 0xA5);
  const auto t0 = pc::now_us();
  pc::outb(port::rk, kReset);
  // Bit 0x10 is controller ready; it must drop as soon as the reset is written, or wait_ready
  // would return before the reset had run.
  EXPECT_FALSE(pc::inb(port::rs) & 0x10);
  ASSERT_TRUE(wait_ready());
  EXPECT_LE(pc::now_us() - t0, 1000u);
  EXPECT_EQ(pc::inb(port::rk), 0);
  EXPECT_EQ(pc::inb(port::rsz), 0);
  EXPECT_EQ(pc::inb(port::rvv), 0);
  EXPECT_EQ(pc::inb(port::rosh), 0);
  EXPECT_EQ(pc::inb(port::rs), 0x71);  // drive ready, controller ready, load point, selected
  // Gives a surplus second interrupt the chance to show up before the count is checked.
  for (int i = 0; i < 10; ++i) pc::idle();
  EXPECT_EQ(g_interrupts, 1);
}

TEST_F(Controller, RegistersHoldWhatIsWritten) {
  boot();
  for (unsigned v = 0; v < 256; ++v) {
    pc::outb(port::rsz, std::uint8_t(v));
    // The complement goes to the second register, so the two differ at every step and one register
    // answering for both would be noticed.
    pc::outb(port::rvv, std::uint8_t(~v));
    ASSERT_EQ(pc::inb(port::rsz), v);
    ASSERT_EQ(pc::inb(port::rvv), std::uint8_t(~v));
  }
}

TEST_F(Controller, WriteAndReadBackThroughDma) {
  boot();
  // An odd length, so the expected image also covers the pad byte that follows the data.
  const Bytes data = counting(401, 7);
  Result r = write(data);
  EXPECT_EQ(r.rosh, 0);
  EXPECT_EQ(r.rs & 0xA0, 0);  // no error, off the load point
  EXPECT_EQ(dma_residue(), 0u);
  EXPECT_EQ(pc::inb(port::rvv), pc::tape_check_character(data.data(), data.size()));
  EXPECT_EQ(position().index, 1u);
  Bytes file;
  record(file, data);
  ASSERT_TRUE(pc::flush_tape_image());
  EXPECT_EQ(read_file(path_), file);

  // The card is ready again while the drive is still rewinding, so the loop below polls bit 0x01,
  // drive ready, before the load point is checked.
  EXPECT_EQ(command(kRewind).rosh, 0);
  while (!(pc::inb(port::rs) & 0x01)) pc::idle();
  EXPECT_TRUE(pc::inb(port::rs) & 0x20);
  Bytes back;
  r = read(back, 8192);
  EXPECT_EQ(r.rosh, 0);
  EXPECT_EQ(back, data);
  EXPECT_EQ(dma_residue(), 8192u - 401);
  EXPECT_EQ(pc::inb(port::rvv), pc::tape_check_character(data.data(), data.size()));
  // One interrupt each for the write, the rewind and the read.
  EXPECT_EQ(g_interrupts, 3);
}

TEST_F(Controller, CheckCharacterOfFourEqualBytes) {
  const std::pair<std::uint8_t, std::uint8_t> cases[] = {{0x00, 0x27}, {0x01, 0x21}, {0x55, 0x43}, {0xFF, 0xF2}};
  for (auto [value, crc] : cases) {
    const Bytes four(4, value);
    EXPECT_EQ(pc::tape_check_character(four.data(), 4), crc) << int(value);
  }
  // Zero bytes still change the check character: four of them give 0x27, 512 give 0x17.
  const Bytes zeros(512, 0);
  EXPECT_EQ(pc::tape_check_character(zeros.data(), zeros.size()), 0x17);
}

TEST_F(Controller, LongRecordMovesExactlyTheCount) {
  Bytes image;
  record(image, filled(8, 0xFF));
  boot(&image);
  pc::DmaBuffer buffer(8);
  // The buffer is cleared and the record is all 0xFF, so the two bytes behind the count of six
  // show whether the transfer overran.
  std::fill(buffer.data(), buffer.data() + 8, 0);
  dma_start(buffer, 6, true);
  const Result r = command(kRead);
  EXPECT_EQ(r.rosh, 0x02);
  EXPECT_TRUE(r.rs & 0x80);
  EXPECT_EQ(dma_residue(), 0u);
  EXPECT_EQ(Bytes(buffer.data(), buffer.data() + 8), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}));
  // The whole record is passed although only six of its eight bytes were moved.
  EXPECT_EQ(position().index, 1u);
  EXPECT_EQ(command(kReset).rosh, 0);
}

TEST_F(Controller, ReadingATapeMarkMovesOneCodeByte) {
  Bytes image;
  mark(image);
  boot(&image);
  Bytes data;
  const Result r = read(data, 8);
  EXPECT_EQ(r.rosh, 0x04);
  EXPECT_EQ(data, Bytes{0x13});
  EXPECT_EQ(pc::inb(port::rvv), 0x13);
}

// A successful mark also reports 0x04 and raises the error bit 0x80, so callers must look at rosh
// rather than at the error bit alone.
TEST_F(Controller, WriteTapeMarkReportsTheMark) {
  boot();
  const Result r = command(kMark);
  EXPECT_EQ(r.rosh, 0x04);
  EXPECT_TRUE(r.rs & 0x80);
  Bytes file;
  mark(file);
  EXPECT_EQ(read_file(path_), file);
}

// The record counter counts every object passed; a space ends when it wraps, at a tape mark or
// at the load point.
TEST_F(Controller, SpacesCountRecordsAndStop) {
  // Object indexes: records 0 to 2, the mark at 3, records 4 to 303. Going forward 5 from index 0
  // loads 0xFB, passes three records and the mark, and stops at index 4 with the counter at 0xFF.
  // Going back 3 from index 2 loads 0xFD, passes two records and meets the load point, again at
  // 0xFF.
  Bytes image;
  for (int i = 0; i < 3; ++i) record(image, counting(10));
  mark(image);
  for (int i = 0; i < 300; ++i) record(image, counting(2));
  struct Case {
    const char* name;
    unsigned start_index;
    std::uint8_t cmd;
    unsigned n;
    unsigned end_index;
    std::uint8_t counter, rosh;
    bool error, load_point;
  };
  const Case cases[] = {
      {"forward 2", 0, kSpace, 2, 2, 0x00, 0x00, false, false},
      {"forward over the mark", 0, kSpace, 5, 4, 0xFF, 0x04, true, false},
      {"forward 256 (counter 0)", 4, kSpace, 256, 260, 0x00, 0x00, false, false},
      {"back 1", 3, kBack, 1, 2, 0x00, 0x00, false, false},
      {"back over the mark", 6, kBack, 5, 3, 0xFE, 0x04, true, false},
      {"back onto the first record", 2, kBack, 2, 0, 0x00, 0x00, false, false},
      {"back into the load point", 2, kBack, 3, 0, 0xFF, 0x00, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boot(&image);
    // A space stops at the mark, so a start behind it takes two: the first passes the three
    // records and the mark, the second covers the rest.
    if (c.start_index >= 4) {
      ASSERT_EQ(space(kSpace, 4).rosh, 0x04);
      // A distance of 0 must not reach space(), which would run 256 objects forward.
      if (c.start_index > 4) {
        ASSERT_EQ(space(kSpace, c.start_index - 4).rosh, 0);
      }
    } else if (c.start_index) {
      ASSERT_EQ(space(kSpace, c.start_index).rosh, 0);
    }
    const Result r = space(c.cmd, c.n);
    EXPECT_EQ(position().index, c.end_index);
    EXPECT_EQ(pc::inb(port::rsz), c.counter);
    EXPECT_EQ(r.rosh, c.rosh);
    EXPECT_EQ(bool(r.rs & 0x80), c.error);
    // The load point shows only when the space runs into it. Going back 2 from index 2 also ends
    // at index 0, but with the bit clear.
    EXPECT_EQ(bool(r.rs & 0x20), c.load_point);
  }
}

TEST_F(Controller, SpaceBackAtTheLoadPointEndsAtOnce) {
  boot();
  const auto t0 = pc::now_us();
  // Nothing can be passed, so the command ends within a millisecond. rosh stays 0; only the error
  // and load point bits in rs tell that it failed, and the interrupt still comes.
  const Result r = space(kBack, 1);
  EXPECT_LT(pc::now_us() - t0, 1000u);
  EXPECT_EQ(r.rosh, 0);
  EXPECT_EQ(r.rs & 0xA0, 0xA0);
  EXPECT_EQ(g_interrupts, 1);
}

TEST_F(Controller, RewindShowsRewindingStoppingAndReadyInTurn) {
  Bytes image;
  for (int i = 0; i < 50; ++i) record(image, counting(100));
  boot(&image);
  // Moves the tape away from the load point so that the rewind takes time and its phases can be
  // seen. This space accounts for the first of the two interrupts counted below.
  ASSERT_EQ(space(kSpace, 50).rosh, 0);
  pc::outb(port::rk, kRewind);
  ASSERT_TRUE(wait_ready());
  EXPECT_EQ(g_interrupts, 2);  // the card is free while the drive rewinds
  std::uint8_t s = pc::inb(port::rs);
  EXPECT_EQ(s & 0x23, 0x02);  // rewinding, not drive ready, not at the load point
  while (pc::inb(port::rs) & 0x02) pc::idle();
  s = pc::inb(port::rs);
  EXPECT_EQ(s & 0x29, 0x08);  // stopping
  while (pc::inb(port::rs) & 0x08) pc::idle();
  s = pc::inb(port::rs);
  EXPECT_EQ(s & 0x21, 0x21);
  EXPECT_EQ(position().index, 0u);
  EXPECT_TRUE(position().at_load_point);
}

TEST_F(Controller, CommandDuringRewindWaitsForTheDrive) {
  Bytes image;
  // Each record starts with its own number, so the data read shows which one it was: only record 0
  // starts with 0, which proves the read waited for the rewind to finish.
  for (int i = 0; i < 20; ++i) record(image, counting(100, std::uint8_t(i)));
  boot(&image);
  ASSERT_EQ(space(kSpace, 20).rosh, 0);
  pc::outb(port::rk, kRewind);
  ASSERT_TRUE(wait_ready());
  Bytes data;
  EXPECT_EQ(read(data, 100).rosh, 0);
  EXPECT_EQ(data, counting(100, 0));
}

TEST_F(Controller, CommandWhileBusyFlagsAProgrammingErrorAndTheFirstGoesOn) {
  boot();
  pc::DmaBuffer buffer(400);
  std::fill(buffer.data(), buffer.data() + 400, 0x11);
  dma_start(buffer, 400, false);
  pc::outb(port::rk, kWrite);
  // The channel is set up again with the same buffer and count, so the first write puts out the
  // same 400 bytes under either setup.
  dma_start(buffer, 400, false);
  pc::outb(port::rk, kWrite);
  EXPECT_EQ(pc::inb(port::rosh), 0x80);
  ASSERT_TRUE(wait_ready());
  // A refused command must not add an interrupt of its own while another is running; idling would
  // let it appear.
  for (int i = 0; i < 10; ++i) pc::idle();
  EXPECT_EQ(g_interrupts, 1);
  EXPECT_EQ(pc::inb(port::rosh), 0x80);
  EXPECT_EQ(position().index, 1u);  // one record written
  EXPECT_EQ(machine().drive().image().objects().at(0).length, 400u);
  EXPECT_EQ(command(kRewind).rosh, 0);  // the next command clears it
}

// A refusal still ends like a command, with one interrupt, but moves no tape and writes nothing.
// The masks pick the bits that tell the cause: 0x84 is error with write protect, while 0xC1 giving
// 0x80 is error with both selected and drive ready clear.
TEST_F(Controller, RefusedCommandsSetTheProgrammingError) {
  struct Case {
    const char* name;
    std::uint8_t cmd;
    bool protect, offline;
    std::uint8_t status_mask, status;
  };
  const Case cases[] = {
      {"unknown code", 0x07, false, false, 0xC0, 0xC0},
      {"code 19", 0x13, false, false, 0xC0, 0xC0},
      {"write protected: write", kWrite, true, false, 0x84, 0x84},
      {"write protected: mark", kMark, true, false, 0x84, 0x84},
      {"write protected: write with gap", kWriteGap, true, false, 0x84, 0x84},
      {"off line: rewind", kRewind, false, true, 0xC1, 0x80},
      {"off line: read", kRead, false, true, 0xC1, 0x80},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once per test but this loop boots once per case, so the count has to start again
    // here.
    g_interrupts = 0;
    pc::MachineConfig config;
    config.drive_online = !c.offline;
    boot(nullptr, config);
    if (c.protect) machine().operator_event(pc::OperatorEvent::remove_ring);
    pc::DmaBuffer buffer(4);
    dma_start(buffer, 4, false);
    const Result r = command(c.cmd);
    EXPECT_EQ(r.rosh, 0x80);
    EXPECT_EQ(r.rs & c.status_mask, c.status);
    EXPECT_EQ(g_interrupts, 1);
    EXPECT_EQ(position().index, 0u);
    EXPECT_TRUE(read_file(path_).empty());
    EXPECT_EQ(command(kReset).rosh, 0);
  }
}

TEST_F(Controller, ReadOnlyImageIsWriteProtected) {
  Bytes image;
  record(image, counting(4));
  write_file(path_, image);
  // The permission has to change between writing the file and starting the machine; boot(&image)
  // does both in one call, so the image is written by hand.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_read);
  boot();
  EXPECT_TRUE(pc::inb(port::rs) & 0x04);
  EXPECT_EQ(write(counting(4)).rosh, 0x80);
}

TEST_F(Controller, DataLostWithoutDma) {
  Bytes image;
  record(image, counting(4));
  boot(&image);
  Result r = command(kRead);  // channel masked since power-on
  EXPECT_EQ(r.rosh, 0x08);
  // Returns to the load point so that the write would fall on the existing record; the unchanged
  // file then proves that nothing was written.
  EXPECT_EQ(command(kRewind).rosh, 0);
  r = command(kWrite);
  EXPECT_EQ(r.rosh, 0x08);
  EXPECT_EQ(read_file(path_), image);  // nothing written
}

TEST_F(Controller, BlankTapeReadsAsBadTapeAndEnds) {
  Bytes image;
  record(image, counting(4));
  boot(&image);
  Bytes data;
  EXPECT_EQ(read(data, 4).rosh, 0);
  const auto t0 = pc::now_us();
  EXPECT_EQ(read(data, 4).rosh, 0x01);
  EXPECT_GT(pc::now_us() - t0, 1'000'000u);  // a stretch of blank tape went by
  EXPECT_EQ(space(kSpace, 3).rosh, 0x01);
  EXPECT_EQ(position().index, 1u);
  EXPECT_EQ(space(kBack, 1).rosh, 0);  // and back over the last record
}

// Reading on into blank tape runs the reel towards the end-of-tape marker: a program that reads
// until something stops it meets the marker instead of reading bad tape for ever.
TEST_F(Controller, BlankTapeRunsOnToTheEndOfTapeMarker) {
  Bytes image;
  record(image, counting(4));
  pc::MachineConfig config;
  config.capacity_bytes = 100'000;
  boot(&image, config);
  Bytes data;
  EXPECT_EQ(read(data, 4).rosh, 0);
  int bad = 0;
  std::uint8_t last = 0;
  // Stops at the first result other than 0x01, which stays in last; the limit of 20 keeps the test
  // finite if the marker never comes.
  for (int i = 0; i < 20 && (last = read(data, 4).rosh) == 0x01; ++i) ++bad;
  EXPECT_EQ(last, 0x10);  // the marker, with nothing read
  EXPECT_GE(bad, 2);
  EXPECT_EQ(space(kSpace, 1).rosh, 0x10);
  EXPECT_EQ(command(kRewind).rosh, 0);
  ASSERT_TRUE(wait_ready());
  EXPECT_EQ(read(data, 4).rosh, 0);
  EXPECT_EQ(read(data, 4).rosh, 0x01);  // the run starts afresh after a rewind
  EXPECT_EQ(write(counting(8)).rosh, 0);  // a write lands behind the data
  EXPECT_EQ(position().index, 2u);
}

TEST_F(Controller, EndOfTapeMarkerAtTheCapacity) {
  pc::MachineConfig config;
  config.capacity_bytes = 100;
  boot(nullptr, config);
  // Forty of the 100 bytes are used, so no marker yet. The next 60 reach the capacity and report
  // 0x10 although the record is written, and the mark after them combines 0x10 with its usual
  // 0x04.
  EXPECT_EQ(write(counting(40)).rosh, 0);
  EXPECT_EQ(write(counting(60)).rosh, 0x10);  // written, behind the marker
  EXPECT_EQ(position().index, 2u);
  EXPECT_EQ(command(kMark).rosh, 0x14);
}

TEST_F(Controller, MaskedRequestIsNotLeftPendingForALaterWait) {
  boot();
  pc::outb(0x21, pc::inb(0x21) | 0x20);
  command(kReset);
  pc::outb(0x21, pc::inb(0x21) & 0xDF);
  pc::sti();
  EXPECT_EQ(g_interrupts, 1);  // the request waited for the unmask...
  pc::outb(0x21, pc::inb(0x21) | 0x20);
  command(kReset);
  pc::outb(port::rk, kRewind);  // ...but a new command withdraws an old one
  pc::outb(0x21, pc::inb(0x21) & 0xDF);
  pc::sti();
  EXPECT_EQ(g_interrupts, 1);
  ASSERT_TRUE(wait_ready());
  pc::idle();
  EXPECT_EQ(g_interrupts, 2);
}

TEST_F(Controller, InterruptsWaitForSti) {
  boot();
  // With interrupts disabled the request stays pending however long the machine idles, and sti
  // delivers it at once.
  pc::cli();
  command(kReset);
  for (int i = 0; i < 5; ++i) pc::idle();
  EXPECT_EQ(g_interrupts, 0);
  pc::sti();
  EXPECT_EQ(g_interrupts, 1);
}

TEST_F(Controller, AbsentCardReadsFloatingBus) {
  pc::MachineConfig config;
  config.controller_present = false;
  boot(nullptr, config);
  pc::outb(port::rsz, 0x00);
  EXPECT_EQ(pc::inb(port::rsz), 0xFF);
  // All bits set includes the ready bit 0x10, so a ready controller alone does not prove that a
  // card is there.
  EXPECT_EQ(pc::inb(port::rs), 0xFF);
}

TEST_F(Controller, FourthDriveTypeInBothCodings) {
  boot();
  for (std::uint8_t type : {0x60, 0x80}) {
    // The type bits are combined with the command code, giving 0x62 and 0x82. Both must run as a
    // plain write, and the command register must read back with the type bits intact.
    const Result r = write(counting(4), std::uint8_t(kWrite | type));
    EXPECT_EQ(r.rosh, 0);
    EXPECT_EQ(pc::inb(port::rk), kWrite | type);
  }
}

TEST_F(Controller, TraceRecordsEveryCommand) {
  pc::MachineConfig config;
  config.trace_path = dir_.file("trace.txt");
  boot(nullptr, config);
  write(counting(10));
  space(kBack, 1);
  const auto& entries = machine().trace().entries();
  std::vector<const pc::TraceEntry*> commands;
  for (const auto& e : entries)
    if (!e.is_note) commands.push_back(&e);
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0]->command, kWrite);
  EXPECT_EQ(commands[0]->dma_mode, 0x48);
  // The DMA controller is programmed with the length minus one, so ten bytes show as 9.
  EXPECT_EQ(commands[0]->dma_count, 9);
  EXPECT_EQ(commands[0]->after.index, 1u);
  EXPECT_EQ(commands[1]->counter, 0xFF);
  // A ten-byte record takes 18 bytes of the image: a four-byte length on each side of the data.
  EXPECT_EQ(commands[1]->before.offset, 18u);
  EXPECT_EQ(commands[1]->after.offset, 0u);
  const Bytes text = read_file(config.trace_path);
  const std::string s(text.begin(), text.end());
  EXPECT_NE(s.find("cmd=02 write rsz="), std::string::npos);
  EXPECT_NE(s.find("cmd=0D space-back rsz=FF"), std::string::npos);
  EXPECT_NE(s.find("pos=1@18 -> 0@0"), std::string::npos);
}

// A tape made elsewhere (odd lengths, the unpadded variant, erase gaps, an end-of-medium marker)
// copied object by object through the registers comes out as the standard image of the same tape.
TEST_F(Controller, CopyingATapeThroughTheRegisters) {
  Bytes source;
  record(source, counting(3));
  record(source, counting(5), false);
  put32(source, pc::MTR_GAP);
  record(source, counting(1, 0x90));
  mark(source);
  record(source, counting(600, 1));
  mark(source);
  put32(source, pc::MTR_EOM);
  boot(&source);
  std::vector<Bytes> objects;  // an empty one for a tape mark
  for (;;) {
    Bytes data;
    const Result r = read(data, 4096);
    if (r.rosh == 0x01) break;  // past the recorded data
    ASSERT_TRUE(r.rosh == 0 || r.rosh == 0x04) << int(r.rosh);
    // A mark delivers one code byte, so its data is replaced by an empty entry; otherwise it would
    // look like a one-byte record, which this tape also has.
    objects.push_back(r.rosh == 0x04 ? Bytes{} : data);
  }
  ASSERT_EQ(objects.size(), 6u);
  // A new path with no image given makes boot start on an empty tape.
  path_ = dir_.file("copy.tap");
  boot();
  for (const Bytes& o : objects) {
    if (o.empty()) EXPECT_EQ(command(kMark).rosh, 0x04);
    else EXPECT_EQ(write(o).rosh, 0);
  }
  Bytes expected;
  record(expected, counting(3));
  // The unpadded five-byte record comes out padded; the erase gap and the end-of-medium marker are
  // not carried over.
  record(expected, counting(5));
  record(expected, counting(1, 0x90));
  mark(expected);
  record(expected, counting(600, 1));
  mark(expected);
  EXPECT_EQ(read_file(path_), expected);
}

// The directory at the load point is rewritten in place and the files behind it stay.
TEST_F(Controller, RewritingFromTheLoadPointKeepsWhatFollows) {
  Bytes image;
  record(image, filled(512, 0x11));
  record(image, filled(512, 0x22));
  mark(image);
  record(image, filled(100, 0x33));
  boot(&image);
  EXPECT_EQ(write(filled(512, 0xAA)).rosh, 0);
  EXPECT_EQ(write(filled(512, 0xBB)).rosh, 0);
  Bytes expected;
  record(expected, filled(512, 0xAA));
  record(expected, filled(512, 0xBB));
  mark(expected);
  record(expected, filled(100, 0x33));
  EXPECT_EQ(read_file(path_), expected);
}

TEST_F(Controller, WriteFaultsReportAndStillWrite) {
  pc::MachineConfig config;
  config.fault_script = "write times=2 crc; mark parity";
  config.record_gaps = true;
  boot(nullptr, config);
  EXPECT_EQ(write(counting(4)).rosh, 0x20);
  EXPECT_EQ(position().index, 1u);
  EXPECT_EQ(space(kBack, 1).rosh, 0);
  EXPECT_EQ(write(counting(4)).rosh, 0x20);  // after a space back: a longer gap in front
  EXPECT_EQ(write(counting(4)).rosh, 0x00);
  EXPECT_EQ(command(kMark).rosh, 0x44);
  const auto& objects = machine().drive().image().objects();
  // The rewritten first record has a gap in front, then come the second record and the mark: four
  // objects. The gap is an object of its own because record_gaps is set.
  ASSERT_EQ(objects.size(), 4u);
  EXPECT_EQ(objects[0].kind, pc::ObjectKind::gap);
  EXPECT_EQ(objects[3].kind, pc::ObjectKind::tape_mark);
}

}  // namespace
