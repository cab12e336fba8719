// The controller test's twenty command subtests and its three operator subtests, register by
// register as the test program makes them. A healthy emulated drive passes them all; each fault
// the machine can inject is found by the subtest that looks for it.
#include <set>

#include "machine_fixture.h"

namespace {

using namespace machine_test;

// Works the opposite way to its name: subtest 20 sets it to 1 and the handler clears it, so a 1
// left afterwards means that no interrupt came.
volatile int g_irq_seen = 0;
// The interrupt mask as subtest 20 found it. Both helpers start from this value, so they change
// bit 5 only: a saved 0x98 becomes 0xB8 when masked and 0x98 when unmasked.
std::uint8_t g_saved_mask = 0;
void pic_mask_irq5() {
  pc::cli();
  pc::outb(0x21, g_saved_mask | 0x20);
  pc::sti();
}
void pic_unmask_irq5() {
  pc::cli();
  pc::outb(0x21, g_saved_mask & 0xDF);
  pc::sti();
}
// The helpers end with sti, so interrupts are on again inside the handler. Masking the line first
// keeps it from being entered a second time before the end-of-interrupt command has been sent.
void cmd_irq_handler() {
  g_irq_seen = 0;
  pic_mask_irq5();
  pc::outb(0x20, 0x20);
  pic_unmask_irq5();
}

// Drives the controller through its ports and collects failed checks as "subtest:check" names. The
// subtests share one tape and build on the position and records left by those before them, so
// their order matters.
class CommandTest {
 public:
  CommandTest(pc::Machine& machine, std::uint8_t type) : machine_(machine), type_(type), wbuf_(400), rbuf_(400) {}

  std::set<std::string> failures;
  bool aborted = false;

  std::uint8_t rs() { return pc::inb(port::rs); }
  std::uint8_t rosh() { return pc::inb(port::rosh); }
  void fail(const std::string& id) { failures.insert(id); }
  // every busy-wait of the programs lets time pass through idle()
  void wait_ready() {
    while (!(rs() & 0x10)) pc::idle();
  }
  // Waits for the controller (0x10) and the drive (0x01) together. wait_ready() alone can return
  // during a rewind, as subtest 4 shows.
  void wait_drive() {
    while ((rs() & 0x11) != 0x11) pc::idle();
  }
  // The type sits in the upper bits of the command byte: 0x0F with type 0x40 goes out as 0x4F. The
  // resets write 0x10 directly, without the type.
  void cmd(std::uint8_t code) { pc::outb(port::rk, std::uint8_t(code | type_)); }
  void cmd_wait(std::uint8_t code) {
    cmd(code);
    wait_ready();
  }
  // Only sets up the transfer; the command that moves the bytes must follow.
  void dma_write(std::size_t n) { dma_start(wbuf_, n, false); }
  void dma_read(std::size_t n) { dma_start(rbuf_, n, true); }
  std::uint8_t* w() { return wbuf_.data(); }
  std::uint8_t* r() { return rbuf_.data(); }

