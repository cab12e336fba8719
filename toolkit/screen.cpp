/*
 * Turns window rectangles and marked-up text into character and attribute cells on the console.
 * Single glyphs go through put_cell, which drops what is off the screen, while block operations
 * cut their rectangle with clip first. Coordinates are 1-based and edges inclusive. Console state
 * is shared between calls: several functions leave the console window, cursor or text attribute
 * changed, and put_text_clipped and put_char_at take their colour from the attribute last set.
 * save_screen and restore_screen work as a pair around the life of a window.
 */
#include "toolkit/screen.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/console/conio.h"
#include "toolkit/window.h"

namespace {

constexpr FrameChars kFrames[5] = {
    {0xC9, 0xBB, 0xC8, 0xBC, 0xBA, 0xCD},  // ╔ ╗ ╚ ╝ ║ ═
    {0xDA, 0xBF, 0xC0, 0xD9, 0xB3, 0xC4},  // ┌ ┐ └ ┘ │ ─
    {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB},  // █
    {0xD5, 0xB8, 0xD4, 0xBE, 0xB3, 0xCD},  // ╒ ╕ ╘ ╛ │ ═
    {0xD6, 0xB7, 0xD3, 0xBD, 0xBA, 0xC4},  // ╓ ╖ ╙ ╜ ║ ─ (never drawn)
};

// Both edges belong to the rectangle, so columns 3 to 5 have width 3. width and height are
// meaningful only when empty() is false.
struct Rect {
  int left, top, right, bottom;
  bool empty() const { return left > right || top > bottom; }
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

// The result can be empty when the rectangle lies wholly off the screen, so callers test empty()
// before they size a buffer or call the console.
Rect clip(int left, int top, int right, int bottom) {
  return {std::max(left, 1), std::max(top, 1), std::min(right, conio::kCols),
          std::min(bottom, conio::kRows)};
}

// Sets the attribute of every cell of a strip, keeping the characters.
void shade(int left, int top, int right, int bottom) {
  const Rect r = clip(left, top, right, bottom);
  if (r.empty()) return;
  // One row or one column at a time, at most 80 cells.
  std::array<unsigned char, 2 * conio::kCols> buf{};
  // Cells are pairs of bytes, character first, so the odd indexes are the attributes. Anything
  // taller than one row goes column by column, which keeps each piece within the buffer.
  if (r.height() == 1) {
    conio::gettext(r.left, r.top, r.right, r.bottom, buf.data());
    for (int i = 0; i < r.width(); ++i) buf[static_cast<std::size_t>(2 * i + 1)] = 0x07;
    conio::puttext(r.left, r.top, r.right, r.bottom, buf.data());
  } else {
    for (int col = r.left; col <= r.right; ++col) {
      conio::gettext(col, r.top, col, r.bottom, buf.data());
      for (int i = 0; i < r.height(); ++i) buf[static_cast<std::size_t>(2 * i + 1)] = 0x07;
      conio::puttext(col, r.top, col, r.bottom, buf.data());
    }
  }
}

// When nothing of the view is visible, the console window stays as it was.
void set_interior_window(const Window& v) {
  const Rect r = clip(v.left, v.top, v.right, v.bottom);
  if (!r.empty()) conio::window(r.left, r.top, r.right, r.bottom);
}

// The absolute column and row of a position of the current console window.
void window_origin(int& left, int& top) {
  conio::TextInfo ti{};
  conio::gettextinfo(&ti);
  left = ti.winleft;
  top = ti.wintop;
}

int current_attr() {
  conio::TextInfo ti{};
  conio::gettextinfo(&ti);
  return ti.attribute;
}

}  // namespace

// A style outside 0 to 4 uses the first row, which keeps the index inside the table.
const FrameChars& frame_chars(int style) {
  return kFrames[style >= 0 && style <= 4 ? style : 0];
}

// The position is absolute, whatever the console window is, and callers that write a run of cells
// keep track of the column themselves.
void put_cell(int col, int row, unsigned char ch, int attr) {
  if (col < 1 || col > conio::kCols || row < 1 || row > conio::kRows) return;
  const unsigned char cell[2] = {ch, static_cast<unsigned char>(attr)};
  conio::puttext(col, row, col, row, cell);
}

void fill_rect(int left, int top, int right, int bottom, unsigned char ch, int attr) {
  const Rect r = clip(left, top, right, bottom);
  if (r.empty()) return;
  // The text attribute stays set after this branch as well, whereas the other branch changes
  // neither the attribute nor the console window.
  if (ch == ' ') {
    conio::window(r.left, r.top, r.right, r.bottom);
    conio::textattr(attr);
    conio::clrscr();
    return;
  }
  std::vector<unsigned char> buf(static_cast<std::size_t>(2 * r.width() * r.height()));
  conio::gettext(r.left, r.top, r.right, r.bottom, buf.data());
  for (std::size_t i = 0; i < buf.size(); i += 2) {
    buf[i] = ch;
    buf[i + 1] = static_cast<unsigned char>(attr);
  }
  conio::puttext(r.left, r.top, r.right, r.bottom, buf.data());
}

void put_char_at(const Window&, int col, int row, unsigned char ch) {
  conio::gotoxy(col, row);
  int wl = 1, wt = 1;
  // The cursor is read back instead of reusing col and row, so the glyph lands where the cursor
  // really is.
  window_origin(wl, wt);
  put_cell(wl + conio::wherex() - 1, wt + conio::wherey() - 1, ch, current_attr());
}

// The caller sets the colour with textattr beforehand. Clipping follows clip_pos, not x: from
// column 10 a tab writes blanks in 10 to 15, then x is 16 and clip_pos 17, so each full tab makes
// the text stop one column earlier.
void put_text_clipped(const Window& v, int col, int row, std::string_view text, std::size_t first) {
  set_interior_window(v);
  const int attr = current_attr();
  const int y = v.top + row - 1;
  int x = v.left + col - 1;  // where the next cell goes
  int clip_pos = x;          // counts a tab as seven columns
  for (std::size_t i = first; i < text.size() && text[i] != '\0'; ++i) {
    if (clip_pos >= v.right) break;
    if (text[i] == '\t') {
      for (int k = 0; k < 6 && x < v.right; ++k) put_cell(x++, y, ' ', attr);
      clip_pos += 7;
    } else {
      put_cell(x++, y, static_cast<unsigned char>(text[i]), attr);
      ++clip_pos;
    }
  }
  // The cursor ends just after the last written cell, for callers that go on writing there.
  conio::gotoxy(x - v.left + 1, row);
}

namespace {
// curx counts from the window's left edge, so wl + x - 1 is the screen column. Unlike
// put_text_clipped, this fills the last column too.
void put_at_cursor(std::string_view text, int attr) {
  int wl = 1, wt = 1;
  window_origin(wl, wt);
  conio::TextInfo ti{};
  conio::gettextinfo(&ti);
  int x = ti.curx;
  for (char c : text) {
    if (c == '\0' || wl + x - 1 > ti.winright) break;
    put_cell(wl + x - 1, wt + ti.cury - 1, static_cast<unsigned char>(c), attr);
    ++x;
  }
  // After a full line x is one past the window, and the minimum keeps the cursor on the last
  // column.
  conio::gotoxy(std::min(x, ti.winright - wl + 1), ti.cury);
}
}  // namespace

void put_text_attr(const Window& v, std::string_view text) {
  // put_at_cursor gets its colour as an argument; setting the attribute here matters for the
  // clreol of the _eol form.
  conio::textattr(v.attr);
  put_at_cursor(text, v.attr);
}

void put_text_attr_eol(const Window& v, std::string_view text) {
  put_text_attr(v, text);
  conio::clreol();
}

// Counts shown characters: "~File" gives 4 and "a~~b" gives 3. It must read the marks as put_hot
// does, or labels get the wrong width.
int hot_text_width(std::string_view text) {
  int n = 0;
  for (std::size_t i = 0; i < text.size() && text[i] != '\0'; ++i) {
    if (text[i] != '~') {
      ++n;
    } else if (i + 1 < text.size() && text[i + 1] == '~') {
      ++n;
      ++i;
    }
  }
  return n;
}

std::string hot_literal(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    if (c == '~') out += '~';
  }
  return out;
}

