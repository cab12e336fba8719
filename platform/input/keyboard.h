// The BIOS keyboard (int 16h) and the mouse driver (int 33h), fed by the console back end:
// terminal key sequences or xterm SGR mouse reports, or the headless key script.
//
// Key words are scan << 8 | ASCII: F1 3B00, Up 4800, Down 5000, Left 4B00, Right 4D00,
// Home 4700, End 4F00, PgUp 4900, PgDn 5100, Ins 5200, Del 5300, Esc 011B, Enter 1C0D, Tab 0F09,
// Backspace 0E08; typed Cyrillic arrives as its CP866 byte.
#pragma once

#include <cstdint>
#include <functional>

namespace bios {

// int 16h function 1: the next key word, not taken; 0 when none. Never blocks.
std::uint16_t key_peek();
// int 16h function 0: takes the next key word, blocking (in poll, not spinning) until there is one.
std::uint16_t key_read();
// int 16h function 2: shift flags (bit 0 right shift, 1 left shift, 2 Ctrl, 3 Alt).
std::uint8_t shift_flags();
// Takes one waiting key word, or 0 (the programs' Esc test during long operations).
std::uint16_t key_take_if_ready();

// Stands in for a keyboard interrupt hook: every key word is offered to the filter as it
// arrives; a filter returning true swallows it. Pass an empty function to remove it.
void set_key_filter(std::function<bool(std::uint16_t)> filter);

}  // namespace bios

namespace mouse {

// The 16-byte register block handed to int 33h: the function number in ax, results in place.
struct Regs {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, es = 0, flags = 0;
};

// int 33h. Functions: 0 reset (ax 0xFFFF and bx 2 when a mouse is there, else 0), 1 show,
// 2 hide, 3 position and buttons (bx buttons, cx = (col-1)*8, dx = (row-1)*8), 4 set position,
// 5/6 press/release counts of button bx, 7/8 column/row limits; the others are accepted and do
// nothing. Without a mouse every query reports no button and no press.
void int33(Regs& regs);

}  // namespace mouse

namespace input {

// Blocks until a key or a mouse change is waiting, or timeout_ms passes (-1: forever).
// Returns true when something is waiting. Shows the screen first.
bool wait(int timeout_ms = -1);

}  // namespace input
