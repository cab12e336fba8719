// The timing test ("Тест временных соотношений УУНМЛ и НМЛ"): the delays and inter-record gaps
// of the controller and drive measured in milliseconds at the port level while short zones are
// written and read, and compared with the limits of the drive type. It writes over the mounted
// tape from its load point and leaves it rewound.
#pragma once

#include <array>
#include <cstdint>

#include "ganvik/test_screen.h"

inline constexpr int kTimingValues = 18;  // ten delays, then the gaps МП1 to МП8

// The limits of the drive type whose code (0x00, 0x20, 0x40 or 0x80) is given: minimum and
// maximum of each value.
struct TimingLimits {
  std::array<std::uint16_t, kTimingValues> min, max;
};
const TimingLimits& timing_limits(std::uint8_t type_code);

// The whole test; the values it measured (a value of a skipped step is what an earlier run left).
void timing_test_run(bool log_messages, TestScreen& screen);
const std::array<std::uint16_t, kTimingValues>& timing_test_values();

// The program's entry.
void timing_test_run(int log_messages);
