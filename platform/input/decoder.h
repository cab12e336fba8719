// Turns the bytes a terminal sends into BIOS key words and mouse reports.
//
// Bytes come from a ByteSource, so tests feed strings. Escape sequences (CSI, SS3, the linux
// console's F1-F5) are swallowed whole with their modifiers; one that is unknown or malformed is
// dropped whole. A lone Esc is told from the start of a sequence by a time-out on the next byte.
// ESC followed by a key is that key with Alt. UTF-8 characters arrive as their CP866 byte.
// Mouse: xterm SGR reports (ESC [ < b ; col ; row M/m) and the older X10 form (ESC [ M b c r).
#pragma once

#include <cstdint>

namespace input {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The next byte, waiting at most timeout_ms (-1: for ever); -1 when none came.
  virtual int get(int timeout_ms) = 0;
};

struct MouseReport {
  enum class Kind { press, release, move, wheel };
  Kind kind = Kind::move;
  int button = 0;  // 0 left, 1 right, 2 middle
  int col = 1, row = 1;  // 1-based terminal cells
};

struct InputEvent {
  enum class Kind { none, key, mouse };  // none: a dropped sequence
  Kind kind = Kind::none;
  std::uint16_t key = 0;
  std::uint8_t shift = 0;  // int 16h shift flags that went with the key
  MouseReport mouse;
};

class KeyDecoder {
 public:
  explicit KeyDecoder(int esc_delay_ms) : esc_delay_(esc_delay_ms) {}
  // Reads one event; the first byte is waited for up to timeout_ms. Returns false when no byte
  // came; an event of kind none means bytes were read and dropped.
  bool next(ByteSource& src, int timeout_ms, InputEvent* ev);
  // Forgets a byte held back (after the terminal was handed to a child).
  void reset() { pending_ = -1; }

 private:
  int get(ByteSource& src, int timeout_ms);
  void csi(ByteSource& src, InputEvent* ev);
  void ss3(ByteSource& src, InputEvent* ev);
  void utf8(ByteSource& src, int lead, InputEvent* ev);
  int esc_delay_;
  int pending_ = -1;  // a byte read ahead that starts the next event
};

}  // namespace input
