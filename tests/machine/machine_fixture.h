// Helpers shared by the machine tests: a scratch directory, .tap files built byte by byte, and
// the register sequences the drivers use.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/machine/machine_model.h"

namespace machine_test {

using Bytes = std::vector<std::uint8_t>;

// Stores the least significant byte first whatever the host's byte order: 0x01020304 goes in as 04
// 03 02 01.
inline void put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}

// A record as SIMH stores it: length, data padded to even, length.
inline void record(Bytes& b, const Bytes& data, bool pad = true, std::uint32_t flags = 0) {
  // The length word counts the data without the pad byte, and both copies carry the flags so that
  // they agree. Three bytes of data take 12 in the file: 4 + 3 + 1 + 4.
  put32(b, std::uint32_t(data.size()) | flags);
  b.insert(b.end(), data.begin(), data.end());
  if (pad && (data.size() & 1)) b.push_back(0);
  put32(b, std::uint32_t(data.size()) | flags);
}
// A single zero word, so a record() with empty data would come out as two marks.
inline void mark(Bytes& b) { put32(b, 0); }
inline Bytes filled(std::size_t n, std::uint8_t v) { return Bytes(n, v); }
inline Bytes counting(std::size_t n, std::uint8_t from = 0) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = std::uint8_t(from + i);
  return b;
}

class ScratchDir {
 public:
  ScratchDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Needs a running test, since current_test_info() is null outside one. The process id keeps
    // parallel runs apart.
    path_ = std::filesystem::temp_directory_path() /
            ("zep-machine-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() { std::filesystem::remove_all(path_); }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline void write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Register-level access as the drivers do it.
namespace port {
inline constexpr std::uint16_t rk = 0x3E0, rvv = 0x3E1, rsz = 0x3E2, rtr = 0x3E3, rs = 0x3E4,
                               rosh = 0x3E5, rpk = 0x3E6;
}

inline void dma_start(const pc::DmaBuffer& buffer, std::size_t count, bool to_memory) {
  const std::uint32_t linear = buffer.far().linear();
  // Resets the controller's byte flip-flop, so the next write to an address or count port is taken
  // as the low byte.
  pc::outb(0x0C, 0);
  pc::outb(0x0B, to_memory ? 0x44 : 0x48);
  pc::outb(0x00, std::uint8_t(linear));
  pc::outb(0x00, std::uint8_t(linear >> 8));
  // The address counter is 16 bits wide and does not carry into this page register, so the buffer
  // must not cross a 64 KB boundary.
  pc::outb(0x87, std::uint8_t(linear >> 16));
  // The controller transfers one byte more than its count: 512 is written as 511.
  pc::outb(0x01, std::uint8_t(count - 1));
  pc::outb(0x01, std::uint8_t((count - 1) >> 8));
  // Unmasks channel 0 last, once mode, address and count are in place.
  pc::outb(0x0A, 0x00);
}

// Expects the flip-flop at the low byte, and its two reads leave it there. The count register runs
// from count - 1 down past zero, so 0xFFFF means finished and 1 means two bytes left.
inline unsigned dma_residue() {
  const unsigned low = pc::inb(0x01);
  const unsigned high = pc::inb(0x01);
  const unsigned count = high << 8 | low;
  return count == 0xFFFF ? 0 : count + 1;
}

inline int g_interrupts = 0;
inline void count_interrupt() {
  ++g_interrupts;
  // End of interrupt: without it the interrupt controller holds back further requests of this
  // priority and below.
  pc::outb(0x20, 0x20);
}

// Waits for controller ready as a busy-wait does; false if it never comes.
inline bool wait_ready(int limit = 10'000'000) {
  while (!(pc::inb(port::rs) & 0x10)) {
    if (--limit == 0) return false;
    pc::idle();
  }
  return true;
}

struct Result {
  std::uint8_t rs = 0, rosh = 0;
};

// Issues one command and waits for ready.
inline Result command(std::uint8_t byte) {
  // A timeout fails the test but does not end it, and the registers are still returned. The braces
  // fix the order of the reads: rs, then rosh.
  pc::outb(port::rk, byte);
  EXPECT_TRUE(wait_ready());
  return {pc::inb(port::rs), pc::inb(port::rosh)};
}

inline pc::MachineConfig config_for(const std::string& tape) {
  pc::MachineConfig c;
  c.tape_path = tape;
  return c;
}

}  // namespace machine_test
