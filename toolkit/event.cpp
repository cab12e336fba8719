/*
 * Turns BIOS key words and mouse driver readings into events. event_wait tries the keyboard, then
 * the mouse, and sleeps on a port when neither has anything. Keyboard and Mouse reach the hardware
 * through their InputPort, while kbd_get_if_ready and the cursor hide and show calls go straight
 * to the platform.
 */
#include "toolkit/event.h"

namespace {

class SystemInput final : public InputPort {
 public:
  std::uint16_t key_peek() override { return bios::key_peek(); }
  std::uint16_t key_read() override { return bios::key_read(); }
  void mouse_call(mouse::Regs& regs) override { mouse::int33(regs); }
  void wait() override { input::wait(); }
};

void drop_pending_key(InputPort& port) {
  // The read waits for a key when there is none, hence the peek first.
  if (port.key_peek() != 0) port.key_read();
}

}  // namespace

InputPort& system_input() {
  static SystemInput port;
  return port;
}

Event event_from_key_word(std::uint16_t word) {
  Event ev;
  // Word 0x1E61 gives EV_CHAR with key 0x61; word 0x4800 has no ASCII byte and gives EV_KEY with
  // 0x48, KEY_UP.
  const auto ascii = static_cast<std::uint8_t>(word & 0xFF);
  if (ascii != 0) {
    ev.type = EV_CHAR;
    ev.key = ascii;
  } else {
    ev.type = EV_KEY;
    ev.key = static_cast<std::uint8_t>(word >> 8);
  }
  return ev;
}

Keyboard::Keyboard(InputPort& port) : port_(port) { drop_pending_key(port_); }
Keyboard::~Keyboard() { drop_pending_key(port_); }

void Mouse::call(int function) {
  regs.ax = static_cast<std::uint16_t>(function);
  port_.mouse_call(regs);
}

int kbd_poll(Keyboard& kbd, std::uint8_t& key) {
  if (kbd.port().key_peek() == 0) return EV_NONE;
  const Event ev = event_from_key_word(kbd.port().key_read());
  key = ev.key;
  return ev.type;
}

std::uint16_t kbd_get_if_ready() { return bios::key_take_if_ready(); }

int mouse_read(Mouse& m, int& col, int& row) {
  m.call(3);
  // The driver counts 8 units per text cell from 0, so cx = 16 is column 3.
  col = m.regs.cx / 8 + 1;
  row = m.regs.dx / 8 + 1;
  return m.regs.bx & 7;
}

int mouse_poll_click(Mouse& m, int& col, int& row) {
  const int buttons = mouse_read(m, col, row);
  int type, bit;
  if (buttons & 1) {
    // The bit is fixed at the press; other buttons pressed meanwhile neither change the type nor
    // prolong the wait.
    type = EV_LEFT, bit = 1;
  } else if (buttons & 2) {
    type = EV_RIGHT, bit = 2;
  } else if (buttons & 4) {
    type = EV_MIDDLE, bit = 4;
  } else {
    return EV_NONE;
  }
  // Follow the press to its release; every reading moves the event's cell.
  while (mouse_read(m, col, row) & bit) m.port().wait();
  return type;
}

void tk_mouse_call(Mouse& m, int function) { m.call(function); }

void tk_mouse_hide() {
  mouse::Regs r;
  r.ax = 2;
  mouse::int33(r);
}

void tk_mouse_show() {
  mouse::Regs r;
  r.ax = 1;
  mouse::int33(r);
}

void event_wait(EventSource& source, Event& ev) {
  for (;;) {
    if (source.keyboard) {
      std::uint8_t key = 0;
      const int type = kbd_poll(*source.keyboard, key);
      if (type != EV_NONE) {
        ev = Event{type, key, 0, 0};
        return;
      }
    }
    if (source.mouse) {
      int col = 0, row = 0;
      const int type = mouse_poll_click(*source.mouse, col, row);
      if (type != EV_NONE) {
        ev = Event{type, 0, col, row};
        return;
      }
    }
    // With both devices present only the keyboard's port waits, so its wait() must also wake for
    // mouse input.
    InputPort& port = source.keyboard ? source.keyboard->port() : source.mouse ? source.mouse->port()
                                                                               : system_input();
    port.wait();
  }
}
