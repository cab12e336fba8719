/*
 * Implements a vertical menu and a push button, both of which run a callback on Enter or a left
 * click. The menu works out its size from its items and separators, and row_of_item() and
 * item_at_row() must agree with that layout for drawing and clicks to match. Moving the highlight
 * redraws just the two items involved. Both classes copy the callback before running it, because
 * it may end the window it was called from.
 */
#include "toolkit/menu.h"

#include <algorithm>

#include "platform/console/conio.h"
#include "toolkit/screen.h"
#include "toolkit/window_stack.h"

Menu::Menu(Title* t, int col, int row, int hi_attr, int a, int hi_hot, int hot, int style,
           std::vector<MenuItem> items, bool no_shadow_flag, const char* topic)
    : Window(nullptr, t, col, row, col, row, a, ' ', style, a, no_shadow_flag, topic),
      hi_hot_attr(hi_hot),
      items_(std::move(items)) {
  attr2 = hi_attr;
  hot_attr = hot;
  int widest = 0;
  int separators = 0;
  for (std::size_t k = 0; k < items_.size(); ++k) {
    widest = std::max(widest, static_cast<int>(items_[k].text.size()));
    // A separator after the last item takes no row, here as well as in draw() and item_at_row().
    if (k + 1 < items_.size() && items_[k].separator_after) ++separators;
  }
  right = left + widest;
  // Five items with two separators need seven rows, so bottom is top + 6.
  bottom = top + count() - 1 + separators;
}

Menu* menu_init(Title* title, int col, int row, int hi_attr, int attr, int hi_hot_attr,
                int hot_attr, int frame_style, std::vector<MenuItem> items, bool no_shadow,
                const char* help_topic) {
  return new Menu(title, col, row, hi_attr, attr, hi_hot_attr, hot_attr, frame_style,
                  std::move(items), no_shadow, help_topic);
}

int Menu::open() {
  // The last choice is kept between openings, unless it no longer names an item.
  if (current < 0 || current >= count()) current = 0;
  return Window::open();
}

void Menu::close() { Window::close(); }

int Menu::row_of_item(int k) const {
  // Rows count from 1 within the menu. With a separator after item 1, items 0 to 3 stand on rows
  // 1, 2, 4 and 5.
  int row = 1 + k;
  for (int i = 0; i < k && i < count(); ++i)
    if (items_[static_cast<std::size_t>(i)].separator_after) ++row;
  return row;
}

int Menu::item_at_row(int screen_row) const {
  // Walks the layout in screen rows; a separator, or a row outside the items, gives -1, so a click
  // there does nothing.
  int row = top;
  for (int k = 0; k < count(); ++k) {
    if (row == screen_row) return k;
    ++row;
    if (k + 1 < count() && items_[static_cast<std::size_t>(k)].separator_after) {
      if (row == screen_row) return -1;
      ++row;
    }
  }
  return -1;
}

void Menu::draw_item(int k, bool normal) {
  // Lets draw() and the move code run on an empty menu, where current is 0 but there is no such
  // item.
  if (k < 0 || k >= count()) return;
  MouseHidden hidden;
  const std::string& text = items_[static_cast<std::size_t>(k)].text;
  if (normal)
    put_hot_text(*this, 1, row_of_item(k), text, hot_attr, attr);
  else
    put_hot_text(*this, 1, row_of_item(k), text, hi_hot_attr, attr2);
}

void Menu::draw() {
  Window::draw();
  {
    MouseHidden hidden;
    for (int k = 0; k + 1 < count(); ++k) {
      if (!items_[static_cast<std::size_t>(k)].separator_after) continue;
      // row_of_item() counts from 1 and top is the first row, so the sum is the row just below
      // item k.
      const int row = top + row_of_item(k);
      for (int x = left; x <= right; ++x) put_cell(x, row, 0xC4, attr);  // ─
    }
  }
  for (int k = 0; k < count(); ++k) draw_item(k, k != current);
}

