// The int 16h and int 33h entry points and input::wait over the two input sources: the
// terminal's bytes, or the headless key script.
#include "platform/input/keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/console/backend.h"
#include "platform/console/conio.h"
#include "platform/input/decoder.h"
#include "platform/input/devices.h"
#include "platform/input/script.h"
#include "platform/input/service.h"

namespace input {

namespace {

// A held button whose release never comes (a lost report) is let go after this long.
constexpr int kReleaseTimeoutMs = 1500;
// Timed waits that find the script used up: after this many in a row the program is taken to
// be waiting for input like a blocking wait (it would otherwise loop for ever).
constexpr int kIdleTimedWaits = 100000;

using Clock = std::chrono::steady_clock;

int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// The terminal's input, read in pieces; a closed terminal ends the program.
class TtySource : public ByteSource {
 public:
  int get(int timeout_ms) override {
    if (pos_ < buf_.size()) return static_cast<unsigned char>(buf_[pos_++]);
    if (!fill(timeout_ms)) return -1;
    return static_cast<unsigned char>(buf_[pos_++]);
  }
  bool buffered() const { return pos_ < buf_.size(); }
  void drop() { buf_.clear(), pos_ = 0; }

 private:
  bool fill(int timeout_ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
    for (;;) {
      pollfd p{STDIN_FILENO, POLLIN, 0};
      const int r = ::poll(&p, 1, timeout_ms < 0 ? -1 : remaining_ms(deadline));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      char tmp[4096];
      const ssize_t n = ::read(STDIN_FILENO, tmp, sizeof tmp);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) {
        std::fprintf(stderr, "the terminal was closed\n");
        std::exit(1);
      }
      buf_.assign(tmp, static_cast<std::size_t>(n));
      pos_ = 0;
      return true;
    }
  }
  std::string buf_;
  std::size_t pos_ = 0;
};

class Input {
 public:
  Input()
      : headless_(conio::backend() == conio::Backend::headless),
        mouse_(conio::detail::mouse_wanted()),
        decoder_(conio::detail::esc_delay_ms()) {
    if (headless_) {
      load_script();
    } else {
      conio::detail::add_resume_hook([this] {
        decoder_.reset();
        tty_.drop();
        keys_.clear();
      });
    }
  }

  KeyBuffer& keys() { return keys_; }
  MouseState& mouse() { return mouse_; }

  bool something_waiting() const { return !keys_.empty() || mouse_.has_pending(); }

  // Non-blocking: takes what has arrived (terminal) or an async script item.
  void poll_now() {
    if (headless_) {
      hand_over_async();
    } else {
      pump(0);
    }
  }

  // Blocks until an event arrives or timeout_ms passes; true when one arrived.
  bool block(int timeout_ms) {
    if (headless_) return hand_over(timeout_ms);
    return pump(timeout_ms);
  }

  // A wait while a button is held ends, at the latest, after the release time-out with the
  // button let go, so a lost release never holds a click loop.
  bool block_or_release(int timeout_ms) {
    if (headless_ || !mouse_.button_down()) return block(timeout_ms);
    const bool limited = timeout_ms < 0 || timeout_ms > kReleaseTimeoutMs;
    if (block(limited ? kReleaseTimeoutMs : timeout_ms)) return true;
    if (!limited) return false;
    mouse_.release_all();
    return true;
  }

  void held_button() {
    // The blocking part of a click loop: wait for the release, a key, or the time-out.
    if (!mouse_.has_pending() && keys_.empty()) {
      if (!headless_) pump(kReleaseTimeoutMs);
    }
    if (!mouse_.has_pending()) mouse_.release_all();
  }

