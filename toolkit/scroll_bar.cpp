/*
 * Draws arrows, track and thumb, and converts between a position in the scale and a cell of the
 * track. A click does not move the bar directly: it calls a scroll or set method on the owner, or
 * on the bar itself without one, and the call comes back through move_by or move_to, which clamp
 * the position and repaint the thumb. The scale is read through a pointer that must stay valid as
 * long as the bar is used, and its value may change between calls.
 */
#include "toolkit/scroll_bar.h"

#include <algorithm>

#include "toolkit/screen.h"

namespace {
constexpr unsigned char kTrack = 0xB0;  // ░
constexpr unsigned char kThumb = 0xFE;  // ■
}  // namespace

ScrollBar::ScrollBar(int l, int t, int r, int b, const int* s, int a, bool vertical)
    : scale(s), vertical_(vertical) {
  left = l, top = t, right = r, bottom = b;
  attr = a;
  selectable = false;
}

void ScrollBar::put(int place, unsigned char ch) const {
  if (vertical_)
    put_cell(left, top + place - 1, ch, attr);
  else
    put_cell(left + place - 1, top, ch, attr);
}

void ScrollBar::draw() {
  Window::draw();
  MouseHidden hidden;
  const int len = length();
  put(1, vertical_ ? 0x1E : 0x11);  // ▲ or ◄
  for (int p = 2; p < len; ++p) put(p, kTrack);
  if (len > 1) put(len, vertical_ ? 0x1F : 0x10);  // ▼ or ►
  // Drawing returns the bar to the start. thumb is 0 because the track was just repainted, so
  // show_thumb has no old thumb to erase.
  position = 0;
  thumb = 0;
  show_thumb();
}

void ScrollBar::show_thumb() {
  const int n = scale_value();
  const int track = length() - 2;
  MouseHidden hidden;
  // With nothing to scale by, or no cell between the arrows, the old thumb is painted over and
  // none is shown.
  if (n == 0 || track < 1) {
    if (thumb >= 1 && thumb <= track) put(thumb + 1, kTrack);
    thumb = 0;
    return;
  }
  // The scale may have shrunk since the last move.
  position = std::clamp(position, 0, n - 1);
  // With a track of 10 and a scale of 20, position 9 gives place 5 and position 19 gives 10;
  // position 0 gives 0, which the next clamp raises to 1. The wide type keeps the product from
  // overflowing.
  const long long place = static_cast<long long>(track) * (position + 1) / n;
  const int t = std::clamp(static_cast<int>(place), 1, track);
  if (thumb >= 1 && thumb <= track && thumb != t) put(thumb + 1, kTrack);
  thumb = t;
  put(thumb + 1, kThumb);
}

void ScrollBar::move_by(int n) {
  const int limit = std::max(scale_value() - 1, 0);
  // The old position is clamped before the step, so a shrunken list does not swallow it: position
  // 9 with a scale of 5 and n = -1 becomes 4, then 3.
  position = std::clamp(std::clamp(position, 0, limit) + n, 0, limit);
  show_thumb();
}

void ScrollBar::move_to(int n) {
  const int limit = std::max(scale_value() - 1, 0);
  position = std::clamp(n, 0, limit);
  show_thumb();
}

// A track click maps to a value by its distance from the first arrow. With length 12 and a scale
// of 101, place 2 gives 1 * 100 / 10 = 10 and place 11 gives 100.
void ScrollBar::handle_event(Event& ev) {
  if (ev.type != EV_LEFT) return;
  const int n = scale_value();
  const int len = length();
  const int place = vertical_ ? ev.row - top + 1 : ev.col - left + 1;
  if (n == 0 || place < 1 || place > len || len < 2) return;
  Window& target = owner ? *owner : *this;
  // Arrow clicks return early, so the division below is reached only with a track cell, where len
  // - 2 is at least 1.
  const int step = place == 1 ? -1 : place == len ? 1 : 0;
  if (step != 0) {
    if (vertical_)
      target.scroll_v(step);
    else
      target.scroll_h(step);
    return;
  }
  // A track cell: its share of the way along the track.
  const long long value = static_cast<long long>(place - 1) * (n - 1) / (len - 2);
  if (value > n - 1) return;
  if (vertical_)
    target.set_v(static_cast<int>(value));
  else
    target.set_h(static_cast<int>(value));
}

VScrollBar::VScrollBar(int col, int t, int b, const int* count, int a)
    : ScrollBar(col, t, col, b, count, a, true) {}

HScrollBar::HScrollBar(int l, int row, int r, const int* widest, int a)
    : ScrollBar(l, row, r, row, widest, a, false) {}

VScrollBar* vscroll_init(int col, int top, int bottom, const int* count, int attr) {
  return new VScrollBar(col, top, bottom, count, attr);
}

HScrollBar* hscroll_init(int left, int row, int right, const int* widest, int attr) {
  return new HScrollBar(left, row, right, widest, attr);
}