void Menu::handle_event(Event& ev) {
  auto run = [&](int k) {
    // Copy the callback: it may end or replace this menu.
    Callback cb = items_[static_cast<std::size_t>(k)].callback;
    if (cb) cb(this, ev);
  };
  auto move_to = [&](int k) {
    // Also covers a menu of one item, where wrapping round leads back to the same item.
    if (k == current) return;
    draw_item(current, true);
    current = k;
    draw_item(current, false);
  };
  if (ev.type == EV_CHAR) {
    if (ev.key == CH_ENTER && count() > 0) {
      run(current);
    } else if (ev.key == CH_ESC) {
      // Esc only clears the running flag; the menu is not closed here.
      running = false;
    }
    return;
  }
  if (ev.type == EV_KEY) {
    if (ev.key == KEY_F1) {
      // The event is changed in place, so the caller gets it back as a help request.
      ev.type = EV_HELP;
    } else if (count() > 0 && ev.key == KEY_UP) {
      // Up from the first item wraps to the last, and Down from the last wraps to the first.
      move_to(current == 0 ? count() - 1 : current - 1);
    } else if (count() > 0 && ev.key == KEY_DOWN) {
      move_to(current == count() - 1 ? 0 : current + 1);
    }
    return;
  }
  if (ev.type == EV_LEFT) {
    const int k = item_at_row(ev.row);
    if (k < 0) return;
    // The highlight moves before the callback runs, so the callback already finds the clicked item
    // as current.
    move_to(k);
    run(k);
  }
}

Button::Button(std::string_view text, int col, int row, int focused_attr, int a,
               int focused_hot, int hot, Callback cb, int* flag)
    : focused_hot_attr(focused_hot),
      result_flag(flag),
      text_(text.substr(0, std::min(text.size(), kTextField - 1))) {
  // The text ends at its first NUL, so right, set below, counts only the characters kept.
  if (auto nul = text_.find('\0'); nul != std::string::npos) text_.resize(nul);
  left = col;
  right = col + static_cast<int>(text_.size());
  top = bottom = row;
  attr = a;
  attr2 = focused_attr;
  hot_attr = hot;
  callback = std::move(cb);
}

Button* button_init(std::string_view text, int col, int row, int focused_attr, int attr,
                    int focused_hot_attr, int hot_attr, Callback callback, int* result_flag) {
  return new Button(text, col, row, focused_attr, attr, focused_hot_attr, hot_attr,
                    std::move(callback), result_flag);
}

void Button::draw() {
  Window::draw();
  MouseHidden hidden;
  conio::window(1, 1, conio::kCols, conio::kRows);
  // Keeps the owner's background with a black foreground: an owner attribute of 112 (70h) gives
  // 70h. Without an owner the shadow is 0, black on black.
  const int shadow = (owner ? owner->attr : 0) & 0xF0;
  // The shadow lies one row below and one column right of the button, outside its own rectangle.
  for (int x = left + 1; x <= right + 1; ++x) put_cell(x, bottom + 1, 0xDF, shadow);  // ▀
  put_cell(right + 1, bottom, 0xDC, shadow);                                        // ▄
  put_hot_text(*this, 1, 1, text_, hot_attr, attr);
}

void Button::focus() {
  MouseHidden hidden;
  // The focused colours are passed directly and attr is left alone, so a full draw() shows the
  // unfocused look.
  put_hot_text(*this, 1, 1, text_, focused_hot_attr, attr2);
}

void Button::unfocus() {
  MouseHidden hidden;
  put_hot_text(*this, 1, 1, text_, hot_attr, attr);
}

void Button::handle_event(Event& ev) {
  const bool press = (ev.type == EV_CHAR && ev.key == CH_ENTER) || ev.type == EV_LEFT;
  if (!press) return;
  // The callback may end the dialog: take what is needed after it first.
  int* flag = result_flag;
  Callback cb = callback;
  // The callback receives the button itself, not its client data.
  if (cb) cb(this, ev);
  // Written through the saved pointer after the callback, so the flag must outlive whatever the
  // callback closes.
  if (flag) *flag = 0;
}
