/*
 * Builds the timing table at compile time from byte time and load-point delay, the two inputs that
 * differ between types, and picks an entry by the type bits of a command.
 */
#include "platform/machine/drive_timing.h"

namespace pc {

namespace {

constexpr std::uint64_t us(double v) { return std::uint64_t(v * 1000.0); }

// Rounds to the nearest multiple of four bytes: 230.7 ms at 98 us a byte is about 2354 bytes, or
// 588.5 groups, which gives 589 groups and 2356 bytes.
constexpr std::uint32_t gap_bytes(double ms, double byte_us) {
  return std::uint32_t(ms * 1000.0 / byte_us / 4.0 + 0.5) * 4;  // whole erase-gap markers
}

constexpr DriveTiming make(double byte_us, double load_point_ms) {
  return DriveTiming{
      .byte_ns = us(byte_us),
      .load_point_start_ns = us(load_point_ms * 1000.0),
      .write_start_ns = us(29400),
      .read_start_ns = us(39500),
      .record_gap_ns = us(10000),
      .mark_write_ns = us(229600),
      .mark_pass_ns = us(264000),
      .post_record_ns = us(11500),
      .stop_delay_ns = us(4500),
      .stopping_ns = us(35500),
      .rewind_start_ns = us(200000),
      .rewind_byte_ns = 6500,
      .rewind_longest_ns = us(180'000'000),
      .blank_tape_ns = us(3000000),
      .extended_gap_bytes = gap_bytes(230.7, byte_us),
      .backspace_gap_bytes = gap_bytes(8.6, byte_us),
  };
}

// 5300 and 5003 are the slower pair; 5306 and 5309 the faster starting pair.
constexpr DriveTiming kTimings[4] = {
    make(98, 585),
    make(98, 585),
    make(103, 600),
    make(103, 600),
};

}  // namespace

int drive_type_index(std::uint8_t command_byte) {
  // Bit 7 wins over bits 5 and 6, so 0x80 and 0xE0 both give 3.
  if (command_byte & 0x80) return 3;
  return (command_byte >> 5) & 3;
}

const DriveTiming& drive_timing(int type_index) { return kTimings[type_index & 3]; }

}  // namespace pc
