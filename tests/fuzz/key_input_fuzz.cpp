// The terminal's bytes, the headless key script and the terminal's description on any input;
// the first byte chooses.
//   0: the bytes as a terminal sends them, decoded into keys and mouse reports that go through
//      the mouse driver: every call takes at least one byte, every report lands on the screen
//      (int 33h answers inside 640x200), and typed text (ASCII as is, CP866 bytes above 7Fh
//      sent as UTF-8) decodes to the key words of its bytes.
//   1: the bytes as a ZEP_KEYS script: a script that parses holds only keys the programs can
//      be given and cells on the screen, and written back as items it parses to the same.
//   2: the bytes as the compiled terminfo entry of the plain ANSI terminal: the entry handed to
//      curses is that file with at most the newline-glitch flag set, and only when the file
//      has that flag.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/cp866.h"
#include "platform/console/terminfo_check.h"
#include "platform/input/decoder.h"
#include "platform/input/devices.h"
#include "platform/input/keycodes.h"
#include "platform/input/script.h"

namespace {

class Bytes : public input::ByteSource {
 public:
  explicit Bytes(std::string_view s) : s_(s) {}
  int get(int) override { return pos_ < s_.size() ? static_cast<unsigned char>(s_[pos_++]) : -1; }
  std::size_t taken() const { return pos_; }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
};

void check_mouse(input::MouseState& mouse) {
  for (int fn : {3, 5, 6}) {
    mouse::Regs r;
    r.ax = static_cast<std::uint16_t>(fn);
    r.bx = 0;
    mouse.call(r);
    if (r.cx > 639 || r.dx > 199 || (fn == 3 && r.bx > 7)) std::abort();
  }
}

void terminal(std::string_view bytes) {
  Bytes src(bytes);
  input::KeyDecoder decoder(0);
  input::MouseState mouse(true);
  mouse::Regs reset;
  mouse.call(reset);
  input::InputEvent ev;
  std::size_t calls = 0;
  while (decoder.next(src, 0, &ev)) {
    // a byte held back is given again once, so the calls never outnumber the bytes
    if (++calls > bytes.size()) std::abort();
    if (ev.kind == input::InputEvent::Kind::mouse) {
      if (ev.mouse.button < 0 || ev.mouse.button > 2) std::abort();
      mouse.push(ev.mouse);
      mouse.apply_next();
      check_mouse(mouse);
    }
  }
  if (src.taken() != bytes.size()) std::abort();
  mouse.release_all();
  check_mouse(mouse);

  // The same bytes as typed text: Esc taken out, the bytes above 7Fh as the UTF-8 of their
  // CP866 character.
  std::string typed;
  std::vector<std::uint16_t> expected;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b == 0x1B) continue;
    if (b < 0x80) typed.push_back(c);
    else cp866::append_utf8(typed, b);
    expected.push_back(input::key_word_for_byte(b));
  }
  Bytes text(typed);
  std::vector<std::uint16_t> got;
  while (decoder.next(text, 0, &ev)) {
    if (ev.kind != input::InputEvent::Kind::key) std::abort();
    got.push_back(ev.key);
  }
  if (got != expected) std::abort();
}

std::string hex4(std::uint16_t k) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  return {kHex[k >> 12], kHex[(k >> 8) & 15], kHex[(k >> 4) & 15], kHex[k & 15]};
}

bool same(const input::ScriptItem& a, const input::ScriptItem& b) {
  return a.kind == b.kind && a.key == b.key && a.async == b.async && a.button == b.button &&
         a.col == b.col && a.row == b.row;
}

void script(std::string_view text) {
  std::vector<input::ScriptItem> items;
  std::string error;
  if (!input::parse_script(text, &items, &error)) {
    if (error.rfind("line ", 0) != 0) std::abort();
    return;
  }
  std::string again;
  for (const input::ScriptItem& item : items) {
    if (item.kind == input::ScriptItem::Kind::key) {
      if (item.key == 0) std::abort();
      again += std::string(item.async ? "async " : "") + "key " + hex4(item.key) + "\n";
    } else if (item.kind == input::ScriptItem::Kind::click) {
      if (item.async || item.col < 1 || item.col > 80 || item.row < 1 || item.row > 25) std::abort();
      again += std::string(item.button ? "rclick " : "click ") + std::to_string(item.col) + " " +
               std::to_string(item.row) + "\n";
    } else {
      again += "dump\n";
    }
  }
  std::vector<input::ScriptItem> back;
  if (!input::parse_script(again, &back, &error) || back.size() != items.size()) std::abort();
  for (std::size_t i = 0; i < items.size(); ++i)
    if (!same(items[i], back[i])) std::abort();
}

void terminfo(std::string_view entry) {
  // a directory of its own, the only place looked in
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/zep-fuzz-" + std::to_string(::getpid()) + ".ti";
  std::error_code ec;
  std::filesystem::create_directories(dir + "/a", ec);
  const std::string file = dir + "/a/ansi";
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return;
  const bool written = std::fwrite(entry.data(), 1, entry.size(), f) == entry.size();
  if (std::fclose(f) != 0 || !written) return;
  ::setenv("TERMINFO", dir.c_str(), 1);
  ::setenv("TERMINFO_DIRS", dir.c_str(), 1);
  ::setenv("HOME", dir.c_str(), 1);
  const std::string value = conio::detail::ansi_entry_with_late_wrap();
  std::filesystem::remove_all(dir, ec);
  if (value.empty()) return;
  if (value.rfind("hex:", 0) != 0 || value.size() != 4 + 2 * entry.size()) std::abort();
  std::string bytes;
  for (std::size_t i = 4; i < value.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(value.substr(i, 2), nullptr, 16)));
  const auto word = [&](std::size_t i) { return static_cast<unsigned char>(entry[i]) | static_cast<unsigned char>(entry[i + 1]) << 8; };
  const std::size_t names = word(2), booleans = word(4), glitch = 12 + names + 4;
  const unsigned magic = word(0);
  if (entry.size() < 12 || (magic != 0432 && magic != 01036) || booleans <= 4 || glitch >= entry.size() ||
      bytes[glitch] != 1)
    std::abort();
  bytes[glitch] = entry[glitch];
  if (bytes != entry) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 3) {
    case 0: terminal(rest); break;
    case 1: script(rest); break;
    default: terminfo(rest); break;
  }
  return 0;
}
