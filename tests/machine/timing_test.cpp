// The controller test's timing measurements, step by step as the test program makes them: a
// loop of DMA status reads calibrated against the clock, counting milliseconds while a status
// bit or the DMA residue holds. On a healthy drive every value is inside its drive type's limits.
#include <functional>

#include "machine_fixture.h"

namespace {

using namespace machine_test;

constexpr int kMin[4][18] = {
    {456, 3, 30, 25, 29, 200, 14, 240, 69, 240, 35, 35, 35, 40, 48, 55, 60, 70},
    {456, 3, 30, 25, 29, 200, 14, 240, 69, 240, 35, 35, 35, 40, 48, 55, 60, 70},
    {516, 4, 35, 29, 34, 250, 15, 260, 79, 240, 39, 39, 39, 44, 52, 61, 69, 78},
    {516, 4, 35, 29, 34, 250, 15, 260, 79, 240, 39, 39, 39, 44, 52, 61, 69, 78},
};
constexpr int kMax[4][18] = {
    {716, 6, 45, 35, 41, 310, 18, 310, 85, 320, 45, 45, 45, 55, 64, 74, 86, 93},
    {716, 6, 45, 35, 41, 310, 18, 310, 85, 320, 45, 45, 45, 55, 64, 74, 86, 93},
    {716, 6, 45, 31, 36, 270, 17, 290, 85, 320, 41, 41, 41, 51, 60, 68, 77, 85},
    {716, 6, 45, 31, 36, 270, 17, 290, 85, 320, 41, 41, 41, 51, 60, 68, 77, 85},
};

class TimingTest {
 public:
  explicit TimingTest(std::uint8_t type) : type_(type), buffer_(1024) {}

  std::uint8_t rs() { return pc::inb(port::rs); }
  // Waits on status bits let time pass through idle(), as the programs' waits do: every change
  // of a status bit is a device event, so no wait ends late. Waits on the DMA residue poll.
  void wait_set(std::uint16_t p, std::uint8_t bit) {
    while (!(pc::inb(p) & bit)) pc::idle();
  }
  void wait_clear(std::uint16_t p, std::uint8_t bit) {
    while (pc::inb(p) & bit) pc::idle();
  }
  void cmd(std::uint8_t code) { pc::outb(port::rk, std::uint8_t(code | type_)); }
  void cmd_wait(std::uint8_t code) {
    cmd(code);
    wait_set(port::rs, 0x10);
  }
  void write(std::size_t n) {
    dma_start(buffer_, n, false);
    cmd(0x02);
  }
  void read(std::size_t n) {
    dma_start(buffer_, n, true);
    cmd(0x01);
  }
  void tdelay(std::uint32_t loops) {
    for (std::uint32_t i = 0; i < loops; ++i) pc::inb(0x08);
  }
  int count(const std::function<bool()>& condition) {
    int v = 0;
    while (condition()) {
      ++v;
      tdelay(loops_);
    }
    return v;
  }

