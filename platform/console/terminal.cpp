/*
 * Runs the full-screen side of the console through ncurses. open() starts curses, fills a table of
 * colour pairs and stores the bytes that undo the screen; after that put() and set_cursor() change
 * only curses' own window, and flush() sends the differences to the terminal. leave() and enter()
 * switch between the full screen and the normal one, with active_ telling which is current.
 * Drawing on the normal screen bypasses curses and writes terminfo sequences straight to the
 * descriptor, so stdio is flushed first to keep the output in order.
 */
#include "platform/console/terminal.h"

// Both macros must come before curses.h: this one makes it declare the wide-character calls such
// as setcchar, the next stops it from defining macros with common names such as clear.
#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>

#include "platform/console/cp866.h"

namespace conio {

namespace {

// CGA colour number to the terminal's (ANSI order: red and blue swapped, cyan and brown too).
constexpr short kCgaToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr const char* kMouseOn = "\033[?1000h\033[?1002h\033[?1006h";
constexpr const char* kMouseOff = "\033[?1006l\033[?1002l\033[?1000l";

void write_all(const char* s, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(STDOUT_FILENO, s, n);
    if (w <= 0) return;
    s += w;
    n -= static_cast<std::size_t>(w);
  }
}
void write_all(const std::string& s) { write_all(s.data(), s.size()); }

// An absent capability (null) and a name that is no string capability (-1) both become an empty
// string, so callers can join results without checking.
std::string cap(const char* name) {
  char* s = tigetstr(const_cast<char*>(name));
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return s;
}

// ncursesw needs a UTF-8 locale to write the glyphs.
void use_utf8_locale() {
  std::setlocale(LC_CTYPE, "");
  const char* cs = nl_langinfo(CODESET);
  if (cs == nullptr || std::strcmp(cs, "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

}  // namespace

std::unique_ptr<Terminal> Terminal::open(bool mouse, std::string* error) {
  use_utf8_locale();
  // newterm reports failure by returning null, where initscr would end the process.
  SCREEN* scr = newterm(nullptr, stdout, stdin);
  if (scr == nullptr) {
    if (error) *error = "cannot start the terminal (TERM unknown?)";
    return nullptr;
  }
  set_term(scr);
  std::unique_ptr<Terminal> t(new Terminal);
  t->mouse_ = mouse;
  raw();
  noecho();
  nonl();
  typeahead(-1);  // input is read by platform/input, never by curses
  intrflush(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  if (has_colors()) {
    start_color();
    t->colour_ = true;
    t->full_colour_ = COLORS >= 16 && COLOR_PAIRS >= 129;
    // Pair 0 is the terminal's own colours, so the pairs start at 1 where there are enough.
    const int fgs = t->full_colour_ ? 16 : 8;
    t->pair_base_ = COLOR_PAIRS > 8 * fgs ? 1 : 0;
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < fgs; ++fg) {
        const short f = static_cast<short>(kCgaToAnsi[fg & 7] + (fg & 8));
        // With 16 foregrounds, attribute 0x1E has bg 1 and fg 14: pair 1 + 16 + 14 = 31,
        // foreground 3 + 8 = 11, background 4. pair_for() must keep to the same formula.
        const short p = static_cast<short>(t->pair_base_ + bg * fgs + fg);
        // With base 0, black on black falls on pair 0 and is left as it is.
        if (p > 0 && p < COLOR_PAIRS) init_pair(p, f, kCgaToAnsi[bg]);
      }
  }
  // Built in advance because tigetstr may not be called from a signal handler, which can still
  // write ready-made bytes.
  t->leave_bytes_ = std::string(kMouseOff) + cap("sgr0") + cap("cnorm") + cap("rmcup");
  t->active_ = true;
  t->mouse_on();
  return t;
}

Terminal::~Terminal() {
  if (active_) leave();
}

// With only 8 foregrounds the bright bit turns into bold: 0x1E gives pair_base_ + 8 + 6 plus
// A_BOLD. Without colour, any background but black becomes reverse video.
int Terminal::pair_for(std::uint8_t attr, unsigned* extra) const {
  const int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  *extra = (attr & 0x80) ? A_BLINK : 0;
  if (!colour_) {
    if (bg != 0) *extra |= A_REVERSE;
    if (fg & 8) *extra |= A_BOLD;
    return 0;
  }
  if (full_colour_) return pair_base_ + bg * 16 + fg;
  if (fg & 8) *extra |= A_BOLD;
  return pair_base_ + bg * 8 + (fg & 7);
}

void Terminal::put(int col, int row, Cell cell) {
  // On a terminal smaller than the 80x25 buffer, the cells beyond its edge are dropped.
  if (row > LINES || col > COLS) return;
  unsigned extra = 0;
  const int pair = pair_for(cell.attr, &extra);
  wchar_t wch[2] = {static_cast<wchar_t>(cp866::kToUnicode[cell.ch]), 0};
  cchar_t cc;
  setcchar(&cc, wch, extra, static_cast<short>(pair), nullptr);
  mvwadd_wch(stdscr, row - 1, col - 1, &cc);
}

void Terminal::set_cursor(int col, int row, CursorShape shape) {
  curs_set(shape == CursorShape::hidden ? 0 : shape == CursorShape::normal ? 1 : 2);
  wmove(stdscr, std::min(row, LINES) - 1, std::min(col, COLS) - 1);
}

void Terminal::flush() {
  wnoutrefresh(stdscr);
  doupdate();
}

void Terminal::mouse_on() {
  if (mouse_) write_all(kMouseOn, std::strlen(kMouseOn));
}

void Terminal::leave() {
  if (!active_) return;
  if (mouse_) write_all(kMouseOff, std::strlen(kMouseOff));
  curs_set(1);
  endwin();
  std::fflush(stdout);
  active_ = false;
}

void Terminal::enter() {
  if (active_) return;
  reset_prog_mode();
  // Other output may have changed the terminal since leave(), so curses must repaint everything
  // instead of sending differences against a stale picture.
  clearok(stdscr, TRUE);
  wnoutrefresh(stdscr);
  doupdate();
  mouse_on();
  active_ = true;
}

void Terminal::resize() {
  winsize ws{};
  // A reported size of zero is ignored and curses keeps the size it has.
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    resizeterm(ws.ws_row, ws.ws_col);
  werase(stdscr);
  clearok(stdscr, TRUE);
}

void Terminal::bell() { beep(); }

void Terminal::clear_normal_screen() {
  // While the full screen is active the flag stays set, so a call after leave() still clears.
  if (!normal_screen_drawn_ || active_) return;
  normal_screen_drawn_ = false;
  std::fflush(stdout);
  write_all(cap("sgr0") + cap("clear"));
}

void Terminal::draw_on_normal_screen(const VideoBuffer& v) {
  normal_screen_drawn_ = true;
  std::string out = cap("clear");
  const int colors = tigetnum(const_cast<char*>("colors"));
  const std::string setaf = cap("setaf"), setab = cap("setab"), sgr0 = cap("sgr0"),
                    bold = cap("bold"), cup = cap("cup");
  int last_attr = -1;
  for (int row = 1; row <= kRows; ++row) {
    if (!cup.empty()) out += tiparm(cup.c_str(), row - 1, 0);
    for (int col = 1; col <= kCols; ++col) {
      const Cell c = v.get(col, row);
      if (c.attr != last_attr && !setaf.empty() && !setab.empty()) {
        const int fg = c.attr & 0x0F, bg = (c.attr >> 4) & 7;
        // sgr0 also ends the bold of the previous cell, and it resets the colours, so both are set
        // again after it.
        out += sgr0;
        if ((fg & 8) && colors < 16) out += bold;
        const int f = kCgaToAnsi[fg & 7] + (colors >= 16 ? (fg & 8) : 0);
        out += tiparm(setaf.c_str(), f);
        out += tiparm(setab.c_str(), kCgaToAnsi[bg]);
        last_attr = c.attr;
      }
      cp866::append_utf8(out, c.ch);
    }
  }
  out += sgr0;
  if (!cup.empty()) out += tiparm(cup.c_str(), v.cursor_row() - 1, v.cursor_col() - 1);
  std::fflush(stdout);
  write_all(out);
}

}  // namespace conio
