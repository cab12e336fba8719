// Shared pieces of the toolkit tests: a fresh headless screen, a scripted input port, screen
// reading helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/console/backend.h"
#include "platform/console/conio.h"
#include "toolkit/event.h"

// Keys and mouse readings in order. A mouse reading holds until the next one is taken; wait()
// runs the next staged action (a test fails when the input runs out instead of hanging).
class FakeInput : public InputPort {
 public:
  struct MouseState {
    int buttons = 0, col = 1, row = 1;
  };
  std::deque<std::uint16_t> keys;
  std::deque<MouseState> mouse;
  std::deque<std::function<void()>> on_wait;
  int waits = 0;
  int mouse_reads = 0;

  std::uint16_t key_peek() override { return keys.empty() ? 0 : keys.front(); }
  std::uint16_t key_read() override {
    if (keys.empty()) throw std::runtime_error("no key");
    const std::uint16_t k = keys.front();
    keys.pop_front();
    return k;
  }
  void mouse_call(mouse::Regs& r) override {
    if (r.ax != 3) return;
    ++mouse_reads;
    if (!mouse.empty()) {
      now_ = mouse.front();
      mouse.pop_front();
    }
    r.bx = static_cast<std::uint16_t>(now_.buttons);
    r.cx = static_cast<std::uint16_t>((now_.col - 1) * 8);
    r.dx = static_cast<std::uint16_t>((now_.row - 1) * 8);
  }
  void wait() override {
    ++waits;
    if (on_wait.empty()) throw std::runtime_error("input ran out");
    auto f = std::move(on_wait.front());
    on_wait.pop_front();
    f();
  }

 private:
  MouseState now_;
};

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("ZEP_SCREEN", "headless", 1);
    conio::reset_screen();
  }
};

inline conio::Cell cell(int col, int row) { return conio::read_cell(col, row); }
inline unsigned char ch_at(int col, int row) { return conio::read_cell(col, row).ch; }
inline int attr_at(int col, int row) { return conio::read_cell(col, row).attr; }

// The characters of a screen row from col, n cells.
inline std::string row_text(int col, int row, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>(ch_at(col + i, row));
  return s;
}

// The whole screen, characters and attributes.
inline std::string screen_bytes() {
  std::string s;
  for (int row = 1; row <= conio::kRows; ++row)
    for (int col = 1; col <= conio::kCols; ++col) {
      const conio::Cell c = conio::read_cell(col, row);
      s += static_cast<char>(c.ch);
      s += static_cast<char>(c.attr);
    }
  return s;
}

// Fills the screen with a pattern so that a restore is visible byte for byte.
inline void paint_pattern() {
  for (int row = 1; row <= conio::kRows; ++row)
    for (int col = 1; col <= conio::kCols; ++col) {
      const unsigned char c[2] = {static_cast<unsigned char>('A' + (col + row) % 26),
                                  static_cast<unsigned char>((col * 7 + row) & 0xFF)};
      conio::puttext(col, row, col, row, c);
    }
}
