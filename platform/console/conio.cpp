// conio over the video buffer: the window, the current attribute and the cursor.
#include "platform/console/conio.h"

#include <cstring>

#include "platform/console/backend.h"
#include "platform/console/video.h"

namespace conio {

namespace {

// The window edges are absolute, 1-based and inclusive, and window() stores only rectangles that
// lie on the screen and hold at least one cell. The cursor is not kept here: it lives in the video
// buffer in absolute coordinates, so relative positions are worked out from left and top.
struct State {
  int left = 1, top = 1, right = kCols, bottom = kRows;
  std::uint8_t attr = 0x07;
  bool wrap_scroll = true;
};

State& state() {
  static State s;
  return s;
}

bool on_screen(int col, int row) { return col >= 1 && col <= kCols && row >= 1 && row <= kRows; }

// Moves the window's rows up by one and blanks its last row in the current attribute.
void scroll_window_up() {
  State& s = state();
  VideoBuffer& v = video();
  // Going from the top down reads each row before it is overwritten; the reverse order would smear
  // the bottom row over the whole window.
  for (int row = s.top; row < s.bottom; ++row)
    for (int col = s.left; col <= s.right; ++col) v.set(col, row, v.get(col, row + 1));
  for (int col = s.left; col <= s.right; ++col) v.set(col, s.bottom, Cell{' ', s.attr});
}

// Line feed at the cursor: down one row, scrolling the window at its bottom when allowed.
void line_feed(int& row) {
  State& s = state();
  // On the bottom row with scrolling off, row stays as it is, so later output overwrites that same
  // row. Only the caller's copy changes here; putch stores it.
  if (row < s.bottom) {
    ++row;
  } else if (s.wrap_scroll) {
    scroll_window_up();
  }
}

}  // namespace

void window(int left, int top, int right, int bottom) {
  if (!on_screen(left, top) || !on_screen(right, bottom) || left > right || top > bottom) return;
  State& s = state();
  s.left = left, s.top = top, s.right = right, s.bottom = bottom;
  // Moving the cursor to the new corner keeps it inside the window, which the edge tests in putch
  // rely on.
  video().set_cursor(left, top);
}

void gotoxy(int x, int y) {
  State& s = state();
  // With the window's corner at column 10, row 5, gotoxy(3, 2) gives column 12, row 6.
  const int col = s.left + x - 1, row = s.top + y - 1;
  if (x < 1 || y < 1 || col > s.right || row > s.bottom) return;
  video().set_cursor(col, row);
}

int wherex() { return video().cursor_col() - state().left + 1; }
int wherey() { return video().cursor_row() - state().top + 1; }

void textattr(int attr) { state().attr = static_cast<std::uint8_t>(attr); }
void textcolor(int color) {
  State& s = state();
  // Bits 4-6 are kept and blink is replaced too, so a colour without 0x80 switches blinking off.
  s.attr = static_cast<std::uint8_t>((s.attr & 0x70) | (color & 0x8F));
}
void textbackground(int color) {
  State& s = state();
  // Blink and the low nibble survive. Only three bits of the colour count: 9 shifts to 90h and is
  // masked to 10h, the same as 1.
  s.attr = static_cast<std::uint8_t>((s.attr & 0x8F) | ((color << 4) & 0x70));
}

void putch(int ch) {
  State& s = state();
  VideoBuffer& v = video();
  detail::mark_used();
  int col = v.cursor_col(), row = v.cursor_row();
  const auto byte = static_cast<std::uint8_t>(ch);
  switch (byte) {
    case 0x07:
      detail::bell();
      break;
    case 0x08:
      // The cursor stops at the window's left edge, and the cell it moves onto is not erased.
      if (col > s.left) --col;
      break;
    case 0x0A:
      // The column is kept, so starting a new line takes 0Dh as well as 0Ah.
      line_feed(row);
      break;
    case 0x0D:
      col = s.left;
      break;
    default:
      v.set(col, row, Cell{byte, s.attr});
      // Wrapping happens as soon as the last column is filled, so a glyph in the window's bottom
      // right cell scrolls at once when scrolling is on.
      if (++col > s.right) {
        col = s.left;
        line_feed(row);
      }
      break;
  }
  v.set_cursor(col, row);
}

void cputs(std::string_view text) {
  for (char c : text) putch(static_cast<unsigned char>(c));
}

void clrscr() {
  State& s = state();
  detail::mark_used();
  for (int row = s.top; row <= s.bottom; ++row)
    for (int col = s.left; col <= s.right; ++col) video().set(col, row, Cell{' ', s.attr});
  video().set_cursor(s.left, s.top);
}

void clreol() {
  State& s = state();
  detail::mark_used();
  const int row = video().cursor_row();
  for (int col = video().cursor_col(); col <= s.right; ++col) video().set(col, row, Cell{' ', s.attr});
}

bool gettext(int left, int top, int right, int bottom, void* dest) {
  if (left > right || top > bottom) return false;
  auto* out = static_cast<std::uint8_t*>(dest);
  for (int row = top; row <= bottom; ++row)
    for (int col = left; col <= right; ++col, out += 2) {
      // The loop header still advances out for a skipped cell, so later cells keep their offsets
      // and the skipped bytes in dest stay untouched. dest therefore needs room for the full
      // rectangle: columns 79 to 82 take 8 bytes a row, of which 4 are written.
      if (!on_screen(col, row)) continue;
      const Cell c = video().get(col, row);
      out[0] = c.ch;
      out[1] = c.attr;
    }
  return true;
}

bool puttext(int left, int top, int right, int bottom, const void* src) {
  if (left > right || top > bottom) return false;
  detail::mark_used();
  const auto* in = static_cast<const std::uint8_t*>(src);
  for (int row = top; row <= bottom; ++row)
    for (int col = left; col <= right; ++col, in += 2)
      if (on_screen(col, row)) video().set(col, row, Cell{in[0], in[1]});
  return true;
}

void gettextinfo(TextInfo* info) {
  const State& s = state();
  *info = TextInfo{s.left, s.top, s.right, s.bottom, s.attr, wherex(), wherey()};
}

void setcursortype(CursorShape shape) { video().set_cursor_shape(shape); }

void set_wrap_scroll(bool on) { state().wrap_scroll = on; }

Cell read_cell(int col, int row) { return video().get(col, row); }

void reset_screen() {
  state() = State{};
  video().clear();
}

}  // namespace conio
