// A small program of the console: a framed box with Cyrillic text in colour that shows each
// key and click it reads. Esc ends it; F5 starts a pretend long operation that Esc stops.
#include <cstdio>
#include <string>

#include "platform/console/backend.h"
#include "platform/console/conio.h"
#include "platform/console/cp866.h"
#include "platform/input/keyboard.h"

namespace {

// main draws the box once, then loops over one input at a time: a waiting key goes first, the
// mouse is looked at when there is none, and input::wait is reached when both are idle. frame
// leaves the window on the inside of the box, so the rows given to show count from there until
// main sets the full screen again.
constexpr int kLeft = 16, kTop = 7, kRight = 64, kBottom = 15;

void frame() {
  conio::window(1, 1, conio::kCols, conio::kRows);
  conio::textattr(0x1E);
  conio::gotoxy(kLeft, kTop);
  conio::putch(0xC9);
  for (int c = kLeft + 1; c < kRight; ++c) conio::putch(0xCD);
  conio::putch(0xBB);
  for (int r = kTop + 1; r < kBottom; ++r) {
    conio::gotoxy(kLeft, r);
    conio::putch(0xBA);
    conio::gotoxy(kRight, r);
    conio::putch(0xBA);
  }
  conio::gotoxy(kLeft, kBottom);
  conio::putch(0xC8);
  for (int c = kLeft + 1; c < kRight; ++c) conio::putch(0xCD);
  conio::set_wrap_scroll(false);
  conio::putch(0xBC);
  conio::set_wrap_scroll(true);
  const std::string_view title = " Проба консоли "_cpv;
  // The size counts CP866 bytes, one to a screen cell, so it is also the width: 15 bytes in a box
  // of 49 columns start at 16 + 34 / 2 = 33.
  conio::gotoxy(kLeft + (kRight - kLeft + 1 - static_cast<int>(title.size())) / 2, kTop);
  conio::textattr(0x1F);
  conio::cputs(title);
  // From here on the window leaves out the border, so clrscr paints the inside and the frame
  // stays.
  conio::window(kLeft + 1, kTop + 1, kRight - 1, kBottom - 1);
  conio::textattr(0x17);
  conio::clrscr();
  conio::textattr(0x1A);
  conio::gotoxy(2, 1);
  conio::cputs("Нажмите клавишу или щёлкните мышью"_cpv);
  conio::gotoxy(2, 2);
  conio::textattr(0x13);
  conio::cputs("Esc - выход, F5 - долгая операция"_cpv);
}

void show(int row, const std::string& cp866_text) {
  conio::gotoxy(2, row);
  conio::textattr(0x1F);
  conio::cputs(cp866_text);
  // Wipes the tail of a longer text shown earlier on this row.
  conio::clreol();
}

std::string hex4(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFF);
  return buf;
}

// A pretend tape operation: polls for Esc between its steps, as the format programs do.
void long_operation() {
  show(6, std::string("Операция идёт..."_cpv));
  for (int step = 0; step < 1000; ++step) {
    if (bios::key_take_if_ready() == 0x011B) {
      show(6, std::string("Прервано по Esc на шаге "_cpv) + std::to_string(step));
      return;
    }
  }
  show(6, std::string("Операция завершена"_cpv));
}

}  // namespace

int main() {
  frame();
  conio::setcursortype(conio::CursorShape::hidden);
  std::string typed;
  mouse::Regs regs;
  for (;;) {
    if (bios::key_peek() != 0) {
      const std::uint16_t key = bios::key_read();
      show(4, std::string("Клавиша "_cpv) + hex4(key));
      if (key == 0x011B) break;
      if (key == 0x3F00) long_operation();
      // The low byte is the character. Up (4800) gives 0 and Ctrl-C (2E03) gives 3, so neither is
      // added to the text; unsigned keeps Cyrillic bytes such as 86 above the limit.
      const auto ch = static_cast<unsigned char>(key & 0xFF);
      if (ch >= 0x20) {
        typed.push_back(static_cast<char>(ch));
        if (typed.size() > 40) typed.erase(0, 1);
        show(5, std::string("Текст: "_cpv) + typed);
      }
      continue;
    }
    regs = mouse::Regs{};
    regs.ax = 3;
    mouse::int33(regs);
    if (regs.bx != 0) {
      const std::uint16_t wanted = (regs.bx & 1) ? 1 : 2;
      // Polls until the button is let go, so one press gives one message, with the position of the
      // last poll.
      do {
        regs = mouse::Regs{};
        regs.ax = 3;
        mouse::int33(regs);
      } while (regs.bx & wanted);
      // Positions come in units of 8 to a cell, counted from zero: 152 / 8 + 1 is column 20 of the
      // screen, not of the window.
      show(7, std::string(wanted == 1 ? "Щелчок "_cpv : "Правый щелчок "_cpv) +
                  std::to_string(regs.cx / 8 + 1) + " " + std::to_string(regs.dx / 8 + 1));
      continue;
    }
    input::wait();
  }
  conio::window(1, 1, conio::kCols, conio::kRows);
  conio::textattr(0x07);
  conio::setcursortype(conio::CursorShape::normal);
  conio::print_line("\tКонец проверки\n"_cpv);
  return 0;
}
