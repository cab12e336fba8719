// The progress window of long tape operations: a framed window whose first row names the current
// item (a file name) and whose second row fills with '░' in proportion to the work done.
//
// With W = right - left, the bar runs from interior column 2 to column W; amount = total fills
// it. Amounts are 64-bit and held within 0..total, so any file size works in every program.
// The window attribute colours the label row, attr2 the bar row. Not selectable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/window.h"

class ProgressBar : public Window {
 public:
  // `label` may be null; it is copied.
  ProgressBar(Title* title, const char* label, int left, int top, int right, int bottom, int attr,
              char fill, int frame_style, int frame_attr, int bar_attr, bool no_shadow);
  void draw() override;

  std::optional<std::string> label;
  std::int64_t total = 0;
  int filled = 1;  // the last filled bar column; 1 = empty

  void draw_label();
  void clear_bar();
};

ProgressBar* progress_init(Title* title, const char* label, int left, int top, int right,
                           int bottom, int attr, char fill, int frame_style, int frame_attr,
                           int bar_attr, bool no_shadow);
// A new item: its label and total; the bar starts empty.
void progress_start(ProgressBar& bar, const char* label, std::int64_t total);
// The amount done so far: the bar grows to amount / total of its width (never shrinks). A total
// of 0 or below draws nothing.
void progress_set(ProgressBar& bar, std::int64_t amount);
// No label, empty bar.
void progress_reset(ProgressBar& bar);
