// Input events and the event source over the BIOS keyboard and the mouse driver.
//
// An event is a key (its ASCII byte, or its scan code when the ASCII byte is 0) or a click: one
// event per press and release of a mouse button, carrying the cell where the button was let go.
// The keyboard is always served first. Waiting blocks (no busy loop) until the platform reports
// input.
#pragma once

#include <cstdint>

#include "platform/input/keyboard.h"

// Event types.
enum EventType : int {
  EV_QUIT = 0,    // set by a handler: the main loop ends
  EV_NONE = 1,
  EV_CHAR = 2,    // key = ASCII code
  EV_KEY = 3,     // key = BIOS scan code (extended key)
  EV_LEFT = 4,    // clicks: col and row are the screen cell, 1-based
  EV_RIGHT = 5,
  EV_MIDDLE = 6,
  EV_HELP = 7,    // set by a handler for F1: the window stack opens the help for its top window
};

// Scan codes and characters the toolkit acts on.
enum : std::uint8_t {
  KEY_F1 = 0x3B, KEY_HOME = 0x47, KEY_UP = 0x48, KEY_PGUP = 0x49, KEY_LEFT = 0x4B,
  KEY_RIGHT = 0x4D, KEY_END = 0x4F, KEY_DOWN = 0x50, KEY_PGDN = 0x51, KEY_INS = 0x52,
  KEY_DEL = 0x53,
  KEY_NOT_IN_CODE_PAGE = 0xFF,  // a typed character CP866 does not have (input::kKeyNotInCodePage)
  CH_BACKSPACE = 0x08, CH_TAB = 0x09, CH_ENTER = 0x0D, CH_ESC = 0x1B, CH_SPACE = 0x20,
};

struct Event {
  int type = EV_NONE;
  std::uint8_t key = 0;
  int col = 0;
  int row = 0;
};

// The event for one BIOS key word (scan << 8 | ASCII): a character when the ASCII byte is
// non-zero, else an extended key.
Event event_from_key_word(std::uint16_t word);

// Where the keyboard and the mouse are read from: the BIOS and the mouse driver of the platform
// (system_input), or a test's own source.
class InputPort {
 public:
  virtual ~InputPort() = default;
  virtual std::uint16_t key_peek() = 0;           // int 16h function 1; 0 = none waiting
  virtual std::uint16_t key_read() = 0;           // int 16h function 0
  virtual void mouse_call(mouse::Regs& regs) = 0;  // int 33h
  virtual void wait() = 0;                        // blocks until input may be there
};

// The platform's keyboard and mouse; wait() is input::wait.
InputPort& system_input();

// The keyboard object of a program: drops one pending key when it is made and when it ends.
class Keyboard {
 public:
  explicit Keyboard(InputPort& port = system_input());
  ~Keyboard();
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;
  InputPort& port() { return port_; }

 private:
  InputPort& port_;
};

// The mouse register block of a program (int 33h over its port).
class Mouse {
 public:
  explicit Mouse(InputPort& port = system_input()) : port_(port) {}
  mouse::Regs regs;
  void call(int function);  // ax = function, then int 33h over `regs`
  InputPort& port() { return port_; }

 private:
  InputPort& port_;
};

// The event source: the program's keyboard and mouse.
struct EventSource {
  Keyboard* keyboard = nullptr;
  Mouse* mouse = nullptr;
};

// Tests for a key: none gives 1; else the key is taken: ASCII in `key` and 2, or the scan code
// and 3.
int kbd_poll(Keyboard& kbd, std::uint8_t& key);
// The next waiting key word, taken, or 0 (Esc tests during long operations).
std::uint16_t kbd_get_if_ready();

// Mouse function 3: the cell under the cursor and the button bits (0 left, 1 right, 2 middle).
int mouse_read(Mouse& m, int& col, int& row);
// One reading; a pressed button is followed until it is released (blocking on the port between
// readings) and its event type is returned with the release cell; 1 = no button down. Left wins
// over right, right over middle.
int mouse_poll_click(Mouse& m, int& col, int& row);
void tk_mouse_call(Mouse& m, int function);

// Hides and shows the platform's mouse cursor around drawing.
void tk_mouse_hide();
void tk_mouse_show();
struct MouseHidden {
  MouseHidden() { tk_mouse_hide(); }
  ~MouseHidden() { tk_mouse_show(); }
  MouseHidden(const MouseHidden&) = delete;
  MouseHidden& operator=(const MouseHidden&) = delete;
};

// Blocks until a key or a click and fills `ev` (type 2-6).
void event_wait(EventSource& source, Event& ev);
