// The emulated PC that the tape programs drive: a port bus with the 8237 DMA controller, the
// 8259 interrupt controller and the tape controller card at 0x3E0-0x3E7, interrupt vectors, a
// virtual clock, and 1 MiB of conventional memory for DMA buffers.
//
// The free functions act on the current machine (a `MachineScope` makes one current), so driver
// code reads as it did on the PC. Without a current machine every port reads 0xFF and writes go
// nowhere, which is what a PC without the card shows.
//
// One thread, deterministic. Interrupts are delivered only at `idle()` and `sti()`: every
// busy-wait calls `idle()`, which advances the virtual clock to the next device event.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace pc {

using Handler = void (*)();

std::uint8_t inb(std::uint16_t port);
void outb(std::uint16_t port, std::uint8_t value);
void cli();
void sti();  // delivers a pending, unmasked request at once
Handler getvect(int vector);
void setvect(int vector, Handler handler);
void idle();  // one step of a busy-wait: time passes, due events run, interrupts arrive

// Virtual time.
std::uint64_t now_us();
void delay(unsigned ms);        // the run-time library's delay: time passes, interrupts arrive
// For a wait that calls delay(1) in a loop until an interrupt handler changes something: moves
// the clock over the next whole milliseconds, at most `limit`, in which such a delay(1) would run
// no device event and deliver no interrupt, and returns how many. The clock ends exactly where
// that many delay(1) calls would leave it; 0 when the next millisecond is not quiet.
unsigned skip_quiet_ms(unsigned limit);
long clock();                   // the run-time library's clock(): ticks of 55 ms since start
inline constexpr double kClkTck = 18.2;
std::uint32_t bios_ticks();     // the BIOS tick counter at 0040:006C (18.2 Hz)

// The tape image as the host sees it: what kept the image from being opened (refused, in use
// by another program), or "" when the drive holds it; and the host's error of the last failed
// read or write of the image ("tape.tap: No space left on device"), cleared when taken. The
// controller can only say "bad tape" for these.
std::string tape_image_problem();
std::string take_tape_host_error();
// Whether take_tape_host_error() has one to give (asked after every operation: makes no string).
bool has_tape_host_error();
// Whether the file with this device and inode is the tape image in the drive.
bool is_tape_image(unsigned long long device, unsigned long long inode);
// Sends the records the tape image collected in memory to its file now, for whoever reads the
// file while the drive holds it; false (with the host's error) when that failed.
bool flush_tape_image();

// A far address in conventional memory.
struct FarPtr {
  std::uint16_t seg = 0;
  std::uint16_t off = 0;
  constexpr std::uint32_t linear() const { return std::uint32_t{seg} * 16u + off; }
};

// A buffer in emulated conventional memory, placed so that it never crosses a 64 KiB page (a
// DMA transfer may use it whole). Needs a current machine while it lives. Empty on failure.
class DmaBuffer {
 public:
  explicit DmaBuffer(std::size_t size);
  ~DmaBuffer();
  DmaBuffer(const DmaBuffer&) = delete;
  DmaBuffer& operator=(const DmaBuffer&) = delete;
  DmaBuffer(DmaBuffer&& other) noexcept;
  DmaBuffer& operator=(DmaBuffer&& other) noexcept;

  explicit operator bool() const { return data_ != nullptr; }
  std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  FarPtr far() const { return far_; }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  FarPtr far_{};
};

// What the environment sets (see the README): the image, its capacity, faults, tracing.
struct MachineConfig {
  std::string tape_path = "tape.tap";   // ZEP_TAPE
  bool controller_present = true;        // ZEP_NO_CONTROLLER=1 takes the card out
  bool drive_online = true;              // ZEP_OFFLINE=1
  std::uint64_t capacity_bytes = 0;      // ZEP_TAPE_CAPACITY; 0: a 2400-foot reel
  std::string fault_script;              // ZEP_FAULTS: rules, see faults.h
  std::string trace_path;                // ZEP_TRACE: one line per command
  bool pace_to_wall_clock = false;       // interactive programs: long motions take a moment
  bool record_gaps = false;              // ZEP_TAPE_GAPS=1: extended gaps recorded in the image
  bool trace_in_memory = true;           // the trace kept for whoever inspects the machine
  std::string error;                     // a setting that could not be read (the default is used)

  // What a program runs with: the environment's settings, and no trace kept in memory.
  static MachineConfig from_environment();
};

class Machine;

// Makes a machine current for its lifetime (the previous one comes back after).
class MachineScope {
 public:
  explicit MachineScope(const MachineConfig& config);
  ~MachineScope();
  MachineScope(const MachineScope&) = delete;
  MachineScope& operator=(const MachineScope&) = delete;
  Machine& machine() { return *machine_; }

 private:
  std::unique_ptr<Machine> machine_;
  Machine* previous_ = nullptr;
};

}  // namespace pc
