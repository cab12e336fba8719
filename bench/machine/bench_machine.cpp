// Writes a tape image of 64 MiB through the controller's registers (the driver's DMA
// programming, then the command and interrupt wait as the drivers do them), reads it back the
// same way, and times `cp` of the same image beside it.
// Usage: build/bench-bin/bench_machine [MIB] [RECORD_BYTES] [DIRECTORY]   (defaults: 64, 32768, /tmp)
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/machine/machine.h"
#include "platform/machine/machine_model.h"
#include "tape/controller.h"

extern char** environ;

namespace {

// Set by run and cleared by the interrupt handler; volatile makes the waiting loop read it anew
// each time.
volatile int g_busy = 0;
// Writing 0x20 to port 0x20 is the end-of-interrupt command of the PC's interrupt controller.
// Without it no further interrupt of this level would be delivered, and the next run would wait
// forever.
void on_interrupt() {
  g_busy = 0;
  pc::outb(0x20, 0x20);
}

// The flag goes up before the command is sent. Were it set afterwards, an interrupt arriving in
// between would be lost and the loop would not end. The byte returned is read only once the
// interrupt has come; callers take 0 as success.
std::uint8_t run(std::uint8_t command) {
  g_busy = 1;
  pc::outb(0x3E0, command);
  while (g_busy) pc::idle();
  return pc::inb(0x3E5);
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

pc::MachineConfig config(const std::string& image) {
  pc::MachineConfig c;
  c.tape_path = image;
  c.capacity_bytes = 1ull << 40;
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
  const std::size_t record = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 32768;
  const std::string dir = argc > 3 ? argv[3] : "/tmp";
  // An argument that is not a number is parsed as 0 and ends up here too.
  if (record < 2 || record > 65536 || mib == 0) {
    std::fprintf(stderr, "usage: bench_machine [MIB] [RECORD_BYTES 2-65536] [DIRECTORY]\n");
    return 2;
  }
  // The process id keeps runs at the same time in one directory apart.
  const std::string image = dir + "/zep-bench-machine-" + std::to_string(::getpid()) + ".tap";
  const std::string copy = image + ".copy";
  // Rounds down, so the tape may hold a little less than asked: 1 MiB in records of 30000 bytes
  // gives 34 records, 1020000 bytes.
  const std::size_t records = mib * 1024 * 1024 / record;
  unsigned long long sum_written = 0, sum_read = 0;

  auto t0 = std::chrono::steady_clock::now();
  {
    // The inner block ends the machine before the clock is read, so closing it counts as write
    // time, and the reading half starts on a new machine with the same image.
    pc::MachineScope scope(config(image));
    pc::setvect(0x0D, on_interrupt);
    // Clears mask bit 5, which lets IRQ 5 through; its vector is 0x0D. The handler is installed
    // first so that no interrupt finds the vector without it.
    pc::outb(0x21, pc::inb(0x21) & 0xDF);
    pc::DmaBuffer buffer(record);
    for (std::size_t r = 0; r < records; ++r) {
      // Changes every 64th byte only. Byte 0 is the record number modulo 256, and both sums are
      // built from that byte.
      for (std::size_t i = 0; i < record; i += 64) buffer.data()[i] = std::uint8_t(r + i);
      sum_written += buffer.data()[0];
      tapectl::dma_program(false, unsigned(record), buffer.far());
      if (run(0x02) != 0) {
        std::fprintf(stderr, "write failed at record %zu\n", r);
        return 1;
      }
    }
    run(0x03);
  }
  const double write_s = seconds_since(t0);

  t0 = std::chrono::steady_clock::now();
  std::size_t read_records = 0;
  {
    pc::MachineScope scope(config(image));
    pc::setvect(0x0D, on_interrupt);
    pc::outb(0x21, pc::inb(0x21) & 0xDF);
    pc::DmaBuffer buffer(record);
    for (;;) {
      tapectl::dma_program(true, unsigned(record), buffer.far());
      const std::uint8_t errors = run(0x01);
      // This bit is the regular way out of the loop, so it is tested before the other bits and the
      // residue, which count as failures.
      if (errors & 0x04) break;
      // A residue other than 0 means that the record did not fill the whole transfer.
      if (errors != 0 || tapectl::dma_residue() != 0) {
        std::fprintf(stderr, "read failed at record %zu\n", read_records);
        return 1;
      }
      sum_read += buffer.data()[0];
      ++read_records;
    }
  }
  const double read_s = seconds_since(t0);

  t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const char* args[] = {"cp", image.c_str(), copy.c_str(), nullptr};
  if (posix_spawnp(&pid, "cp", nullptr, nullptr, const_cast<char* const*>(args), environ) != 0) return 1;
  int status = 0;
  waitpid(pid, &status, 0);
  const double cp_s = seconds_since(t0);
  // Has to be taken before the image is removed.
  const auto bytes = std::filesystem::file_size(image);
  std::filesystem::remove(image);
  std::filesystem::remove(copy);

  if (read_records != records || sum_read != sum_written) {
    std::fprintf(stderr, "read back %zu of %zu records, or different data\n", read_records, records);
    return 1;
  }
  // The rates use the size of the image file, not just the data in the records.
  const double mb = double(bytes) / (1024.0 * 1024.0);
  std::printf("image %.1f MiB in %zu records of %zu bytes\n", mb, records, record);
  std::printf("write through the registers  %7.3f s  %8.1f MiB/s  %5.2f x cp\n", write_s, mb / write_s, write_s / cp_s);
  std::printf("read through the registers   %7.3f s  %8.1f MiB/s  %5.2f x cp\n", read_s, mb / read_s, read_s / cp_s);
  std::printf("cp of the same image         %7.3f s  %8.1f MiB/s\n", cp_s, mb / cp_s);
  return 0;
}
