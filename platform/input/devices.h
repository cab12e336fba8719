// The two objects the input sources feed: the BIOS key buffer (int 16h) and the mouse driver's
// state (int 33h). Kept apart from where the input comes from, so tests can drive them directly.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

#include "platform/input/decoder.h"
#include "platform/input/keyboard.h"

namespace input {

class KeyBuffer {
 public:
  // Offers the key to the filter, then queues it unless the filter swallowed it.
  void push(std::uint16_t key, std::uint8_t shift);
  bool empty() const { return keys_.empty(); }
  std::uint16_t peek() const { return keys_.empty() ? 0 : keys_.front(); }
  std::uint16_t take();
  std::uint8_t shift_flags() const { return shift_; }
  void set_filter(std::function<bool(std::uint16_t)> f) { filter_ = std::move(f); }
  void clear() { keys_.clear(), shift_ = 0; }

 private:
  std::deque<std::uint16_t> keys_;
  std::uint8_t shift_ = 0;  // of the key last offered, while keys wait
  std::function<bool(std::uint16_t)> filter_;
};

class MouseState {
 public:
  explicit MouseState(bool present) : present_(present) {}
  bool present() const { return present_; }
  // A report from the terminal or the script (cells, 1-based).
  void push(const MouseReport& r);
  bool has_pending() const { return !queue_.empty(); }
  bool button_down() const { return buttons_ != 0; }
  // Applies queued reports up to and including one button change (function 3 sees a click's
  // press and its release in two calls).
  void apply_next();
  // Ends a press whose release never came.
  void release_all();
  void call(mouse::Regs& r);  // int 33h on the current state

 private:
  void clamp(int* x, int* y) const;
  bool present_;
  std::deque<MouseReport> queue_;
  std::uint16_t buttons_ = 0;
  int x_ = 0, y_ = 0;  // pixels
  int min_x_ = 0, max_x_ = 639, min_y_ = 0, max_y_ = 199;
  int cursor_level_ = -1;  // shown when 0
  int presses_[3] = {}, releases_[3] = {};
  int press_x_[3] = {}, press_y_[3] = {}, release_x_[3] = {}, release_y_[3] = {};
};

}  // namespace input
