/*
 * Draws and drives a vertical list of choices, either a radio group with one chosen index or a
 * check group with one flag word per item. The base moves the current item and leaves each redraw
 * to the group's draw_item, which decides on the marker and passes it to write_item. Choices go
 * straight into the caller's variables as events arrive, so these must outlive the list.
 */
#include "toolkit/choice.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "toolkit/screen.h"

namespace {

// A null array or a null entry counts as an empty text.
std::string_view item_text(const char* const* texts, int i) {
  const char* t = texts ? texts[i] : nullptr;
  return t ? std::string_view(t) : std::string_view();
}

}  // namespace

ChoiceList::ChoiceList(int col, int row, int hi_attr, int a, int hi_hot, int hot,
                       const char* const* t, int n)
    : count(t ? std::max(n, 0) : 0), texts(t), hi_hot_attr(hi_hot) {
  int longest = 0;
  for (int i = 0; i < count; ++i)
    longest = std::max(longest, static_cast<int>(item_text(texts, i).size()));
  left = col;
  top = row;
  // Five columns for the prefix, the longest text and one spare: at column 20 with 10 bytes, right
  // is 35. Lengths are in bytes, so a hot mark adds to the width.
  right = col + longest + 5;
  bottom = row + count - 1;
  attr = a;
  attr2 = hi_attr;
  hot_attr = hot;
}

int ChoiceList::open() {
  if (const int r = Window::open(); r != 0) return r;
  // The copies keep the item texts steady while the list is open, even if the caller's strings
  // change.
  copies.clear();
  for (int i = 0; i < count; ++i) copies.emplace_back(item_text(texts, i));
  return 0;
}

void ChoiceList::close() {
  Window::close();
  copies.clear();
}

void ChoiceList::draw() {
  Window::draw();
  // Every item is drawn unfocused; focus() highlights the current one afterwards.
  for (int i = 0; i < count; ++i) draw_item(i, true);
}

void ChoiceList::focus() {
  Window::focus();
  if (count > 0) draw_item(current, false);
}

void ChoiceList::unfocus() {
  if (count > 0) draw_item(current, true);
}

// Items count from 0 and window rows from 1, hence item + 1 for the text, while the marker is put
// at the absolute row top + item.
void ChoiceList::write_item(int item, bool normal, bool marked) {
  if (item < 0 || item >= count) return;
  const int a = normal ? attr : attr2;
  const int hot = normal ? hot_attr : hi_hot_attr;
  // Before the first open there is no copy yet: show the caller's text.
  const std::string_view text = static_cast<std::size_t>(item) < copies.size()
                                    ? std::string_view(copies[static_cast<std::size_t>(item)])
                                    : item_text(texts, item);
  MouseHidden hidden;
  put_hot_text(*this, 1, item + 1, prefix, hot, a);
  put_hot_text(*this, 6, item + 1, text, hot, a);
  // Column left + 2 is the blank between the brackets of the prefix, so the marker must be written
  // after the prefix or it would be wiped out.
  if (left + 2 < right) put_cell(left + 2, top + item, marked ? marker : ' ', a);
}

void ChoiceList::move_to(int item) {
  if (item == current || item < 0 || item >= count) return;
  // The old item is redrawn after the change, so that a radio group drops its marker there.
  const int old = current;
  current = item;
  draw_item(old, true);
  draw_item(current, false);
}

// Takes an absolute screen row: with top 5, row 7 is item 2. Rows outside the list give -1.
int ChoiceList::item_at_row(int row) const {
  const int item = row - top;
  return item >= 0 && item < count ? item : -1;
}

void ChoiceList::handle_event(Event& ev) {
  if (ev.type != EV_KEY || count <= 0) return;
  // Both ends wrap: up from item 0 goes to the last item, down from the last to item 0.
  if (ev.key == KEY_UP)
    move_to(current == 0 ? count - 1 : current - 1);
  else if (ev.key == KEY_DOWN)
    move_to(current >= count - 1 ? 0 : current + 1);
}

RadioGroup::RadioGroup(int col, int row, int hi_attr, int a, int hi_hot, int hot,
                       const char* const* t, int n, int* sel)
    : ChoiceList(col, row, hi_attr, a, hi_hot, hot, t, n), selected(sel) {
  // Six bytes: the five characters and the closing NUL.
  std::memcpy(prefix, " ( ) ", 6);
  marker = 0x04;  // ♦
  if (selected) {
    // The caller's index is the starting choice; one out of range becomes 0, in the caller's
    // variable as well.
    current = *selected;
    if (current < 0 || current >= count) {
      current = 0;
      *selected = 0;
    }
  }
}

void RadioGroup::draw_item(int item, bool normal) {
  // The marker follows the current item, so moving the focus is choosing.
  write_item(item, normal, item == current);
}

void RadioGroup::handle_event(Event& ev) {
  if (ev.type == EV_LEFT) {
    if (const int item = item_at_row(ev.row); item >= 0) move_to(item);
  } else {
    ChoiceList::handle_event(ev);
  }
  // Stored after each event, moved or not, which keeps the caller's index equal to `current`; an
  // empty list leaves it alone.
  if (selected && count > 0) *selected = current;
}

CheckGroup::CheckGroup(int col, int row, int hi_attr, int a, int hi_hot, int hot,
                       const char* const* t, int n, std::uint16_t* f)
    : ChoiceList(col, row, hi_attr, a, hi_hot, hot, t, n), flags(f) {
  std::memcpy(prefix, " [ ] ", 6);
  marker = 'X';
}

void CheckGroup::draw_item(int item, bool normal) {
  // A flag of 0 means marked and any other value unmarked; without flags no item shows a marker.
  write_item(item, normal, flags && item >= 0 && item < count && flags[item] == 0);
}

void CheckGroup::toggle(int item) {
  // Does not check the index, so callers pass one already in range. Any non-zero flag turns to 0,
  // and 0 turns to 1.
  if (flags) flags[item] = flags[item] == 0 ? 1 : 0;
}

void CheckGroup::handle_event(Event& ev) {
  if (count <= 0) return;
  if (ev.type == EV_CHAR && ev.key == CH_SPACE) {
    toggle(current);
    draw_item(current, false);
  } else if (ev.type == EV_LEFT) {
    const int item = item_at_row(ev.row);
    if (item < 0) return;
    toggle(item);
    // The old item can be redrawn before `current` changes, unlike in move_to, because its marker
    // depends on its flag and not on the focus.
    if (item != current) draw_item(current, true);
    current = item;
    draw_item(current, false);
  } else {
    ChoiceList::handle_event(ev);
  }
}

RadioGroup* radio_init(int col, int row, int hi_attr, int attr, int hi_hot_attr, int hot_attr,
                       const char* const* texts, int count, int* selected) {
  return new RadioGroup(col, row, hi_attr, attr, hi_hot_attr, hot_attr, texts, count, selected);
}

CheckGroup* check_init(int col, int row, int hi_attr, int attr, int hi_hot_attr, int hot_attr,
                       const char* const* texts, int count, std::uint16_t* flags) {
  return new CheckGroup(col, row, hi_attr, attr, hi_hot_attr, hot_attr, texts, count, flags);
}
