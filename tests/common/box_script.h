// Scripted answers for the modal boxes (questions, input boxes, messages) that the commands of
// the format programs ask with, on the headless screen.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/console/conio.h"
#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/boxes.h"
#include "toolkit/window_stack.h"

namespace zep_test {

// Answers for the boxes to come, on the headless screen: each answer is handed over when a box
// waits for input. Make one per test; it checks at the end that every answer was used.
class BoxScript {
 public:
  static constexpr std::uint16_t kEnter = 0x1C0D, kTab = 0x0F09, kEnd = 0x4F00, kEsc = 0x011B,
                                 kRight = 0x4D00;
  BoxScript() {
    ::setenv("ZEP_SCREEN", "headless", 1);
    conio::reset_screen();
    box_set_event_source(&source);
  }
  ~BoxScript() {
    window_stack().close_all();
    box_set_event_source(nullptr);
    EXPECT_TRUE(input.on_wait.empty()) << "answers left over";
  }
  BoxScript(const BoxScript&) = delete;
  BoxScript& operator=(const BoxScript&) = delete;

  // Keys, one each time a box waits.
  void answer(std::initializer_list<std::uint16_t> keys) {
    for (std::uint16_t k : keys) input.on_wait.push_back([this, k] { input.keys.push_back(k); });
  }
  void type(std::string_view text) {
    for (char c : text) answer({static_cast<std::uint8_t>(c)});
  }
  // The whole screen as text rows, taken when the next box waits (before the next answer).
  void look(std::string& into) {
    input.on_wait.push_back([&into] {
      into.clear();
      for (int row = 1; row <= conio::kRows; ++row) into += row_text(1, row, conio::kCols) + "\n";
    });
  }

  FakeInput input;
  Keyboard keyboard{input};
  Mouse mouse{input};
  EventSource source{&keyboard, &mouse};
};

}  // namespace zep_test
