// How long the drive types take: start, gaps, bytes, the stop sequence and rewind. The values are
// those a healthy drive of each type shows in the controller test's timing measurements.
#pragma once

#include <cstdint>

namespace pc {

struct DriveTiming {
  std::uint64_t byte_ns;            // one byte under the head
  std::uint64_t load_point_start_ns;  // a write or read that starts at the load point
  std::uint64_t write_start_ns;     // command to the first byte of a write
  std::uint64_t read_start_ns;      // command to the first byte read (start and one gap)
  std::uint64_t record_gap_ns;      // the gap in front of a record, passed while moving
  std::uint64_t mark_write_ns;      // writing a tape mark (its long gap included)
  std::uint64_t mark_pass_ns;       // passing a tape mark and its gap while moving
  std::uint64_t post_record_ns;     // end of data to the stop-delay signal (РПК bit 4)
  std::uint64_t stop_delay_ns;      // the stop-delay signal; controller ready at its end
  std::uint64_t stopping_ns;        // tape stopping (РС bit 3)
  std::uint64_t rewind_start_ns;    // a rewind, however short
  std::uint64_t rewind_byte_ns;     // per byte of tape rewound
  std::uint64_t rewind_longest_ns;  // a full reel (an image may hold more than a reel)
  std::uint64_t blank_tape_ns;      // blank tape read before the drive gives up; also the
                                    // longest an erased or damaged stretch takes to pass
  std::uint32_t extended_gap_bytes; // the extra gap of a write with extended gap
  std::uint32_t backspace_gap_bytes;// the gap a write started after a space back adds
};

// Drive type from the type bits of a command byte: 0x00, 0x20, 0x40, and 0x60 or 0x80 for the
// fourth type (the format programs and the test programs code it differently).
int drive_type_index(std::uint8_t command_byte);
const DriveTiming& drive_timing(int type_index);

}  // namespace pc
