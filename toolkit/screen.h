// Screen primitives all views draw with. Every rectangle is clipped to the 80x25 screen, so a
// frame, shadow or title that sticks out is drawn as far as it is on the screen. Bytes are
// written as glyphs (a byte of a file name never acts as a control character).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class Window;
struct ViewRect;

// The glyphs of a frame style: top-left, top-right, bottom-left, bottom-right, vertical,
// horizontal (CP866).
struct FrameChars {
  unsigned char tl, tr, bl, br, v, h;
};
const FrameChars& frame_chars(int style);

// One cell at an absolute screen position; ignored off the screen.
void put_cell(int col, int row, unsigned char ch, int attr);

// Fills the rectangle (absolute) with the character in the attribute. For a blank the
// rectangle becomes the console window and is cleared (it stays the console window).
void fill_rect(int left, int top, int right, int bottom, unsigned char ch, int attr);

// Cursor to (col, row) of the current console window, then the character in the current
// attribute.
void put_char_at(const Window& v, int col, int row, unsigned char ch);

// The text from index `first` at (col, row) of the view's interior (the console window then),
// in the current attribute; stops at the end of the text or where the screen column reaches the
// view's right column (the last column stays unwritten). A tab is written as up to six blanks
// and counts seven columns towards the clip.
void put_text_clipped(const Window& v, int col, int row, std::string_view text, std::size_t first);

// The text at the cursor in the view's attribute; the _eol form then clears to the end of the
// line of the console window.
void put_text_attr(const Window& v, std::string_view text);
void put_text_attr_eol(const Window& v, std::string_view text);

// The text at (col, row) of the view's interior: '~' is not written and shows the next
// character in the hot attribute; "~~" shows one '~' as it is. Characters are written only left
// of the view's right column. Returns the length of the text, '~' marks included.
int put_hot_text(const Window& v, int col, int row, std::string_view text, int hot_attr, int attr);

// The same at an absolute position, clipped by the screen only (titles).
int put_hot_text_abs(int col, int row, std::string_view text, int hot_attr, int attr);

// Length of a text without its '~' marks.
int hot_text_width(std::string_view text);

// A name or a path for a text with hot marks (a message, a question): every '~' doubled, so that
// it shows as it is.
std::string hot_literal(std::string_view text);

// The three steps of drawing a window.
void draw_frame(const Window& w);
void clear_interior(const Window& w);
void draw_shadow(const ViewRect& r);

// Copies a rectangle out and back, clipped to the screen.
void save_screen(ViewRect& r, int left, int top, int right, int bottom);
void restore_screen(ViewRect& r);
