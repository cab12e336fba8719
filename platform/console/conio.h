// The 80x25 text console with the conio semantics the programs were written for.
//
// The screen is a video buffer of cells (CP866 byte, attribute byte); a fresh screen is blanks in
// attribute 07h. Coordinates are 1-based. `window` takes absolute screen coordinates;
// `gotoxy`, `wherex` and `wherey` are relative to the current window. Output wraps at the
// window's right edge and scrolls the window after its last cell unless scrolling is switched
// off; bytes 07h, 08h, 0Ah and 0Dh act (bell, back, line feed, return), every other byte is a
// glyph. gettext/puttext copy 2 bytes a cell (character, attribute) row by row over the
// requested rectangle; cells of it that lie off the screen are skipped, so a rectangle that
// sticks out is clipped rather than refused. They return false only for an empty rectangle
// (left > right or top > bottom).
//
// Drawing changes the buffer only; the back end (terminal or headless, see backend.h) shows it
// when the program waits for input or calls `refresh`.
#pragma once

#include <cstdint>
#include <string_view>

namespace conio {

inline constexpr int kCols = 80;
inline constexpr int kRows = 25;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// What Borland's gettextinfo reports: the window (absolute), the attribute and the cursor
// (relative to the window).
struct TextInfo {
  int winleft, wintop, winright, winbottom;
  std::uint8_t attribute;
  int curx, cury;
};

enum class CursorShape { hidden, normal, solid };

void window(int left, int top, int right, int bottom);  // ignored when outside the screen
void gotoxy(int x, int y);                               // ignored when outside the window
int wherex();
int wherey();
void textattr(int attr);
void textcolor(int color);       // low nibble (and the blink bit 0x80) of the attribute
void textbackground(int color);  // bits 4-6 of the attribute
void putch(int ch);
void cputs(std::string_view cp866_text);
void clrscr();   // clears the window in the current attribute, cursor to (1,1)
void clreol();   // clears from the cursor to the window's right edge
bool gettext(int left, int top, int right, int bottom, void* dest);
bool puttext(int left, int top, int right, int bottom, const void* src);
void gettextinfo(TextInfo* info);
void setcursortype(CursorShape shape);
void set_wrap_scroll(bool on);  // Borland's _wscroll: scrolling after the last cell

// Reading the screen back (tests, the register display, shadows).
Cell read_cell(int col, int row);  // blank/07h outside the screen

// Shows the buffer now (the input wait does this by itself).
void refresh();

}  // namespace conio
