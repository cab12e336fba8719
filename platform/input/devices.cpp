/*
 * Holds input between its arrival and the program's asking for it. Keys pass the filter into a
 * queue, and take() removes them in order of arrival. Mouse reports are counted and queued by
 * push(), while buttons and position change later, when apply_next() plays the queue; call() then
 * answers int 33h from that state. For function 3, int33() in keyboard.cpp therefore runs
 * apply_next() before call().
 */
#include "platform/input/devices.h"

#include <algorithm>

namespace input {

void KeyBuffer::push(std::uint16_t key, std::uint8_t shift) {
  // Set before the filter runs, so a filter that asks for the shift flags sees those of the key it
  // is offered.
  shift_ = shift;
  if (filter_ && filter_(key)) {
    if (keys_.empty()) shift_ = 0;
    return;
  }
  keys_.push_back(key);
}

std::uint16_t KeyBuffer::take() {
  if (keys_.empty()) return 0;
  const std::uint16_t k = keys_.front();
  keys_.pop_front();
  if (keys_.empty()) shift_ = 0;
  return k;
}

// Clicks are counted here, on arrival, so functions 5 and 6 can report a press that function 3 has
// yet to show.
void MouseState::push(const MouseReport& r) {
  if (!present_ || r.kind == MouseReport::Kind::wheel) return;
  // A long run of moves is kept short: only the newest move matters.
  if (r.kind == MouseReport::Kind::move && !queue_.empty() && queue_.back().kind == MouseReport::Kind::move) {
    queue_.back() = r;
    return;
  }
  if (queue_.size() >= 256) queue_.pop_front();
  queue_.push_back(r);
  // Column 11, row 5 becomes x 80, y 32.
  const int x = (r.col - 1) * 8, y = (r.row - 1) * 8;
  const int b = std::clamp(r.button, 0, 2);
  if (r.kind == MouseReport::Kind::press) {
    ++presses_[b];
    press_x_[b] = x, press_y_[b] = y;
    clamp(&press_x_[b], &press_y_[b]);
  } else if (r.kind == MouseReport::Kind::release) {
    ++releases_[b];
    release_x_[b] = x, release_y_[b] = y;
    clamp(&release_x_[b], &release_y_[b]);
  }
}

void MouseState::clamp(int* x, int* y) const {
  *x = std::clamp(*x, min_x_, max_x_);
  *y = std::clamp(*y, min_y_, max_y_);
}

void MouseState::apply_next() {
  // Moves are applied and passed over until a press or release ends the loop, so a queue of press,
  // move, release needs two calls.
  while (!queue_.empty()) {
    const MouseReport r = queue_.front();
    queue_.pop_front();
    x_ = (std::clamp(r.col, 1, 80) - 1) * 8;
    y_ = (std::clamp(r.row, 1, 25) - 1) * 8;
    clamp(&x_, &y_);
    const auto bit = static_cast<std::uint16_t>(1u << std::clamp(r.button, 0, 2));
    if (r.kind == MouseReport::Kind::press) {
      buttons_ |= bit;
      return;
    }
    if (r.kind == MouseReport::Kind::release) {
      // SGR reports name the button released; X10 ones do not (all are up).
      buttons_ = static_cast<std::uint16_t>(buttons_ & ~bit);
      return;
    }
  }
}

void MouseState::release_all() {
  for (int b = 0; b < 3; ++b)
    if (buttons_ & (1u << b)) {
      ++releases_[b];
      release_x_[b] = x_, release_y_[b] = y_;
    }
  buttons_ = 0;
}

void MouseState::call(mouse::Regs& r) {
  const int fn = r.ax;
  if (!present_) {
    if (fn == 0 || fn == 3 || fn == 5 || fn == 6) r.ax = r.bx = r.cx = r.dx = 0;
    return;
  }
  switch (fn) {
    case 0:
      queue_.clear();
      buttons_ = 0;
      x_ = 320, y_ = 96;
      min_x_ = 0, max_x_ = 639, min_y_ = 0, max_y_ = 199;
      cursor_level_ = -1;
      std::fill(std::begin(presses_), std::end(presses_), 0);
      std::fill(std::begin(releases_), std::end(releases_), 0);
      r.ax = 0xFFFF;
      r.bx = 2;
      break;
    case 1:
      // Hides nest: two of them from level 0 give -2, and two shows are needed to undo them;
      // further shows leave it at 0.
      if (cursor_level_ < 0) ++cursor_level_;
      break;
    case 2:
      --cursor_level_;
      break;
    case 3:
      r.bx = buttons_;
      r.cx = static_cast<std::uint16_t>(x_);
      r.dx = static_cast<std::uint16_t>(y_);
      break;
    case 4:
      x_ = r.cx, y_ = r.dx;
      clamp(&x_, &y_);
      break;
    case 5:
    case 6: {
      const int b = std::min<int>(r.bx, 2);
      int* count = fn == 5 ? presses_ : releases_;
      const int* px = fn == 5 ? press_x_ : release_x_;
      const int* py = fn == 5 ? press_y_ : release_y_;
      r.ax = buttons_;
      r.bx = static_cast<std::uint16_t>(count[b]);
      r.cx = static_cast<std::uint16_t>(px[b]);
      r.dx = static_cast<std::uint16_t>(py[b]);
      // Reading the count clears it, so the next call reports what came since.
      count[b] = 0;
      break;
    }
    case 7:
      // The limits may come in either order, but std::clamp needs the lower one first.
      min_x_ = std::min<int>(r.cx, r.dx), max_x_ = std::max<int>(r.cx, r.dx);
      clamp(&x_, &y_);
      break;
    case 8:
      min_y_ = std::min<int>(r.cx, r.dx), max_y_ = std::max<int>(r.cx, r.dx);
      clamp(&x_, &y_);
      break;
    default:
      break;
  }
}

}  // namespace input