namespace {
// limit is the first column not written. Past it the loop keeps counting, so the returned length
// covers the whole text even when it is clipped. "~Ok" draws O hot and k normal, moves x by 2 and
// returns 3.
int put_hot(int x, int y, int limit, std::string_view text, int hot_attr, int attr) {
  int len = 0;
  bool hot = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\0') break;
    ++len;
    if (c == '~' && !(i + 1 < text.size() && text[i + 1] == '~')) {
      hot = true;
      continue;
    }
    if (c == '~') ++i, ++len;  // "~~": one '~' shown
    if (x < limit) put_cell(x, y, static_cast<unsigned char>(c), hot ? hot_attr : attr);
    ++x;
    // A mark colours one character only.
    hot = false;
  }
  return len;
}
}  // namespace

int put_hot_text(const Window& v, int col, int row, std::string_view text, int hot_attr, int attr) {
  // put_hot needs neither this window nor the attribute; both stay in force for whatever is drawn
  // next.
  set_interior_window(v);
  conio::textattr(attr);
  return put_hot(v.left + col - 1, v.top + row - 1, v.right, text, hot_attr, attr);
}

int put_hot_text_abs(int col, int row, std::string_view text, int hot_attr, int attr) {
  return put_hot(col, row, conio::kCols + 1, text, hot_attr, attr);
}

