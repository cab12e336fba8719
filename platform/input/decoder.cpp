/*
 * Turns the byte stream of a terminal into key and mouse events, giving keys as BIOS words.
 * KeyDecoder::next reads one byte and decides by it: Esc leads to csi, ss3 or an Alt key, a byte
 * from 0x80 up to utf8, and the rest are plain keys. The sequence readers fetch their bytes
 * through get with the short esc_delay_, so a sequence that stops midway cannot block. A byte that
 * belongs to the next key waits in pending_, which get hands out before it reads the source again.
 */
#include "platform/input/decoder.h"

#include <string>
#include <vector>

#include "platform/console/cp866.h"
#include "platform/input/keycodes.h"

namespace input {

namespace {

// Limits the parameter bytes that are stored, not those that are read, so that endless input
// cannot grow the string.
constexpr std::size_t kMaxSequence = 32;

// The BIOS words of the editing and function keys, plain and with Shift, Ctrl and Alt.
struct KeyWords {
  std::uint16_t plain, shift, ctrl, alt;
};
constexpr KeyWords kUp{0x4800, 0x4800, 0x8D00, 0x9800};
constexpr KeyWords kDown{0x5000, 0x5000, 0x9100, 0xA000};
constexpr KeyWords kRight{0x4D00, 0x4D00, 0x7400, 0x9D00};
constexpr KeyWords kLeft{0x4B00, 0x4B00, 0x7300, 0x9B00};
constexpr KeyWords kHome{0x4700, 0x4700, 0x7700, 0x9700};
constexpr KeyWords kEnd{0x4F00, 0x4F00, 0x7500, 0x9F00};
constexpr KeyWords kPgUp{0x4900, 0x4900, 0x8400, 0x9900};
constexpr KeyWords kPgDn{0x5100, 0x5100, 0x7600, 0xA100};
constexpr KeyWords kIns{0x5200, 0x5200, 0x9200, 0xA200};
constexpr KeyWords kDel{0x5300, 0x5300, 0x9300, 0xA300};
constexpr KeyWords kF11{0x8500, 0x8700, 0x8900, 0x8B00};
constexpr KeyWords kF12{0x8600, 0x8800, 0x8A00, 0x8C00};

// The scan code goes in the high byte and the low byte stays 0. F1 gives 0x3B00 plain, 0x5400 with
// Shift, 0x5E00 with Ctrl and 0x6800 with Alt. n must be 1 to 10, as F11 and F12 do not follow
// this run.
KeyWords function_key(int n) {  // F1-F10
  const auto w = [](int scan) { return static_cast<std::uint16_t>(scan << 8); };
  return {w(0x3A + n), w(0x53 + n), w(0x5D + n), w(0x67 + n)};
}

// xterm's modifier parameter (1 + bits: 1 Shift, 2 Alt, 4 Ctrl) to the word and shift flags.
void set_key(InputEvent* ev, const KeyWords& k, int modifier) {
  // 0 (no parameter) and 1 both mean no modifier. 5 gives m = 4, Ctrl; 6 gives m = 5, Shift and
  // Ctrl.
  const int m = modifier > 1 ? modifier - 1 : 0;
  ev->kind = InputEvent::Kind::key;
  ev->shift = static_cast<std::uint8_t>(((m & 1) ? kShiftLeft : 0) | ((m & 2) ? kAlt : 0) | ((m & 4) ? kCtrl : 0));
  // A key has one word, so with several modifiers Alt goes before Ctrl and Ctrl before Shift,
  // while ev->shift still shows them all.
  ev->key = (m & 2) ? k.alt : (m & 4) ? k.ctrl : (m & 1) ? k.shift : k.plain;
}

// Maps the number of an ESC [ n ~ sequence. The codes skip 16, hence the two offsets: 15 is F5 (15
// - 10) and 17 is F6 (17 - 11). For an unknown code k is left alone and the result is false.
bool tilde_key(int code, KeyWords* k) {
  switch (code) {
    case 1: case 7: *k = kHome; return true;
    case 2: *k = kIns; return true;
    case 3: *k = kDel; return true;
    case 4: case 8: *k = kEnd; return true;
    case 5: *k = kPgUp; return true;
    case 6: *k = kPgDn; return true;
    case 11: case 12: case 13: case 14: case 15: *k = function_key(code - 10); return true;
    case 17: case 18: case 19: case 20: case 21: *k = function_key(code - 11); return true;
    case 23: *k = kF11; return true;
    case 24: *k = kF12; return true;
    default: return false;
  }
}

// Shared by csi and ss3, since terminals send the same final letters after ESC [ and ESC O. 'P' to
// 'S' are F1 to F4.
bool letter_key(int final, KeyWords* k) {
  switch (final) {
    case 'A': *k = kUp; return true;
    case 'B': *k = kDown; return true;
    case 'C': *k = kRight; return true;
    case 'D': *k = kLeft; return true;
    case 'H': *k = kHome; return true;
    case 'F': *k = kEnd; return true;
    case 'P': case 'Q': case 'R': case 'S': *k = function_key(final - 'P' + 1); return true;
    default: return false;
  }
}

// Starts with one 0, so the result is never empty and p[0] can be read without a check. "1;5"
// gives {1, 5}, ";5" gives {0, 5} and an empty string {0}.
std::vector<int> parameters(const std::string& s) {
  std::vector<int> out{0};
  for (char c : s) {
    if (c >= '0' && c <= '9') {
      // Further digits are ignored once the value reaches 100000, so it stays below 1000000 and
      // cannot overflow.
      if (out.back() < 100000) out.back() = out.back() * 10 + (c - '0');
    } else if (c == ';' || c == ':') {
      out.push_back(0);
    }
  }
  return out;
}

void mouse_from(InputEvent* ev, int b, int col, int row, bool release) {
  ev->kind = InputEvent::Kind::mouse;
  ev->mouse.col = col;
  ev->mouse.row = row;
  const int base = b & 3;
  // The wheel bit is tested first because its codes reuse the low two bits: 64 gives button 0 and
  // 65 gives button 2.
  if (b & 64) {
    ev->mouse.kind = MouseReport::Kind::wheel;
  } else if (b & 32) {
    ev->mouse.kind = MouseReport::Kind::move;
  } else {
    ev->mouse.kind = release ? MouseReport::Kind::release : MouseReport::Kind::press;
  }
  ev->mouse.button = base == 0 ? 0 : base == 1 ? 2 : 1;
}

}  // namespace

int KeyDecoder::get(ByteSource& src, int timeout_ms) {
  // One slot is enough: a byte is put back only after it came through get, which had emptied the
  // slot. A waiting byte is returned at once, whatever the timeout.
  if (pending_ >= 0) {
    const int b = pending_;
    pending_ = -1;
    return b;
  }
  return src.get(timeout_ms);
}

// False means only that no byte came in time. True may also come with an event still in its
// default state, when the input was read but dropped, so the caller must look at ev->kind.
bool KeyDecoder::next(ByteSource& src, int timeout_ms, InputEvent* ev) {
  *ev = InputEvent{};
  const int b = get(src, timeout_ms);
  if (b < 0) return false;
  if (b == 0x1B) {
    // Time alone tells the Esc key from the start of a sequence: if nothing follows within
    // esc_delay_, it was the key.
    const int n = get(src, esc_delay_);
    if (n < 0) {
      ev->kind = InputEvent::Kind::key;
      ev->key = 0x011B;
    } else if (n == '[') {
      csi(src, ev);
    } else if (n == 'O') {
      ss3(src, ev);
    } else if (n == 0x1B) {
      // Esc pressed twice, or Esc before a sequence: this one is a lone Esc.
      pending_ = n;
      ev->kind = InputEvent::Kind::key;
      ev->key = 0x011B;
    } else if (n == 0x09) {
      ev->kind = InputEvent::Kind::key;  // the linux console's Shift+Tab
      ev->key = 0x0F00;
      ev->shift = kShiftLeft;
    } else if (n >= 0x80) {
      // The character is still read to its end, or its remaining bytes would come back as separate
      // input.
      utf8(src, n, ev);  // Alt with a non-ASCII key: no BIOS word, dropped
      *ev = InputEvent{};
    } else {
      const std::uint16_t k = alt_key_word(static_cast<std::uint8_t>(n));
      if (k != 0) {
        ev->kind = InputEvent::Kind::key;
        ev->key = k;
        ev->shift = kAlt;
      }
    }
    return true;
  }
  if (b >= 0x80) {
    utf8(src, b, ev);
    return true;
  }
  ev->kind = InputEvent::Kind::key;
  ev->key = key_word_for_byte(static_cast<std::uint8_t>(b));
  ev->shift = shift_for_byte(static_cast<std::uint8_t>(b));
  return true;
}

void KeyDecoder::utf8(ByteSource& src, int lead, InputEvent* ev) {
  std::string bytes(1, static_cast<char>(lead));
  // Bytes 0x80 to 0xC1 cannot start a character; they get length 1 and are dropped after the loop.
  const int len = lead >= 0xF0 && lead < 0xF8 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 1;
  while (static_cast<int>(bytes.size()) < len) {
    const int c = get(src, esc_delay_);
    if (c < 0) return;  // cut short: dropped
    if ((c & 0xC0) != 0x80) {
      pending_ = c;  // not a continuation: it starts the next key
      return;
    }
    bytes.push_back(static_cast<char>(c));
  }
  if (len == 1) return;
  std::size_t i = 0;
  const char32_t c = cp866::decode_utf8(bytes, i);
  const int cp = cp866::from_unicode(c);
  if (cp >= 0 && cp < 0x80) return;  // an overlong ASCII: dropped
  ev->kind = InputEvent::Kind::key;
  // The bytes 0xD0 0x9F decode to U+041F, which is 0x8F in CP866, and the word is looked up for
  // that byte. A character outside the code page is still reported, under a word of its own.
  ev->key = cp < 0 ? kKeyNotInCodePage : key_word_for_byte(static_cast<std::uint8_t>(cp));
}

void KeyDecoder::csi(ByteSource& src, InputEvent* ev) {
  std::string params;
  int final = -1;
  int c = get(src, esc_delay_);
  // This and the 'M' test must come before the general loop, which would take either byte as a
  // final byte and end the sequence there.
  if (c == '[') {  // the linux console's F1-F5: ESC [ [ A..E
    const int f = get(src, esc_delay_);
    if (f >= 'A' && f <= 'E') set_key(ev, function_key(f - 'A' + 1), 0);
    else if (f == 0x1B) pending_ = f;
    return;
  }
  if (c == 'M') {  // X10 mouse: three bytes of button, column and row, each + 32
    int v[3];
    for (int& x : v) {
      x = get(src, esc_delay_);
      if (x < 32) return;
    }
    const int b = v[0] - 32;
    // In this form low bits of 3 mean a release and do not say which button, so they are cleared
    // and the release is reported for button 0. The bytes 0x20 0x2A 0x25 are a press of button 0
    // at column 10, row 5.
    mouse_from(ev, (b & 3) == 3 ? (b & ~3) : b, v[1] - 32, v[2] - 32, (b & 3) == 3);
    return;
  }
  // Parameters 0x30-0x3F, intermediates 0x20-0x2F, then a final byte 0x40-0x7E. An overlong
  // sequence is read to its end and dropped.
  bool overlong = false;
  while (c >= 0) {
    if (c >= 0x40 && c <= 0x7E) {
      final = c;
      break;
    }
    if (c < 0x20 || c > 0x3F) {
      if (c == 0x1B) pending_ = c;  // a new sequence began: keep it
      return;                       // malformed: dropped whole
    }
    if (params.size() < kMaxSequence) params.push_back(static_cast<char>(c));
    else overlong = true;
    c = get(src, esc_delay_);
  }
  if (overlong) return;
  // The input stopped before a final byte came.
  if (final < 0) return;
  if (!params.empty() && params[0] == '<') {  // SGR mouse
    // Unlike the X10 form, a release is told by the final 'm', so the button number survives:
    // "<2;10;5m" is the release of button 1 at column 10, row 5.
    if (final != 'M' && final != 'm') return;
    const auto p = parameters(params.substr(1));
    if (p.size() != 3) return;
    mouse_from(ev, p[0], p[1], p[2], final == 'm');
    return;
  }
  if (!params.empty() && (params[0] < '0' || params[0] > ';')) return;  // private forms: dropped
  const auto p = parameters(params);
  // The modifier is the second parameter: ESC [ 1 ; 5 A gives {1, 5}, which is Ctrl+Up, word
  // 0x8D00. ESC [ A has none and gives the plain word.
  const int modifier = p.size() > 1 ? p[1] : 0;
  KeyWords k{};
  if (final == '~') {
    if (tilde_key(p[0], &k)) set_key(ev, k, modifier);
  } else if (final == 'Z') {
    ev->kind = InputEvent::Kind::key;
    ev->key = 0x0F00;  // Shift+Tab
    ev->shift = kShiftLeft;
  } else if (letter_key(final, &k)) {
    set_key(ev, k, modifier);
  }
}

// Reads what follows ESC O: cursor keys, F1 to F4 and keypad Enter. Other letters leave the event
// in its default state.
void KeyDecoder::ss3(ByteSource& src, InputEvent* ev) {
  int c = get(src, esc_delay_);
  int modifier = 0;
  while (c >= '0' && c <= '9') {  // some terminals put a modifier here: ESC O 5 A
    modifier = modifier * 10 + (c - '0');
    c = get(src, esc_delay_);
    // Stops a long run of digits before the number can overflow.
    if (modifier > 100) return;
  }
  if (c < 0) return;
  if (c == 0x1B) {
    // The sequence was cut off by a new Esc, which is kept so that the next call decodes it from
    // its start.
    pending_ = c;
    return;
  }
  KeyWords k{};
  if (letter_key(c, &k)) {
    set_key(ev, k, modifier);
  } else if (c == 'M') {
    ev->kind = InputEvent::Kind::key;
    ev->key = 0x1C0D;  // keypad Enter
  }
}

}  // namespace input
