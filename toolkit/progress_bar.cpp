/*
 * Shows the progress of a long job as a label row above a bar row, painting only the growth.
 * progress_start sets label and total and empties the bar; each progress_set turns the amount done
 * into a column count and adds the missing cells. `filled` links the calls: it remembers how far
 * the bar has grown, so whatever blanks the bar row must also set it back to 1.
 */
#include "toolkit/progress_bar.h"

#include <algorithm>

#include "platform/console/conio.h"
#include "toolkit/screen.h"

namespace {

constexpr unsigned char kFilled = 0xB0;  // ░

// floor(part * m / whole) for 0 <= part < whole and small m, without overflow: m additions of
// part, each carried past whole into the quotient.
int scaled(std::uint64_t part, std::uint64_t whole, int m) {
  int q = 0;
  std::uint64_t rem = 0;
  for (int k = 0; k < m; ++k) {
    // One subtraction is enough, because part < whole keeps rem below 2 * whole. With part 3,
    // whole 10 and m 5, rem runs 3, 6, 9, 2 (carry), 5, so the result is 1.
    rem += part;
    if (rem >= whole) {
      rem -= whole;
      ++q;
    }
  }
  return q;
}

}  // namespace

ProgressBar::ProgressBar(Title* t, const char* l, int lf, int tp, int r, int b, int a, char fill_ch,
                         int style, int frame_a, int bar_attr, bool no_shadow_flag)
    : Window(nullptr, t, lf, tp, r, b, a, fill_ch, style, frame_a, no_shadow_flag, nullptr) {
  if (l) label = std::string(l);
  attr2 = bar_attr;
  selectable = false;
}

void ProgressBar::draw_label() {
  MouseHidden hidden;
  const int l = std::max(left, 1), r = std::min(right, conio::kCols);
  if (l > r || top < 1 || top > conio::kRows) return;
  conio::window(l, top, r, top);
  conio::textattr(attr);
  // Columns 1 to 3 of the label row are left alone; clreol removes the rest of a longer old label.
  conio::gotoxy(4, 1);
  conio::clreol();
  if (label) put_text_clipped(*this, 4, 1, *label, 0);
}

void ProgressBar::clear_bar() {
  MouseHidden hidden;
  // With left 10 and right 30 the bar takes screen columns 11 to 29, leaving one interior column
  // free on each side.
  const int w = right - left;
  for (int col = 2; col <= w; ++col) put_cell(left + col - 1, top + 1, ' ', attr2);
}

void ProgressBar::draw() {
  // Window::draw wipes the interior, so the bar restarts empty and the next progress_set paints it
  // again from column 2.
  Window::draw();
  filled = 1;
  draw_label();
  clear_bar();
}

ProgressBar* progress_init(Title* title, const char* label, int left, int top, int right,
                           int bottom, int attr, char fill, int frame_style, int frame_attr,
                           int bar_attr, bool no_shadow) {
  return new ProgressBar(title, label, left, top, right, bottom, attr, fill, frame_style,
                         frame_attr, bar_attr, no_shadow);
}

void progress_start(ProgressBar& bar, const char* label, std::int64_t total) {
  bar.label.reset();
  if (label) bar.label = std::string(label);
  bar.total = total;
  bar.filled = 1;
  bar.draw_label();
  bar.clear_bar();
}

// The total is kept, so a progress_set that follows still measures against it.
void progress_reset(ProgressBar& bar) {
  bar.label.reset();
  bar.filled = 1;
  bar.draw_label();
  bar.clear_bar();
}

void progress_set(ProgressBar& bar, std::int64_t amount) {
  // This also keeps the clamp bounds in order and the divisor of scaled above zero.
  if (bar.total <= 0) return;
  const int w = bar.right - bar.left;
  const int cells = std::max(w - 2, 0);
  const std::int64_t done = std::clamp<std::int64_t>(amount, 0, bar.total);
  // scaled needs part < whole, so a finished job takes its cell count directly. With W = 20, cells
  // is 18: half done gives e = 9 and paints up to column 11, all done gives e = 18 and paints up
  // to column 20.
  const int e = done == bar.total ? cells
                                  : scaled(static_cast<std::uint64_t>(done),
                                           static_cast<std::uint64_t>(bar.total), cells);
  if (e + 1 <= bar.filled) return;
  MouseHidden hidden;
  for (int col = bar.filled + 1; col <= e + 2; ++col)
    put_cell(bar.left + col - 1, bar.top + 1, kFilled, bar.attr2);
  bar.filled = e + 1;
}
