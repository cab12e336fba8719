// A test screen for the tests of ganvik run as a library: it keeps what is shown and logged
// (as UTF-8) and plays the operator.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "ganvik/test_screen.h"
#include "platform/console/cp866.h"

namespace {

// Records what the test shows and logs (as UTF-8) and plays the operator.
class FakeScreen : public TestScreen {
 public:
  std::string out, log_text;
  int key_waits = 0, popups = 0;
  std::function<void(const std::string&)> on_print;  // sees every piece of output
  std::function<void()> on_key;                      // the operator's hands at a prompt
  std::function<bool()> stop;                        // a stop request now?
  int answer = 0;                                    // the pop-up's answer

  void print(std::string_view text) override {
    const std::string utf8 = cp866::to_utf8_text(text);
    out += utf8;
    if (on_print) on_print(utf8);
  }
  void clear_to_eol() override {}
  bool abort_requested() override { return stop && stop(); }
  int abort_popup() override {
    ++popups;
    return answer;
  }
  void wait_any_key() override {
    ++key_waits;
    if (on_key) on_key();
  }
  void show_title(const char*) override {}
  void log(std::string_view text) override { log_text += cp866::to_utf8_text(text); }
};

}  // namespace
