#include "machine_fixture.h"

#include <sys/stat.h>

namespace {

using namespace machine_test;

TEST(Dma, CountsDownToTerminalCountAndMasksItself) {
  pc::MachineScope scope(pc::MachineConfig{});
  pc::Dma8237& dma = scope.machine().dma();
  pc::DmaBuffer buffer(16);
  std::fill(buffer.data(), buffer.data() + 16, 0xEE);
  dma_start(buffer, 4, true);
  EXPECT_FALSE(dma.masked());
  EXPECT_EQ(dma_residue(), 4u);
  const Bytes source = counting(10, 1);
  EXPECT_EQ(dma.to_memory(source.data(), 10), 4u);  // never past the programmed range
  EXPECT_TRUE(dma.masked());
  EXPECT_EQ(Bytes(buffer.data(), buffer.data() + 6), (Bytes{1, 2, 3, 4, 0xEE, 0xEE}));
  EXPECT_EQ(pc::inb(0x01), 0xFF);
  EXPECT_EQ(pc::inb(0x01), 0xFF);
  EXPECT_EQ(pc::inb(0x08) & 1, 1);  // terminal count, cleared by reading
  EXPECT_EQ(pc::inb(0x08) & 1, 0);
  EXPECT_EQ(dma.to_memory(source.data(), 10), 0u);
}

TEST(Dma, MemoryToDeviceLeavesMemoryAndWrapsInsideThePage) {
  pc::MachineScope scope(pc::MachineConfig{});
  pc::Dma8237& dma = scope.machine().dma();
  pc::ConventionalMemory& memory = scope.machine().memory();
  for (std::uint32_t i = 0; i < 2; ++i) *memory.at(0x2FFFE + i) = std::uint8_t(0xA0 + i);
  *memory.at(0x30000) = 0xC0;
  *memory.at(0x20000) = 0x5A;
  *memory.at(0x20001) = 0x5B;
  pc::outb(0x0C, 0);
  pc::outb(0x0B, 0x48);
  pc::outb(0x00, 0xFE);
  pc::outb(0x00, 0xFF);
  pc::outb(0x87, 0x02);
  pc::outb(0x01, 3);
  pc::outb(0x01, 0);
  pc::outb(0x0A, 0);
  Bytes out(4);
  EXPECT_EQ(dma.from_memory(out.data(), 4), 4u);
  EXPECT_EQ(out, (Bytes{0xA0, 0xA1, 0x5A, 0x5B}));  // the address wraps, the page does not carry
  EXPECT_EQ(*memory.at(0x30000), 0xC0);
  EXPECT_EQ(*memory.at(0x2FFFE), 0xA0);
  pc::outb(0x0A, 0);
  EXPECT_EQ(dma.to_memory(out.data(), 1), 0u);  // set the other way: nothing moves
}

TEST(DmaBuffer, NeverCrossesA64KiBPage) {
  pc::MachineScope scope(pc::MachineConfig{});
  std::vector<pc::DmaBuffer> buffers;
  for (int i = 0; i < 20; ++i) {
    buffers.emplace_back(40000);
    if (!buffers.back()) break;
    const std::uint32_t a = buffers.back().far().linear();
    EXPECT_EQ(a >> 16, (a + 39999) >> 16);
    EXPECT_EQ(a % 16, 0u);
    EXPECT_EQ(buffers.back().far().off, 0u);
  }
  EXPECT_GE(buffers.size(), 9u);
  EXPECT_FALSE(pc::DmaBuffer(0x10001));
  buffers.clear();
  EXPECT_EQ(scope.machine().memory().blocks(), 0u);
}

TEST(Pic, MaskEndOfInterruptAndVector) {
  pc::MachineScope scope(pc::MachineConfig{});
  pc::Pic8259& pic = scope.machine().pic();
  pc::outb(0x21, 0xFF);
  EXPECT_EQ(pc::inb(0x21), 0xFF);
  pic.raise(5);
  EXPECT_EQ(pic.pending_vector(), -1);
  pc::outb(0x21, 0xDF);
  EXPECT_EQ(pic.pending_vector(), 0x0D);
  pic.acknowledge();
  pic.lower(5);
  pic.raise(5);
  EXPECT_EQ(pic.pending_vector(), -1);  // in service until the end of interrupt
  pc::outb(0x20, 0x20);
  EXPECT_EQ(pic.pending_vector(), 0x0D);
  pic.lower(5);
  EXPECT_EQ(pic.pending_vector(), -1);
}

TEST(Machine, NoCurrentMachineIsAnEmptyBus) {
  EXPECT_EQ(pc::inb(0x3E4), 0xFF);
  pc::outb(0x3E0, 0x01);
  EXPECT_EQ(pc::getvect(0x0D), nullptr);
  EXPECT_FALSE(pc::DmaBuffer(16));
}

TEST(Machine, VirtualClockAndTicks) {
  pc::MachineScope scope(pc::MachineConfig{});
  EXPECT_EQ(pc::now_us(), 0u);
  pc::delay(1000);
  EXPECT_EQ(pc::now_us(), 1'000'000u);
  EXPECT_EQ(pc::clock(), 18);
  EXPECT_EQ(pc::bios_ticks(), 18u);
  for (int i = 0; i < 1000; ++i) pc::inb(0x08);
  EXPECT_EQ(pc::now_us(), 1'000'990u);
}

// Due events run in time order, those of one time in the order they were scheduled, each at its
// own time; a cancelled one never runs, and one an event schedules for a time already due runs
// in the same advance.
TEST(Machine, ClockEventsRunInTimeThenScheduleOrder) {
  pc::VirtualClock clock;
  std::string ran;
  const auto note = [&](char c, std::uint64_t at) {
    return [&ran, &clock, c, at] {
      EXPECT_EQ(clock.now(), at);
      ran += c;
    };
  };
  clock.schedule(300, note('c', 300));
  clock.schedule(100, note('a', 100));
  const auto dropped = clock.schedule(200, note('x', 200));
  clock.schedule(200, [&] {
    ran += 'b';
    clock.schedule(250, note('e', 250));
    clock.schedule(150, note('f', 200));  // already past: at once
  });
  clock.schedule(200, note('d', 200));
  clock.cancel(dropped);
  clock.advance_to(260);
  EXPECT_EQ(ran, "abdfe");
  EXPECT_EQ(clock.now(), 260u);
  EXPECT_EQ(clock.next_event(), 300u);
  clock.advance_to(300);
  EXPECT_EQ(ran, "abdfec");
  EXPECT_FALSE(clock.has_events());
}

// Ports are decoded on both sides of the ISA range; a handle gone leaves a floating bus.
TEST(Machine, PortsAnswerOnlyWhileInstalled) {
  pc::PortBus bus;
  std::vector<std::string> log;
  bus.set_log([&log](const std::string& line) { log.push_back(line); });
  std::uint8_t last = 0;
  for (const std::uint16_t port : {std::uint16_t{0x3FF}, std::uint16_t{0x400}, std::uint16_t{0xFFFF}}) {
    SCOPED_TRACE(port);
    {
      const auto reader = bus.install_reader(port, 1, [](std::uint16_t p) { return std::uint8_t(p ^ 0x5A); });
      const auto writer = bus.install_writer(port, 1, [&last](std::uint16_t, std::uint8_t v) { last = v; });
      EXPECT_EQ(bus.read(port), std::uint8_t(port ^ 0x5A));
      bus.write(port, 0x42);
      EXPECT_EQ(last, 0x42);
    }
    EXPECT_EQ(bus.read(port), 0xFF);
    bus.write(port, 0x17);
    EXPECT_EQ(last, 0x42);
  }
  bus.read(0x400);  // said once only
  EXPECT_EQ(log.size(), 6u);
}

// The skip must leave the clock, the events run and the interrupts taken exactly where a loop
// of delay(1) would: an event 2.5 ms ahead lets 2 quiet milliseconds pass, one exactly 3 ms
// ahead also 2 (the third delay runs it), and a pending request none. Wake-ups in front of the
// event run nothing and do not end the quiet.
TEST(Machine, QuietMillisecondsEndWhereDelaysWould) {
  struct Case {
    std::uint64_t start_ns, event_ns;
    unsigned limit, quiet;
  };
  for (const Case c : {Case{0, 2'500'000, 10, 2}, Case{400, 3'000'400, 10, 2}, Case{0, 1'000'000, 10, 0},
                       Case{0, 900'000, 10, 0}, Case{0, 50'000'000, 7, 7}, Case{0, 50'000'000, 0, 0}}) {
    SCOPED_TRACE(c.event_ns);
    pc::MachineScope scope(pc::MachineConfig{});
    pc::VirtualClock& clock = scope.machine().clock();
    clock.advance_to(c.start_ns);
    int ran = 0;
    clock.schedule(c.event_ns, [&ran] { ++ran; });
    clock.schedule_wake(c.start_ns + 100);
    clock.schedule_wake(c.event_ns - 1);
    EXPECT_EQ(pc::skip_quiet_ms(c.limit), c.quiet);
    EXPECT_EQ(clock.now(), c.start_ns + c.quiet * pc::kNsPerMs);
    EXPECT_EQ(ran, 0);
    if (c.quiet < c.limit) {
      pc::delay(1);  // the next millisecond is the one with the event
      EXPECT_EQ(ran, 1);
    }
  }
  pc::MachineScope scope(pc::MachineConfig{});
  EXPECT_EQ(pc::skip_quiet_ms(5), 5u);  // nothing scheduled: all of it
  EXPECT_EQ(pc::now_us(), 5000u);
  pc::outb(0x21, 0xDF);
  pc::cli();
  scope.machine().pic().raise(5);
  EXPECT_EQ(pc::skip_quiet_ms(5), 0u);
  EXPECT_EQ(pc::now_us(), 5000u);
}

TEST(Machine, ScopesNest) {
  pc::MachineScope outer(pc::MachineConfig{});
  pc::delay(5);
  {
    pc::MachineScope inner(pc::MachineConfig{});
    EXPECT_EQ(pc::now_us(), 0u);
  }
  EXPECT_EQ(pc::now_us(), 5000u);
}

}  // namespace

namespace {

TEST(MachineConfig, ReadsEverySettingFromTheEnvironment) {
  ScratchDir dir;
  write_file(dir.file("rules"), Bytes{'c', 'r', 'c', '\n'});
  ::setenv("ZEP_TAPE", "/x/reel.tap", 1);
  ::setenv("ZEP_TAPE_CAPACITY", "64M", 1);
  ::setenv("ZEP_NO_CONTROLLER", "1", 1);
  ::setenv("ZEP_OFFLINE", "0", 1);
  ::setenv("ZEP_FAULTS", ("@" + dir.file("rules")).c_str(), 1);
  ::setenv("ZEP_TRACE", "t.txt", 1);
  ::setenv("ZEP_PACE", "1", 1);
  ::setenv("ZEP_TAPE_GAPS", "1", 1);
  const pc::MachineConfig c = pc::MachineConfig::from_environment();
  for (const char* name : {"ZEP_TAPE", "ZEP_TAPE_CAPACITY", "ZEP_NO_CONTROLLER", "ZEP_OFFLINE", "ZEP_FAULTS", "ZEP_TRACE", "ZEP_PACE", "ZEP_TAPE_GAPS"})
    ::unsetenv(name);
  EXPECT_EQ(c.tape_path, "/x/reel.tap");
  EXPECT_EQ(c.capacity_bytes, 64u << 20);
  EXPECT_FALSE(c.controller_present);
  EXPECT_TRUE(c.drive_online);
  EXPECT_EQ(c.trace_path, "t.txt");
  EXPECT_TRUE(c.pace_to_wall_clock);
  EXPECT_TRUE(c.record_gaps);
  const pc::MachineConfig defaults = pc::MachineConfig::from_environment();
  EXPECT_EQ(defaults.tape_path, "tape.tap");
  EXPECT_TRUE(defaults.controller_present);

  pc::MachineConfig with_file;
  with_file.tape_path = dir.file("t.tap");
  with_file.fault_script = c.fault_script;
  pc::MachineScope scope(with_file);
  EXPECT_EQ(scope.machine().setup_error(), "");
  pc::MachineConfig bad = with_file;
  bad.fault_script = "frobnicate";
  bad.tape_path = dir.file("u.tap");
  pc::MachineScope bad_scope(bad);
  EXPECT_NE(bad_scope.machine().setup_error(), "");
}

// A capacity is a byte count with an optional k, M or G; anything else is said as a setup
// error and the reel keeps its usual length (a "1T" once ended the tape after one byte).
TEST(MachineConfig, TapeCapacityIsReadWholeOrRefused) {
  const struct { const char* text; std::uint64_t bytes; bool ok; } cases[] = {
      {"1000", 1000, true},       {"64k", 64u << 10, true},   {"3M", 3u << 20, true},
      {"2G", 2ull << 30, true},   {"1T", 0, false},           {"12x", 0, false},
      {"M", 0, false},            {"-5", 0, false},           {"5MB", 0, false},
      {"99999999999999999999", 0, false},                     {"17179869184G", 0, false},
  };
  for (const auto& c : cases) {
    ::setenv("ZEP_TAPE_CAPACITY", c.text, 1);
    const pc::MachineConfig config = pc::MachineConfig::from_environment();
    ::unsetenv("ZEP_TAPE_CAPACITY");
    EXPECT_EQ(config.capacity_bytes, c.bytes) << c.text;
    EXPECT_EQ(config.error.empty(), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_NE(config.error.find("ZEP_TAPE_CAPACITY"), std::string::npos) << c.text;
    }
  }
}

// A fault script named by @FILE is read only from a regular file: a FIFO or a directory is
// said as a setup error at once instead of holding the program up.
TEST(MachineConfig, FaultScriptFileMustBeRegular) {
  ScratchDir dir;
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  for (const std::string name : {"fifo", ""}) {
    pc::MachineConfig config = config_for(dir.file("t.tap"));
    config.fault_script = "@" + dir.file(name);
    pc::MachineScope scope(config);
    EXPECT_NE(scope.machine().setup_error().find("not a regular file"), std::string::npos) << name;
  }
}

// A corrupt image costs the program time, never a hang: every command ends, and the file is
// left as it was.
TEST(Machine, CorruptImageReadsAsBadTapeAndEnds) {
  ScratchDir dir;
  Bytes image;
  record(image, counting(10));
  put32(image, 5000);  // a record that runs far past the end
  image.insert(image.end(), 300, 0x33);
  write_file(dir.file("c.tap"), image);
  pc::MachineScope scope(config_for(dir.file("c.tap")));
  pc::DmaBuffer buffer(100);
  std::vector<std::uint8_t> errors;
  for (int i = 0; i < 4; ++i) {
    dma_start(buffer, 100, true);
    errors.push_back(command(0x01).rosh);
  }
  EXPECT_EQ(errors, (std::vector<std::uint8_t>{0x00, 0x01, 0x01, 0x01}));
  pc::outb(port::rsz, 0);
  EXPECT_EQ(command(0x0D).rosh, 0x00);
  EXPECT_EQ(read_file(dir.file("c.tap")), image);
}

}  // namespace
