// The screen layer of ganvik: console output with the mouse cursor hidden, the mouse driver,
// the framed test screen, the bottom-line prompts, the key-or-click reader and the stop pop-up.
#include <array>
#include <cstdarg>

#include "ganvik/ganvik.h"
#include "ganvik/test_screen.h"
#include "platform/console/conio.h"
#include "platform/console/cp866.h"
#include "platform/input/keyboard.h"
#include "platform/input/service.h"

namespace ganvik {

namespace {

constexpr int kBlack = 0, kBlue = 1, kRed = 4, kMagenta = 5, kBrown = 6, kLightGrey = 7,
              kYellow = 14;
// Packs a text attribute with the background in bits 4 to 6 and the foreground below: attr(kRed,
// kLightGrey) is 7 << 4 | 4 = 0x74. The mask keeps bit 7 clear.
constexpr int attr(int fg, int bg) { return (bg & 7) << 4 | fg; }

// One saved copy of the whole screen for the test screen.
std::array<std::uint8_t, conio::kCols * conio::kRows * 2> g_saved_screen;
// There is one slot for the screen and its window state, so a second test_screen_open before
// test_screen_close overwrites what the first one saved.
conio::TextInfo g_saved_info{};

// The window is set before the cursor, because curx and cury count from the window's corner.
void restore_info(const conio::TextInfo& info) {
  conio::window(info.winleft, info.wintop, info.winright, info.winbottom);
  conio::textattr(info.attribute);
  conio::gotoxy(info.curx, info.cury);
}

// Writes a string of the width of the current window, so that it ends the row itself.
void put_row(std::string_view cp866_text) { mscr_cputs(cp866_text); }

std::string repeat(std::string_view cp866_piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += cp866_piece;
  return s;
}

}  // namespace

// --- output ---------------------------------------------------------------------------------

void mscr_clreol() {
  mouse_hide();
  conio::clreol();
  mouse_show();
}

void mscr_clrscr() {
  mouse_hide();
  conio::clrscr();
  mouse_show();
}

// A text-mode mouse cursor is drawn in the character cells, so it is taken off before the write
// and put back after; otherwise the driver could later restore an old cell over the new text.
void mscr_cputs(std::string_view cp866_text) {
  mouse_hide();
  conio::cputs(cp866_text);
  mouse_show();
}

void mscr_putch(int ch) {
  mouse_hide();
  conio::putch(ch);
  mouse_show();
}

void mscr_printf(const char* cp866_format, ...) {
  char buffer[500];
  va_list args;
  va_start(args, cp866_format);
  const int n = std::vsnprintf(buffer, sizeof buffer, cp866_format, args);
  va_end(args);
  if (n < 0) return;
  // vsnprintf returns the length the whole text would have had: 600 bytes of text give n = 600
  // while the buffer holds 499, so the view is cut there.
  mscr_cputs(std::string_view(buffer, static_cast<std::size_t>(n) < sizeof buffer ? n : sizeof buffer - 1));
}

bool mscr_puttext(int left, int top, int right, int bottom, const void* src) {
  mouse_hide();
  const bool ok = conio::puttext(left, top, right, bottom, src);
  mouse_show();
  return ok;
}

bool mscr_gettext(int left, int top, int right, int bottom, void* dest) {
  mouse_hide();
  const bool ok = conio::gettext(left, top, right, bottom, dest);
  mouse_show();
  return ok;
}

// --- mouse ----------------------------------------------------------------------------------

std::uint16_t mouse_present = 0;

namespace {
mouse::Regs mouse_call(std::uint16_t fn, std::uint16_t bx = 0, std::uint16_t cx = 0,
                       std::uint16_t dx = 0) {
  mouse::Regs r;
  r.ax = fn, r.bx = bx, r.cx = cx, r.dx = dx;
  mouse::int33(r);
  return r;
}
}  // namespace

// Has to run before the other mouse calls take effect: mouse_present starts at 0, and they do
// nothing until the driver has answered here with a non-zero ax.
std::uint16_t mouse_reset() {
  mouse_present = mouse_call(0).ax;
  return mouse_present;
}

void mouse_show() {
  if (mouse_present) mouse_call(1);
}

// The driver counts hides, so a hide needs its matching show or the cursor stays off.
void mouse_hide() {
  if (mouse_present) mouse_call(2);
}

std::uint16_t mouse_get_state(int* col_px, int* row_px) {
  if (!mouse_present) {
    *col_px = *row_px = 0;
    return 0;
  }
  const mouse::Regs r = mouse_call(3);
  *col_px = r.cx, *row_px = r.dx;
  return r.bx;
}

void mouse_set_position(int col_px, int row_px) {
  if (mouse_present)
    mouse_call(4, 0, static_cast<std::uint16_t>(col_px), static_cast<std::uint16_t>(row_px));
}

namespace {
std::uint16_t press_or_release(std::uint16_t fn, int button, int* count, int* col_px,
                               int* row_px) {
  if (!mouse_present) {
    *count = *col_px = *row_px = 0;
    return 0;
  }
  // Halving turns a button mask into the driver's button number: left 1 gives 0, right 2 gives 1.
  // The driver clears the count it reports, so a second query sees just newer events.
  const mouse::Regs r = mouse_call(fn, static_cast<std::uint16_t>(button / 2));
  *count = r.bx, *col_px = r.cx, *row_px = r.dx;
  return r.ax;
}
}  // namespace

std::uint16_t mouse_get_presses(int button, int* count, int* col_px, int* row_px) {
  return press_or_release(5, button, count, col_px, row_px);
}

std::uint16_t mouse_get_releases(int button, int* count, int* col_px, int* row_px) {
  return press_or_release(6, button, count, col_px, row_px);
}

void mouse_set_columns(int least, int greatest) {
  if (mouse_present)
    mouse_call(7, 0, static_cast<std::uint16_t>(least), static_cast<std::uint16_t>(greatest));
}

void mouse_set_rows(int least, int greatest) {
  if (mouse_present)
    mouse_call(8, 0, static_cast<std::uint16_t>(least), static_cast<std::uint16_t>(greatest));
}

// --- screens --------------------------------------------------------------------------------

void show_abort_hint() {
  conio::window(1, 25, 80, 25);
  conio::textattr(attr(kBlack, kLightGrey));
  mscr_clrscr();
  mscr_cputs("  Нажмите "_cpv);
  conio::textattr(attr(kRed, kLightGrey));
  mscr_cputs("Esc "_cpv);
  conio::textattr(attr(kBlack, kLightGrey));
  mscr_cputs("или правую клавишу мышки для завершения теста."_cpv);
}

// The window state and the screen are saved before show_abort_hint changes them. The test window
// then lies inside the frame, 60 columns wide when narrow is 1 and 70 otherwise.
void test_screen_open(int narrow) {
  conio::gettextinfo(&g_saved_info);
  mscr_gettext(1, 1, conio::kCols, conio::kRows, g_saved_screen.data());
  show_abort_hint();

  conio::window(1, 1, 80, 24);
  conio::textattr(attr(kYellow, kBlue));
  mscr_clrscr();
  // The frame fills the window to its last cell, which must not scroll it.
  conio::set_wrap_scroll(false);
  put_row("╔"_cpv);
  put_row(repeat("═"_cpv, 78));
  put_row("╗"_cpv);
  for (int row = 2; row <= 23; ++row) {
    conio::gotoxy(1, row);
    mscr_putch(0xBA);  // ║
    conio::gotoxy(80, row);
    mscr_putch(0xBA);
  }
  conio::gotoxy(1, 24);
  put_row("╚"_cpv);
  put_row(repeat("═"_cpv, 78));
  put_row("╝"_cpv);
  conio::set_wrap_scroll(true);

  if (narrow == 1) conio::window(10, 2, 69, 23);
  else conio::window(3, 2, 72, 23);
  conio::textattr(attr(kYellow, kBlue));
  conio::gotoxy(1, 1);
  conio::setcursortype(conio::CursorShape::normal);
}

void test_screen_close() {
  wait_any_key();
  conio::setcursortype(conio::CursorShape::hidden);
  restore_info(g_saved_info);
  mscr_puttext(1, 1, conio::kCols, conio::kRows, g_saved_screen.data());
}

// Borrows row 25 and puts it back with the window state. A pending stop request ends the wait at
// once, and abort_flag is not cleared here, so the caller can still ask abort_requested
// afterwards.
void wait_any_key() {
  conio::TextInfo info{};
  conio::gettextinfo(&info);
  std::array<std::uint8_t, conio::kCols * 2> row25{};
  mscr_gettext(1, 25, conio::kCols, 25, row25.data());
  conio::window(1, 25, 80, 25);
  conio::textattr(attr(kBlack, kMagenta));
  mscr_clrscr();
  mscr_cputs("      Для продолжения нажмите любую клавишу ..."_cpv);
  read_key_or_click();
  mscr_puttext(1, 25, conio::kCols, 25, row25.data());
  restore_info(info);
}

void show_test_title(std::string_view cp866_title) {
  conio::TextInfo info{};
  conio::gettextinfo(&info);
  conio::window(1, 1, 80, 25);
  // A CP866 character is one byte, so size() is the width in cells: a title of 38 puts the leading
  // " * " at column 40 - 19 = 21.
  conio::gotoxy(40 - static_cast<int>(cp866_title.size()) / 2, 1);
  mscr_cputs(" * "_cpv);
  mscr_cputs(cp866_title);
  mscr_cputs(" * "_cpv);
  restore_info(info);
}

// Returns the character code, the scan code when the low byte is 0 (Up gives 72), or a click
// packed as row and column. A click's row is at least 1, which keeps it above 0xFF and apart from
// the keys. A stop request reads as Esc.
int read_key_or_click() {
  for (;;) {
    if (abort_requested()) return 27;
    if (bios::key_peek() != 0) {
      const std::uint16_t key = bios::key_read();
      const int first = key & 0xFF;
      return first != 0 ? first : (key >> 8) & 0xFF;
    }
    int x = 0, y = 0;
    if (mouse_get_state(&x, &y) & 3) {
      // The loop refreshes x and y, so the position returned is that of the release. Pixels x =
      // 80, y = 16 give column 11, row 3, packed as 0x030B.
      while (mouse_get_state(&x, &y) & 3) {
      }  // the state call waits for the release
      return ((y / 8 + 1) << 8) + x / 8 + 1;
    }
    input::wait();
  }
}

void invert_current_line() {
  conio::TextInfo info{};
  conio::gettextinfo(&info);
  const int row = info.wintop + info.cury - 1;
  std::array<std::uint8_t, conio::kCols * 2> cells{};
  mscr_gettext(info.winleft, row, info.winright, row, cells.data());
  const int width = info.winright - info.winleft + 1;
  // Flips one background bit in the attribute bytes, which sit at the odd offsets: 0x70 becomes
  // 0x30, and a second call restores it. The cursor must stay on the same row between the two
  // calls.
  for (int i = 0; i < width; ++i) cells[static_cast<std::size_t>(2 * i + 1)] ^= 0x40;
  mscr_puttext(info.winleft, row, info.winright, row, cells.data());
}

// Once abort_flag is up, repeated calls keep answering 1; abort_popup is what takes it down.
int abort_requested() {
  input::service();  // keys typed while a test runs reach the stop filter
  if (abort_flag.load() != 0) return 1;
  int presses = 0, x = 0, y = 0;
  mouse_get_presses(2, &presses, &x, &y);
  if (presses > 0) {
    // The press counts once: wait for its release. (Only then: a state call takes a queued
    // left click's press, which the key reader must still see.)
    while (mouse_get_state(&x, &y) == 2) {
    }
    abort_flag = 1;
    return 1;
  }
  return 0;
}

int abort_popup() {
  // Cleared first, because read_key_or_click answers 27 while the flag is up and the pop-up would
  // close with 0 before the user could choose.
  abort_flag = 0;
  conio::TextInfo info{};
  conio::gettextinfo(&info);
  std::array<std::uint8_t, 20 * 6 * 2> saved{};
  mscr_gettext(3, 2, 22, 7, saved.data());
  conio::setcursortype(conio::CursorShape::hidden);

  std::array<std::uint8_t, 19 * 5 * 2> shadow{};
  mscr_gettext(4, 3, 22, 7, shadow.data());
  // Makes the background black and recolours the text: 0x1E becomes 0x0E ^ 0x09 = 0x07. The box
  // then covers this area except column 22 and row 7, which remain as its shadow.
  for (std::size_t i = 1; i < shadow.size(); i += 2)
    shadow[i] = static_cast<std::uint8_t>((shadow[i] & 0x0F) ^ 0x09);
  mscr_puttext(4, 3, 22, 7, shadow.data());

  conio::window(3, 2, 21, 6);
  conio::textbackground(kBrown);
  mscr_clrscr();
  // The rows are 19 cells wide and wrap by themselves; the added row 7 takes the cursor after the
  // fifth, so the box does not scroll.
  conio::window(3, 2, 21, 7);
  put_row("┌─────────────────┐"_cpv);
  put_row("│ Прервать подтест│"_cpv);
  put_row("│ Прервать тест   │"_cpv);
  put_row("│ Продолжение     │"_cpv);
  put_row("└─────────────────┘"_cpv);

  conio::window(4, 3, 20, 5);
  int row = 1;
  int answer = -1;
  while (answer < 0) {
    conio::gotoxy(1, row);
    invert_current_line();
    int key = read_key_or_click();
    invert_current_line();
    if (key & kClickFlag) {
      const int col = (key & 0xFF) - 4, clicked = (key >> 8) - 2;
      if (col < 0 || col > 16 || clicked < 1 || clicked > 3) continue;
      row = clicked;
      key = 13;
    }
    switch (key) {
      case 27:
        answer = 0;
        // The Esc that answered is not a new stop request.
        abort_flag = 0;
        break;
      case 72: row = row == 1 ? 3 : row - 1; break;
      case 80: row = row == 3 ? 1 : row + 1; break;
      case 13: answer = row == 3 ? 0 : row; break;
      default: break;
    }
  }

  restore_info(info);
  mscr_puttext(3, 2, 22, 7, saved.data());
  return answer;
}

// --- the screen the tests write on ---------------------------------------------------------

namespace {

class ProgramScreen final : public TestScreen {
 public:
  // Passing the text as an argument keeps a percent sign in it from being read as a format, and
  // the precision does without a terminating zero.
  void print(std::string_view text) override { mscr_printf("%.*s", int(text.size()), text.data()); }
  void clear_to_eol() override { mscr_clreol(); }
  // The ganvik:: prefix is needed: without it the member would call itself.
  bool abort_requested() override { return ganvik::abort_requested() != 0; }
  int abort_popup() override { return ganvik::abort_popup(); }
  void wait_any_key() override { ganvik::wait_any_key(); }
  void show_title(const char* title) override { show_test_title(title); }
  void log(std::string_view text) override {
    if (log_stream != nullptr) std::fwrite(text.data(), 1, text.size(), log_stream);
  }
  void show_zone(unsigned zone) override {
    conio::TextInfo info{};
    conio::gettextinfo(&info);
    conio::window(1, 1, 80, 25);
    // The label is drawn for zone 1 alone, so the count has to start there. It fills columns 69 to
    // 74, and the number follows at 75.
    if (zone == 1) {
      conio::gotoxy(69, 2);
      mscr_cputs(" Зона:"_cpv);
    }
    conio::gotoxy(75, 2);
    mscr_printf("%u", zone);
    restore_info(info);
  }
};

}  // namespace

TestScreen& program_test_screen() {
  static ProgramScreen screen;
  return screen;
}

}  // namespace ganvik
