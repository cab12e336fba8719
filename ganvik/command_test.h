// The command test ("Тест команд УУНМЛ"): the controller's registers and commands exercised one
// by one at the port level, twenty automatic subtests and, on request, three that need the
// operator at the drive. It writes over the mounted tape from its load point and leaves it
// rewound. Every failure is reported with a register dump on the screen and in the log.
//
// The driver is closed while the test runs (it opens and closes it once to load the drive
// settings); subtest 20 installs its own handler on the controller's line for a moment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "ganvik/test_screen.h"

using CommandTestScreen = TestScreen;

struct CommandTestArgs {
  bool log_messages = false;     // the report also goes to the log
  bool stop_on_error = false;    // every failure waits for a key
  bool manual_subtests = false;  // run subtests 21 to 23 after the twenty
};

// The whole test. The tape drive settings (type bits of the command bytes) come from the
// driver's running record through its open.
void command_test_run(const CommandTestArgs& args, CommandTestScreen& screen);

// The program's entry: the test on the program's test screen, stop poll and message log; a
// flag is on when it is not 0.
void command_test_run(int log_messages, int stop_on_error, int manual_subtests);

// Fills a buffer with random bytes, each drawn uniformly from 0 to 255 (subtest 17's zone).
void fill_random(std::span<std::uint8_t> bytes);

// How long one wait for the controller may take before the test reports "Таймаут устройства":
// a command's time, and a whole rewind more while the drive shows that it is rewinding.
inline constexpr unsigned kReadyWaitMs = 7000;
inline constexpr unsigned kRewindWaitMs = 300000;