  std::vector<int> run() {
    std::vector<int> v(18, 0);
    cmd(0x0F);  // the open loads the type; the test rewinds
    const long t0 = pc::clock();
    for (int i = 0; i < 1'000'000; ++i) pc::inb(0x08);
    const long ticks = std::max(1L, pc::clock() - t0);
    loops_ = std::uint32_t(1'000'001 / (ticks * 55));

    // 1: write delay from the load point, stop delay
    cmd(0x0F);
    wait_set(port::rs, 0x10);
    wait_set(port::rs, 0x01);
    write(2);
    v[0] = count([&] { return dma_residue() > 0; });
    wait_set(port::rpk, 0x10);
    v[1] = count([&] { return pc::inb(port::rpk) & 0x10; });
    // 2: write delay, delay to full stop
    write(512);
    v[3] = count([&] { return dma_residue() >= 510; });
    write(2);
    wait_set(port::rpk, 0x10);
    v[2] = count([&] { return pc::inb(port::rpk) & 0x10; });
    wait_set(port::rs, 0x08);
    v[2] += count([&] { return rs() & 0x08; });
    // 3: gap in continuous writing
    for (int i = 0; i < 2; ++i) {
      cmd(0x0F);
      wait_set(port::rs, 0x10);
      wait_set(port::rs, 0x01);
    }
    write(512);
    wait_set(port::rpk, 0x10);
    v[4] = count([&] { return !(rs() & 0x10); });
    write(2);
    v[4] += count([&] { return dma_residue() > 0; });
    // 4: write with extended gap
    wait_set(port::rs, 0x10);
    wait_clear(port::rs, 0x08);
    dma_start(buffer_, 2, false);
    cmd(0x06);
    v[5] = count([&] { return dma_residue() > 0; });
    // 5: controller ready
    wait_set(port::rs, 0x10);
    write(200);
    while (dma_residue() != 0) {}
    v[6] = count([&] { return !(rs() & 0x10); });
    // 6: tape mark
    wait_set(port::rs, 0x10);
    wait_clear(port::rs, 0x08);
    cmd(0x03);
    v[7] = count([&] { return !(rs() & 0x10); });
    // 7: 800 bytes
    do {
      v[8] = 0;
      wait_set(port::rs, 0x10);
      wait_clear(port::rs, 0x08);
      write(800);
      while (dma_residue() > 787) {}
      v[8] = count([&] { return dma_residue() != 0; });
      wait_set(port::rs, 0x10);
      tdelay(10 * loops_);
    } while ((rs() & 0x80) || pc::inb(port::rosh));
    // 8: erase head
    wait_set(port::rs, 0x10);
    cmd_wait(0x0F);
    dma_start(buffer_, 4, false);
    cmd_wait(0x02);
    cmd_wait(0x03);
    cmd_wait(0x0F);
    dma_start(buffer_, 4, false);
    cmd_wait(0x02);
    cmd_wait(0x0F);
    pc::outb(port::rsz, 254);
    cmd(0x04);
    while (pc::inb(port::rsz) != 255) {}
    v[9] = count([&] { return !(rs() & 0x10); });
    tdelay(10 * loops_);
    if (!(pc::inb(port::rosh) & 0x04)) v[9] = 0;
    // 9: gaps written in different ways
    cmd_wait(0x0F);
    auto write_wait = [&] {
      write(2);
      wait_set(port::rs, 0x10);
    };
    auto back_wait = [&] {
      pc::outb(port::rsz, 255);
      cmd_wait(0x0D);
    };
    write_wait();
    write_wait();
    wait_clear(port::rs, 0x08);
    write_wait();
    back_wait();
    read(2);
    wait_set(port::rs, 0x10);
    write_wait();
    for (int n = 1; n <= 5; ++n) {
      for (int z = 0; z <= n; ++z) {
        write_wait();
        if (z < n) back_wait();
      }
    }
    wait_set(port::rs, 0x10);
    cmd(0x0F);
    wait_set(port::rs, 0x10);
    read(2);
    for (int k = 0; k < 8; ++k) {
      wait_set(port::rs, 0x10);
      read(2);
      v[10 + k] = count([&] { return dma_residue() != 0; });
    }
    wait_set(port::rs, 0x10);
    cmd(0x0F);
    return v;
  }

 private:
  std::uint8_t type_;
  pc::DmaBuffer buffer_;
  std::uint32_t loops_ = 1;
};

TEST(Timing, EveryParameterInsideTheLimitsOfItsDriveType) {
  ScratchDir dir;
  for (std::uint8_t type : {0x00, 0x40, 0x80}) {  // a type of each pair of limit rows
    SCOPED_TRACE(int(type));
    pc::MachineScope scope(config_for(dir.file("t" + std::to_string(type) + ".tap")));
    TimingTest test(type);
    const std::vector<int> v = test.run();
    const int row = type & 0x80 ? 3 : type >> 5;
    for (int i = 0; i < 18; ++i) {
      EXPECT_GE(v[i], kMin[row][i]) << "parameter " << i + 1;
      EXPECT_LE(v[i], kMax[row][i]) << "parameter " << i + 1;
    }
  }
}

}  // namespace
