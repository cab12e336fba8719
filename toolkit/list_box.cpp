/*
 * Shows a caller's strings as a scrolling list with a cursor row, optional marks and a sideways
 * offset. Keys and clicks are turned into moves sent to the owner window if there is one, and come
 * back through set_v, scroll_v and scroll_h, which end in move_to or redraw. The list copies
 * neither strings, marks nor count, so these must outlive it. Since the count can change at any
 * time, sync() compares it with the one last drawn before positions are used to draw or move.
 */
#include "toolkit/list_box.h"

#include <algorithm>
#include <string_view>

#include "platform/console/conio.h"
#include "toolkit/screen.h"

ListBox::ListBox(int l, int t, int r, int b, int marked_attr, int a, int cur_attr,
                 int marked_cur_attr, const char* const* tx, std::uint16_t* mk, const int* n,
                 Callback cb)
    : cursor_attr(cur_attr),
      marked_cursor_attr(marked_cur_attr),
      count(n),
      texts(tx),
      marks(mk),
      rows(b - t + 1) {
  left = l, top = t, right = r, bottom = b;
  attr = a;
  attr2 = marked_attr;
  callback = std::move(cb);
}

int ListBox::items() const {
  return count && texts && *count > 0 ? *count : 0;
}

int ListBox::cursor_item() const {
  const int n = items();
  // Clamped here as well, so the answer is a valid item even if the count shrank after the last
  // redraw.
  return n > 0 ? std::clamp(first + cursor_row - 1, 0, n - 1) : -1;
}

void ListBox::keep_in_range() {
  const int n = items();
  const int shown = std::max(rows, 1);
  if (n == 0) {
    first = 0;
    cursor_row = 1;
    return;
  }
  // With 10 rows, first 20 and cursor_row 5, a count that drops to 12 gives item 11, first 2 and
  // cursor_row 10.
  const int item = std::clamp(first + cursor_row - 1, 0, n - 1);
  // A list that got shorter keeps its last page full.
  first = std::clamp(first, 0, std::max(n - shown, 0));
  if (item < first) first = item;
  if (item > first + shown - 1) first = item - shown + 1;
  cursor_row = item - first + 1;
}

void ListBox::sync() {
  // Only the count is compared: strings replaced by the same number of others are not noticed, and
  // the caller must draw again.
  if (items() == drawn_count_) return;
  redraw();
}

void ListBox::draw_row(int item, int row) {
  // A mark word of 0 means marked; a null marks table leaves each item unmarked.
  const bool marked = marks && marks[item] == 0;
  int a = marked ? attr2 : attr;
  if (has_focus && row == cursor_row) a = marked ? marked_cursor_attr : cursor_attr;
  const char* t = texts[item];
  const std::string_view text = t ? std::string_view(t) : std::string_view();
  MouseHidden hidden;
  fill_rect(left, top + row - 1, right, top + row - 1, ' ', a);
  // The row is first filled with blanks in its colour, because the text written over it may be
  // shorter than the row or missing.
  conio::textattr(a);
  // A line shorter than the offset shows nothing.
  if (static_cast<std::size_t>(offset) < text.size())
    put_text_clipped(*this, 1, row, text, static_cast<std::size_t>(offset));
}

void ListBox::redraw() {
  // Must come before the rows are drawn, as it may change first and cursor_row.
  keep_in_range();
  const int n = items();
  drawn_count_ = n;
  for (int row = 1; row <= rows; ++row) {
    const int item = first + row - 1;
    if (item < n) {
      draw_row(item, row);
    } else {
      MouseHidden hidden;
      fill_rect(left, top + row - 1, right, top + row - 1, ' ', attr);
    }
  }
}

void ListBox::draw() {
  Window::draw();
  first = 0;
  cursor_row = 1;
  offset = 0;  // the bars start at 0 too
  // With 0 recorded, an empty list that gains items later is redrawn by the next sync().
  drawn_count_ = 0;
  if (items() > 0) redraw();
}

void ListBox::focus() {
  Window::focus();
  // Set before any row is drawn, since draw_row() uses the cursor colours only while it is true.
  has_focus = true;
  sync();
  if (items() > 0) draw_row(cursor_item(), cursor_row);
}

void ListBox::unfocus() {
  has_focus = false;
  sync();
  if (items() > 0) draw_row(cursor_item(), cursor_row);
}

void ListBox::move_to(int target) {
  const int n = items();
  if (n == 0) return;
  // Positions and screen must agree with the present count before the target is compared with the
  // visible page.
  sync();
  target = std::clamp(target, 0, n - 1);
  const int current = cursor_item();
  if (target == current) return;
  const int shown = std::max(rows, 1);
  // A target outside the page becomes its first or last row: with 10 rows and first 0, moving to
  // item 12 sets first to 3 and cursor_row to 10.
  if (target < first) {
    first = target;
    cursor_row = 1;
    redraw();
  } else if (target > first + shown - 1) {
    first = target - shown + 1;
    cursor_row = shown;
    redraw();
  } else {
    const int old_row = cursor_row;
    // cursor_row changes before both rows are drawn, so the old row loses the cursor colour and
    // the new one gets it.
    cursor_row = target - first + 1;
    draw_row(current, old_row);
    draw_row(target, cursor_row);
  }
}