  void subtests() {
    // 1
    pc::outb(port::rk, 0x10);
    pc::delay(10);
    if (pc::inb(port::rk) != 0) fail("1:rk");
    if (rosh() != 0 || (rs() & 0x80)) fail("1:rosh");
    if (pc::inb(port::rsz) != 0) fail("1:rsz");
    if (pc::inb(port::rvv) != 0) fail("1:rvv");
    // The waits have no time limit, so going on without this bit would hang the test.
    if (!(rs() & 0x10)) return fatal("1:ready");
    // Trying all 256 values exposes a counter bit that is stuck at either level.
    for (unsigned v = 0; v < 256; ++v) {
      pc::outb(port::rsz, std::uint8_t(v));
      if (pc::inb(port::rsz) != v) fail("1:rsz-readback");
    }
    for (unsigned v = 0; v < 256; ++v) {
      pc::outb(port::rvv, std::uint8_t(v));
      if (pc::inb(port::rvv) != v) fail("1:rvv-readback");
    }
    std::uint8_t s = rs();
    if (!(s & 0x01)) return fatal("1:drive");
    if (s & 0x02) fail("1:rewinding");
    if (s & 0x04) return fatal("1:protect");
    if (s & 0x08) fail("1:stopping");
    if (!(s & 0x20)) fail("1:load-point");
    if (!(s & 0x40)) return fatal("1:selected");
    // 2
    wait_drive();
    if (!(rs() & 0x20)) {
      cmd(0x0F);
      wait_drive();
    }
    dma_write(2);
    cmd(0x02);
    // A fixed delay, not wait_ready(), so that a missing ready bit is reported below and does not
    // stall the test here.
    pc::delay(1000);
    s = rs();
    if (s & 0x20) fail("2:load-point");
    if (!(s & 0x10)) fail("2:ready");
    if (dma_residue() != 0) fail("2:dma");
    // 3
    wait_drive();
    dma_write(4);
    cmd(0x02);
    pc::delay(1000);
    s = rs();
    if (!(s & 0x10)) fail("3:ready");
    if (dma_residue() != 0) fail("3:dma");
    if (s & 0x80) fail("3:error");
    // 4
    while (rs() & 0x08) pc::idle();
    while (!(rs() & 0x01)) pc::idle();
    dma_write(4);
    cmd(0x02);
    wait_drive();
    cmd(0x0F);
    wait_ready();
    // One reading serves both checks, so they describe the same moment of the rewind.
    s = rs();
    if (!(s & 0x02)) fail("4:rewinding");
    if (s & 0x01) fail("4:drive-ready");
    while (rs() & 0x02) pc::idle();
    while (rs() & 0x08) pc::idle();
    while (!(rs() & 0x01)) pc::idle();
    if (!(rs() & 0x20)) fail("4:load-point");
    // 5
    wait_drive();
    if (!(rs() & 0x20)) {
      fail("5:not-at-load-point");
      cmd(0x0F);
      wait_drive();
    }
    // The lengths here and in subtest 6 match the 2-byte and 4-byte records that subtests 2 and 3
    // wrote.
    dma_read(2);
    cmd(0x01);
    pc::delay(1000);
    s = rs();
    if (s & 0x20) fail("5:load-point");
    if (!(s & 0x10)) fail("5:ready");
    if (dma_residue() != 0) fail("5:dma");
    // 6
    wait_drive();
    dma_read(4);
    cmd(0x01);
    pc::delay(1000);
    s = rs();
    if (!(s & 0x10)) fail("6:ready");
    if (dma_residue() != 0) fail("6:dma");
    if (s & 0x80) fail("6:error");
    // 7
    wait_ready();
    cmd_wait(0x0F);
    cmd_wait(0x03);
    // Writing a tape mark raises the error bit along with the mark bit, so here the error bit is
    // the expected result.
    if (!(rs() & 0x80)) fail("7:error");
    if (!(rosh() & 0x04)) fail("7:mark");
    // 8
    cmd_wait(0x0F);
    // The counter runs up towards zero, so 0xFE asks for two blocks. The mark at the start of the
    // tape ends the move after one, leaving 0xFF.
    pc::outb(port::rsz, 0xFE);
    cmd_wait(0x04);
    if (!(rosh() & 0x04)) fail("8:mark");
    if (pc::inb(port::rsz) != 0xFF) fail("8:counter");
    if (!(rs() & 0x80)) fail("8:error");
    pc::outb(port::rk, 0x10);
    pc::delay(10);
    if (rosh() & 0x04) fail("8:reset");
    // 9
    wait_ready();
    pc::outb(port::rsz, 0xFE);
    cmd_wait(0x0D);
    if (!(rosh() & 0x04)) fail("9:mark");
    if (pc::inb(port::rsz) != 0xFF) fail("9:counter");
    if (!(rs() & 0x80)) fail("9:error");
    if (rs() & 0x20) fail("9:load-point");
    // 10
    cmd_wait(0x02);
    if (!(rosh() & 0x08)) fail("10:lost");
    pc::outb(port::rk, 0x10);
    pc::delay(10);
    // 11
    wait_ready();
    cmd(0x0F);
    for (int i = 0; i < 2; ++i) {
      wait_ready();
      dma_write(2);
      cmd_wait(0x02);
    }
    cmd_wait(0x03);
    cmd_wait(0x0F);
    // The tape now holds two records and a mark. Two steps take the counter from 0xFE to 0 without
    // meeting the mark; the next command passes the mark and leaves 1.
    pc::outb(port::rsz, 0xFE);
    cmd_wait(0x04);
    if (rosh() & 0x04) fail("11:unexpected-mark");
    cmd_wait(0x04);
    if (!(rosh() & 0x04)) fail("11:mark-forward");
    if (pc::inb(port::rsz) != 1) fail("11:counter-forward");
    // Going back, the mark stops the first command at 0xFE, and the two records then bring the
    // counter to 0.
    pc::outb(port::rsz, 0xFD);
    cmd_wait(0x0D);
    if (!(rosh() & 0x04)) fail("11:mark-back");
    cmd_wait(0x0D);
    if (pc::inb(port::rsz) != 0) fail("11:counter-back");
    if (rs() & 0x20) fail("11:load-point");
    // 12
    wait_ready();
    cmd_wait(0x03);
    cmd_wait(0x0D);
    std::fill(r(), r() + 8, 0);
    // Reading the mark as if it were a record must deliver its code, 0x13, both to memory and to
    // the rvv register.
    dma_read(8);
    cmd_wait(0x01);
    if (!(rosh() & 0x04)) fail("12:mark");
    if (!(r()[0] == 0x13 && pc::inb(port::rvv) == 0x13)) fail("12:code");
    // 13
    std::fill(w(), w() + 8, 0xFF);
    std::fill(r(), r() + 8, 0);
    cmd_wait(0x0F);
    dma_write(8);
    cmd_wait(0x02);
    cmd_wait(0x0F);
    // The record has 8 bytes and the transfer only 6: the long flag must be set, yet the bytes
    // that fit must still arrive.
    dma_read(6);
    cmd_wait(0x01);
    if (!(rs() & 0x80)) fail("13:error");
    if (!(rosh() & 0x02)) fail("13:long");
    for (int i = 0; i < 6; ++i)
      if (r()[i] != 0xFF) fail("13:byte");
    pc::outb(port::rk, 0x10);
    pc::delay(10);
    if (rosh() & 0x02) fail("13:reset");
    // 14
    if (!(rs() & 0x20)) {
      cmd(0x0F);
      wait_drive();
    }
    // Asks for one block back while already at the load point; the command must finish with the
    // tape still there.
    pc::outb(port::rsz, 0xFF);
    cmd_wait(0x0D);
    if (!(rs() & 0x20)) fail("14:load-point");
    // 15
    if (!(rs() & 0x20)) {
      cmd(0x0F);
      wait_drive();
    }
    cmd_wait(0x0F);
    if (!(rs() & 0x20)) fail("15:load-point");
    // 16
    for (unsigned sample = 0; sample < 256; ++sample) {
      std::fill(w(), w() + 20, std::uint8_t(sample));
      dma_write(20);
      cmd_wait(0x02);
      // 0xFF steps back over just the record written, and the read leaves the tape behind it, so
      // the 256 records follow one another.
      pc::outb(port::rsz, 0xFF);
      cmd_wait(0x0D);
      std::fill(r(), r() + 20, 0);
      dma_read(20);
      cmd_wait(0x01);
      for (int i = 0; i < 20; ++i)
        if (w()[i] != sample) fail("16:memory");
      if (rs() & 0x80) fail("16:error");
      if (!std::equal(w(), w() + 20, r())) fail("16:data");
    }
    // 17
    for (int i = 0; i < 400; ++i) w()[i] = std::uint8_t(i * 37 + 11);
    dma_write(400);
    cmd_wait(0x02);
    pc::outb(port::rsz, 0xFF);
    cmd_wait(0x0D);
    std::fill(r(), r() + 400, 0);
    dma_read(400);
    cmd_wait(0x01);
    if (rs() & 0x80) fail("17:error");
    if (!std::equal(w(), w() + 400, r())) fail("17:data");
    // 18
    wait_ready();
    cmd_wait(0x0F);
    dma_write(400);
    cmd(0x02);
    dma_write(400);
    // Sent without waiting for the first write, so the controller must flag a program error. The
    // rewind below has to clear it without a reset.
    cmd(0x02);
    pc::delay(10);
    wait_ready();
    pc::delay(10);
    if (!(rs() & 0x80)) fail("18:error");
    if (!(rosh() & 0x80)) fail("18:program");
    cmd(0x0F);
    wait_drive();
    if (rosh() & 0x80) fail("18:cleared");
    // 19
    for (unsigned sample = 0; sample < 256; ++sample) {
      std::fill(w(), w() + 4, std::uint8_t(sample));
      const std::uint8_t crc = pc::tape_check_character(w(), 4);
      dma_write(4);
      cmd_wait(0x02);
      pc::outb(port::rsz, 0xFF);
      cmd_wait(0x0D);
      std::fill(r(), r() + 4, 0);
      dma_read(4);
      cmd_wait(0x01);
      if (!std::equal(w(), w() + 4, r())) fail("19:data");
      // After a good read, rvv holds the record's check character, compared here with the one
      // computed from the data.
      if (pc::inb(port::rvv) != crc) fail("19:crc");
    }
    // 20
    pc::cli();
    const pc::Handler saved = pc::getvect(0x0D);
    // Vector 0x0D belongs to IRQ5. It is replaced while interrupts are off; pic_unmask_irq5()
    // turns them on again.
    pc::setvect(0x0D, cmd_irq_handler);
    g_saved_mask = pc::inb(0x21);
    pic_unmask_irq5();
    wait_ready();
    // Set after the wait and before the command, so that an interrupt left from earlier work
    // cannot pass for this one.
    g_irq_seen = 1;
    cmd(0x0F);
    pc::delay(1000);
    // The line is masked before the old vector returns, so a late interrupt cannot reach the saved
    // handler.
    pic_mask_irq5();
    pc::setvect(0x0D, saved);
    pc::sti();
    if (g_irq_seen == 1) fail("20:irq");
    cmd(0x0F);
    wait_ready();
  }

