// Scroll bars beside a list box: arrows at both ends, a track between them and a thumb that
// shows the position against the value the bar scales by (the list's count for the vertical bar,
// its widest line for the horizontal one). Clicks on them send moves to the owner window, which
// passes them to the list and both bars. Not selectable. A bar too short for a track shows only
// its arrows.
#pragma once

#include "toolkit/window.h"

class ScrollBar : public Window {
 public:
  void draw() override;
  void handle_event(Event& ev) override;

  int position = 0;  // 0..scale - 1
  int thumb = 0;     // thumb place along the track, 1-based; 0 = not shown
  const int* scale;  // read at every use

 protected:
  ScrollBar(int left, int top, int right, int bottom, const int* scale, int attr, bool vertical);
  // Moves the position by n, or sets it, within 0..scale - 1, and replaces the thumb.
  void move_by(int n);
  void move_to(int n);

 private:
  int length() const { return vertical_ ? bottom - top + 1 : right - left + 1; }
  int scale_value() const { return scale && *scale > 0 ? *scale : 0; }
  void put(int place, unsigned char ch) const;  // place 1..length along the bar
  void show_thumb();
  bool vertical_;
};

class VScrollBar : public ScrollBar {
 public:
  VScrollBar(int col, int top, int bottom, const int* count, int attr);
  void scroll_v(int n) override { move_by(n); }
  void set_v(int n) override { move_to(n); }
};

class HScrollBar : public ScrollBar {
 public:
  HScrollBar(int left, int row, int right, const int* widest, int attr);
  void scroll_h(int n) override { move_by(n); }
  void set_h(int n) override { move_to(n); }
};

VScrollBar* vscroll_init(int col, int top, int bottom, const int* count, int attr);
HScrollBar* hscroll_init(int left, int row, int right, const int* widest, int attr);
