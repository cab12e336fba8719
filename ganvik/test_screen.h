// What the tests of ganvik need of the program's test screen and message log. All text is
// CP866 with the console's line controls ("\n" down a line, "\r" back to column 1). The program
// hands its own screen (program_test_screen); the unit tests hand a recording one.
#pragma once

#include <string_view>

class TestScreen {
 public:
  virtual ~TestScreen() = default;
  virtual void print(std::string_view text) = 0;  // into the scrolling test window
  virtual void clear_to_eol() = 0;
  virtual bool abort_requested() = 0;             // Esc, Ctrl-C, Break or the right button
  virtual int abort_popup() = 0;                  // 0 continue, 1 stop subtest, 2 stop test
  virtual void wait_any_key() = 0;                // the prompt on row 25
  virtual void show_title(const char* title) = 0;  // " * title * " centred on row 1
  virtual void log(std::string_view text) = 0;    // to the message log when it is open
  // The number of the zone at hand, in the frame's top right corner.
  virtual void show_zone(unsigned /*zone*/) {}
};

namespace ganvik {
// The program's screen routines and its message log.
TestScreen& program_test_screen();
}  // namespace ganvik