  // Expects the tape rewound, as subtests() leaves it, and ends with the write ring removed, so
  // nothing that writes can follow.
  void operator_subtests() {
    machine_.operator_event(pc::OperatorEvent::offline);  // "Сброс" on the drive
    if (rs() & 0x40) fail("21:selected");
    // A command to a drive that is off line must end with a program error, not leave the
    // controller busy.
    cmd_wait(0x0F);
    if (!(rosh() & 0x80)) fail("21:program");
    pc::outb(port::rk, 0x10);
    pc::delay(10);
    if (rosh() & 0x80) fail("21:reset");
    machine_.operator_event(pc::OperatorEvent::online);  // "Дистанц"
    if (!(rs() & 0x10)) fail("22:ready");
    if (!(rs() & 0x20)) fail("22:load-point");
    machine_.operator_event(pc::OperatorEvent::unload);
    machine_.operator_event(pc::OperatorEvent::remove_ring);
    machine_.operator_event(pc::OperatorEvent::load);
    if (!(rs() & 0x04)) fail("23:protect");
    dma_write(8);
    cmd_wait(0x02);
    if (!(rs() & 0x80)) fail("23:error");
    if (!(rosh() & 0x80)) fail("23:program");
    pc::outb(port::rk, 0x10);
    pc::delay(10);
    if (rosh() & 0x80) fail("23:reset");
  }