 private:
  void load_script() {
    const char* path = std::getenv("ZEP_KEYS");
    if (path == nullptr || *path == '\0') return;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "ZEP_KEYS: cannot read %s\n", path);
      std::exit(2);
    }
    std::stringstream ss;
    ss << in.rdbuf();
    std::string error;
    if (!parse_script(ss.str(), &script_, &error)) {
      std::fprintf(stderr, "ZEP_KEYS %s: %s\n", path, error.c_str());
      std::exit(2);
    }
  }

  std::size_t position() const { return static_cast<std::size_t>(conio::detail::script_position()); }
  void advance() { conio::detail::set_script_position(conio::detail::script_position() + 1); }

  void deliver(const ScriptItem& item) {
    if (item.kind == ScriptItem::Kind::key) {
      keys_.push(item.key, item.shift);
    } else {
      MouseReport r;
      r.button = item.button;
      r.col = item.col;
      r.row = item.row;
      r.kind = MouseReport::Kind::press;
      mouse_.push(r);
      r.kind = MouseReport::Kind::release;
      mouse_.push(r);
    }
  }

  bool hand_over(int timeout_ms) {
    for (;;) {
      if (position() >= script_.size()) {
        if (timeout_ms >= 0 && ++idle_timed_waits_ < kIdleTimedWaits) return false;
        conio::detail::script_ran_out();
      }
      const ScriptItem item = script_[position()];
      advance();
      if (item.kind == ScriptItem::Kind::dump) {
        conio::dump_screen();
        continue;
      }
      idle_timed_waits_ = 0;
      deliver(item);
      return true;
    }
  }

  void hand_over_async() {
    if (position() >= script_.size() || something_waiting()) return;
    const ScriptItem& item = script_[position()];
    if (!item.async) return;
    advance();
    deliver(item);
  }

  void handle(const InputEvent& ev) {
    if (ev.kind == InputEvent::Kind::key && ev.key != 0) {
      keys_.push(ev.key, ev.shift);
      got_ = true;
    } else if (ev.kind == InputEvent::Kind::mouse) {
      MouseReport r = ev.mouse;
      mouse_.push(r);
      got_ = true;
    }
  }

  bool pump(int timeout_ms) {
    got_ = false;
    if (!started_) {
      started_ = true;
      conio::refresh();  // raw mode and mouse reports start with the full screen
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
    for (;;) {
      InputEvent ev;
      while (tty_.buffered() && decoder_.next(tty_, 0, &ev)) handle(ev);
      if (got_) return true;
      pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {conio::detail::signal_fd(), POLLIN, 0}};
      const int wait = timeout_ms < 0 ? -1 : remaining_ms(deadline);
      const int r = ::poll(p, p[1].fd >= 0 ? 2 : 1, wait);
      if (r < 0 && errno != EINTR) return false;
      if (r > 0 && (p[1].revents & POLLIN)) conio::refresh();  // repaints after a resize
      if (r > 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR))) {
        while (decoder_.next(tty_, 0, &ev)) {
          handle(ev);
          if (!tty_.buffered()) break;
        }
        if (got_) return true;
      }
      if (r == 0 || (timeout_ms >= 0 && remaining_ms(deadline) == 0)) return false;
    }
  }

  bool headless_;
  KeyBuffer keys_;
  MouseState mouse_;
  KeyDecoder decoder_;
  TtySource tty_;
  std::vector<ScriptItem> script_;
  int idle_timed_waits_ = 0;
  bool got_ = false;
  bool started_ = false;
};

Input& the_input() {
  static Input* in = new Input;  // never destroyed: used from exit paths
  return *in;
}

}  // namespace

void service() { the_input().poll_now(); }

bool wait(int timeout_ms) {
  conio::refresh();
  Input& in = the_input();
  if (!in.something_waiting()) in.poll_now();
  if (in.something_waiting()) return true;
  return in.block_or_release(timeout_ms);
}

}  // namespace input

namespace bios {

std::uint16_t key_peek() {
  auto& in = input::the_input();
  in.poll_now();
  return in.keys().peek();
}

std::uint16_t key_read() {
  auto& in = input::the_input();
  conio::refresh();
  in.poll_now();
  while (in.keys().empty()) in.block(-1);
  return in.keys().take();
}

std::uint8_t shift_flags() { return input::the_input().keys().shift_flags(); }

std::uint16_t key_take_if_ready() {
  auto& in = input::the_input();
  in.poll_now();
  return in.keys().take();
}

void set_key_filter(std::function<bool(std::uint16_t)> filter) {
  input::the_input().keys().set_filter(std::move(filter));
}

}  // namespace bios

namespace mouse {

void int33(Regs& regs) {
  auto& in = input::the_input();
  auto& m = in.mouse();
  if (regs.ax == 3 && m.present()) {
    in.poll_now();
    if (m.button_down() && !m.has_pending()) {
      conio::refresh();
      in.held_button();
    }
    m.apply_next();
  }
  m.call(regs);
}

}  // namespace mouse