// The frame lies one cell outside the window's rectangle, so left..right and top..bottom are all
// interior.
void draw_frame(const Window& w) {
  if (w.no_frame) return;
  const FrameChars& f = frame_chars(w.frame_style);
  const int a = w.frame_attr;
  conio::window(1, 1, conio::kCols, conio::kRows);
  const int l = w.left - 1, r = w.right + 1, t = w.top - 1, b = w.bottom + 1;
  put_cell(l, t, f.tl, a);
  put_cell(r, t, f.tr, a);
  put_cell(l, b, f.bl, a);
  put_cell(r, b, f.br, a);
  for (int x = std::max(w.left, 1); x <= std::min(w.right, conio::kCols); ++x) {
    put_cell(x, t, f.h, a);
    put_cell(x, b, f.h, a);
  }
  for (int y = std::max(w.top, 1); y <= std::min(w.bottom, conio::kRows); ++y) {
    put_cell(l, y, f.v, a);
    put_cell(r, y, f.v, a);
  }
  // The title comes after the top edge because it overwrites part of it. For an interior of
  // columns 10 to 29 and a text of 6 bytes, col is 10 + 10 - 3 - 1 = 16.
  if (w.title) {
    const Title& tt = *w.title;
    const int len = static_cast<int>(std::string_view(tt.text).size());
    const int col = w.left + (w.right - w.left + 2) / 2 - len / 2 - 1;
    put_hot_text_abs(col, t, tt.text, tt.hot_attr, tt.attr);
  }
}

void clear_interior(const Window& w) {
  fill_rect(w.left, w.top, w.right, w.bottom, static_cast<unsigned char>(w.fill), w.attr);
}

// The shadow is an L below and to the right, just outside the frame, or outside the interior when
// there is none. A framed window with columns 10 to 20 and rows 5 to 8 shades row 10 from column
// 11 to 22 and column 22 from row 5 to 10.
void draw_shadow(const ViewRect& r) {
  if (r.no_shadow) return;
  if (!r.no_frame) {
    shade(r.left + 1, r.bottom + 2, r.right + 2, r.bottom + 2);
    shade(r.right + 2, r.top, r.right + 2, r.bottom + 2);
  } else {
    shade(r.left + 1, r.bottom + 1, r.right + 1, r.bottom + 1);
    shade(r.right + 1, r.top + 1, r.right + 1, r.bottom + 1);
  }
}

// The clipped rectangle is stored with the cells, so restoring puts back exactly what was read. A
// rectangle off the screen leaves no cells, and restore_screen then writes nothing.
void save_screen(ViewRect& r, int left, int top, int right, int bottom) {
  const Rect c = clip(left, top, right, bottom);
  auto& s = r.saved;
  s.cells.clear();
  if (c.empty()) {
    s.left = s.top = 0;
    s.right = s.bottom = -1;
    return;
  }
  s.left = c.left, s.top = c.top, s.right = c.right, s.bottom = c.bottom;
  s.cells.resize(static_cast<std::size_t>(2 * c.width() * c.height()));
  conio::gettext(c.left, c.top, c.right, c.bottom, s.cells.data());
}

void restore_screen(ViewRect& r) {
  auto& s = r.saved;
  if (!s.cells.empty()) conio::puttext(s.left, s.top, s.right, s.bottom, s.cells.data());
  // Dropping the cells makes a second restore a no-op until save_screen runs again.
  s.cells.clear();
  s.cells.shrink_to_fit();
  s.right = s.bottom = -1;
}