 private:
  // Only records the failure; the caller has to return by itself, as subtests() does.
  void fatal(const std::string& id) {
    fail(id);
    aborted = true;
  }
  pc::Machine& machine_;
  std::uint8_t type_;
  pc::DmaBuffer wbuf_, rbuf_;
};

TEST(CommandTest, AHealthyDrivePassesEverySubtest) {
  ScratchDir dir;
  for (std::uint8_t type : {0x00, 0x40, 0x80}) {
    SCOPED_TRACE(int(type));
    pc::MachineScope scope(config_for(dir.file("t" + std::to_string(type) + ".tap")));
    CommandTest test(scope.machine(), type);
    test.subtests();
    test.operator_subtests();
    EXPECT_FALSE(test.aborted);
    // Comparing whole sets makes a failing run print the names of the failed checks.
    EXPECT_EQ(test.failures, std::set<std::string>{});
  }
}

TEST(CommandTest, EachInjectedFaultIsFoundByItsSubtest) {
  ScratchDir dir;
  const std::pair<const char*, const char*> cases[] = {
      {"stuck-counter=2", "1:rsz-readback"},
      {"reset-keeps-errors", "8:reset"},
      {"ring-off", "1:protect"},
      {"always no-irq", "20:irq"},
      {"read always wrong-crc", "19:crc"},
      {"wrong-mark-code", "12:code"},
      {"no-long-flag", "13:long"},
      {"no-lost", "10:lost"},
      {"no-busy", "18:program"},
  };
  for (const auto& [rules, found] : cases) {
    SCOPED_TRACE(rules);
    pc::MachineConfig config = config_for(dir.file(std::string("f") + found + ".tap"));
    config.fault_script = rules;
    pc::MachineScope scope(config);
    CommandTest test(scope.machine(), 0x00);
    test.subtests();
    // Only the named check has to be present, because one fault may upset others too or, like
    // "ring-off", end the run in subtest 1.
    EXPECT_TRUE(test.failures.count(found)) << ::testing::PrintToString(test.failures);
  }
}

}  // namespace