void ListBox::scroll_v(int n) {
  if (items() == 0) return;
  sync();
  move_to(cursor_item() + n);
}

void ListBox::set_v(int n) { move_to(n); }

void ListBox::scroll_h(int n) {
  // A step too far stops at the limit, 0 or widest - 1, whereas set_h() ignores a position out of
  // range.
  const int moved = std::clamp(offset + n, 0, std::max(widest - 1, 0));
  if (moved == offset) return;
  offset = moved;
  if (items() > 0) redraw();
}

void ListBox::set_h(int n) {
  if (n < 0 || n >= widest || n == offset) return;
  offset = n;
  if (items() > 0) redraw();
}

void ListBox::toggle_mark(int item) {
  // Callers check that marks is not null and the item is valid. Any nonzero word becomes 0, so
  // only 0 and 1 are written.
  marks[item] = marks[item] == 0 ? 1 : 0;
}

void ListBox::call_back(Event& ev) {
  // Copied: the callback may end the dialog or replace the list's callback.
  Callback cb = callback;
  if (cb) cb(client_data ? client_data : this, ev);
}

void ListBox::handle_event(Event& ev) {
  sync();
  const int n = items();
  if (n == 0) return;
  // Both rows are screen rows: with first 5 and top 3, a click on row 4 means item 6.
  const int row_item = first + ev.row - top;
  const bool on_item = ev.row >= top && ev.row <= bottom && ev.col >= left && ev.col <= right &&
                       row_item < n;
  switch (ev.type) {
    case EV_LEFT:
      // Goes through the owner so that the scroll bars move too.
      if (on_item && row_item != cursor_item()) mover().set_v(row_item);
      return;
    case EV_RIGHT:
      if (marks && on_item) {
        toggle_mark(row_item);
        // A right click leaves the cursor where it is, so only the clicked row is redrawn.
        draw_row(row_item, row_item - first + 1);
        call_back(ev);
      }
      return;
    case EV_CHAR:
    case EV_KEY:
      break;
    default:
      return;
  }
  switch (ev.key) {
    case CH_ENTER:
      call_back(ev);
      break;
    case KEY_HOME:
      mover().set_v(0);
      break;
    case KEY_END:
      mover().set_v(n - 1);
      break;
    case KEY_UP:
      mover().scroll_v(-1);
      break;
    case KEY_DOWN:
      mover().scroll_v(1);
      break;
    case KEY_PGUP:
      mover().scroll_v(-8);
      break;
    case KEY_PGDN:
      mover().scroll_v(8);
      break;
    case KEY_LEFT:
      mover().scroll_h(-1);
      break;
    case KEY_RIGHT:
      mover().scroll_h(1);
      break;
    case KEY_INS:
      if (!marks) break;
      toggle_mark(cursor_item());
      // On the last item a step down would move nothing and redraw nothing, so the row is drawn
      // here to show its new mark. Elsewhere the move itself redraws the row it leaves.
      if (cursor_item() == n - 1)
        draw_row(cursor_item(), cursor_row);
      else
        mover().scroll_v(1);
      // Runs after the step down, so the callback finds the cursor on the item after the one just
      // toggled.
      call_back(ev);
      break;
    default:
      break;
  }
}

ListBox* listbox_init(int left, int top, int right, int bottom, int marked_attr, int attr,
                      int cursor_attr, int marked_cursor_attr, const char* const* texts,
                      std::uint16_t* marks, const int* count, Callback callback) {
  return new ListBox(left, top, right, bottom, marked_attr, attr, cursor_attr, marked_cursor_attr,
                     texts, marks, count, std::move(callback));
}

ListBox* listbox_init_text(int left, int top, int right, int bottom, int attr, int cursor_attr,
                           const char* const* texts, const int* count, int widest) {
  // Both item colours and both cursor colours are the same, since without marks there is nothing
  // to tell apart.
  ListBox* list = new ListBox(left, top, right, bottom, attr, attr, cursor_attr, cursor_attr,
                              texts, nullptr, count, nullptr);
  list->widest = widest;
  return list;
}

int listbox_selected_index(const ListBox& list) { return list.cursor_item(); }

const char* listbox_selected_text(const ListBox& list) {
  const int item = list.cursor_item();
  // The pointer is the caller's own string, valid only as long as the caller keeps it.
  const char* t = item >= 0 ? list.texts[item] : nullptr;
  return t ? t : "";
}
