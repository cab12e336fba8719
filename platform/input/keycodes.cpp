/*
 * Maps characters and key names to int 16h key words through two tables indexed by character byte.
 * One holds the US layout's scan codes; the other is built from it and gives Cyrillic letters the
 * code of the US key they share. key_word_for_byte() and alt_key_word() settle the special keys
 * before they look in a table, and key_word_from_name() uses both functions for its Ctrl and Alt
 * names.
 */
#include "platform/input/keycodes.h"

#include <array>
#include <cctype>
#include <string>

#include "platform/console/cp866.h"

namespace input {

namespace {

// Scan codes of the US layout, by ASCII character (unshifted and shifted share a key).
struct ScanTable {
  std::array<std::uint8_t, 128> scan{};
  ScanTable() {
    // Neighbouring keys have consecutive scan codes, so a row needs just its first: 'e' is third
    // from 0x10 and gets 0x12, as does 'E'. Both strings must be equally long, since one index
    // walks them.
    const auto keys = [&](std::string_view chars, std::string_view shifted, int first) {
      for (std::size_t i = 0; i < chars.size(); ++i) {
        scan[static_cast<unsigned char>(chars[i])] = static_cast<std::uint8_t>(first + i);
        scan[static_cast<unsigned char>(shifted[i])] = static_cast<std::uint8_t>(first + i);
      }
    };
    keys("1234567890-=", "!@#$%^&*()_+", 0x02);
    keys("qwertyuiop[]", "QWERTYUIOP{}", 0x10);
    keys("asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E);
    keys("\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B);
    scan[' '] = 0x39;
  }
};
const ScanTable& scans() {
  // Built on first use, so the Cyrillic table can read it whatever the order of initialisation.
  static const ScanTable t;
  return t;
}

// The Russian layout: each Cyrillic letter on the key of the US character below it.
constexpr std::string_view kRussianLower = "йцукенгшщзхъфывапролджэячсмитьбюё";
// Must match kRussianLower letter for letter; the last character pairs ё with the ` key.
constexpr std::string_view kRussianUsKeys = "qwertyuiop[]asdfghjkl;'zxcvbnm,.`";

struct CyrillicScans {
  std::array<std::uint8_t, 256> scan{};
  CyrillicScans() {
    const std::string lower = cp866::from_utf8(kRussianLower);
    std::string upper;
    for (std::size_t i = 0; i < kRussianLower.size();) {
      const char32_t c = cp866::decode_utf8(kRussianLower, i);
      // In Unicode а-я lie 0x20 above their capitals, but ё (U+0451) lies 0x50 above Ё (U+0401).
      const char32_t u = c == U'ё' ? U'Ё' : c - 0x20;
      upper.push_back(static_cast<char>(cp866::from_unicode(u)));
    }
    for (std::size_t i = 0; i < lower.size(); ++i) {
      const std::uint8_t s = scans().scan[static_cast<unsigned char>(kRussianUsKeys[i])];
      scan[static_cast<unsigned char>(lower[i])] = s;
      scan[static_cast<unsigned char>(upper[i])] = s;
    }
  }
};
const CyrillicScans& cyrillic() {
  static const CyrillicScans t;
  return t;
}

constexpr std::uint16_t word(int scan, int ascii) { return static_cast<std::uint16_t>(scan << 8 | ascii); }

}  // namespace

std::uint16_t key_word_for_byte(std::uint8_t b) {
  switch (b) {
    case 0x00: return 0x0300;
    case 0x08: return 0x0E08;
    case 0x09: return 0x0F09;
    case 0x0A: return 0x1C0A;
    case 0x0D: return 0x1C0D;
    case 0x1B: return 0x011B;
    case 0x1C: return 0x2B1C;
    case 0x1D: return 0x1B1D;
    case 0x1E: return 0x071E;
    case 0x1F: return 0x0C1F;
    case 0x7F: return 0x0E08;
    default: break;
  }
  if (b < 0x20) return word(scans().scan['a' + b - 1], b);  // Ctrl+letter
  if (b < 0x80) return word(scans().scan[b], b);
  // й is byte 0xA9 on the q key, giving 0x10A9.
  return word(cyrillic().scan[b], b);
}

std::uint8_t shift_for_byte(std::uint8_t b) {
  if (b == 0x08 || b == 0x09 || b == 0x0D || b == 0x1B) return 0;
  if (b < 0x20) return kCtrl;
  return 0;
}

std::uint16_t alt_key_word(std::uint8_t ascii) {
  // '1' gives 0x7800 and '9' 0x8000; the digit's own scan code is not used.
  if (ascii >= '1' && ascii <= '9') return word(0x78 + ascii - '1', 0);
  if (ascii == '0') return 0x8100;
  if (ascii == '-') return 0x8200;
  if (ascii == '=') return 0x8300;
  if (ascii == 0x1B) return 0x0100;
  if (ascii == 0x0D) return 0x1C00;
  if (ascii == 0x7F || ascii == 0x08) return 0x0E00;
  if (ascii == 0x09) return 0xA500;
  // Esc, Enter, Tab and Backspace must be matched before this test, which refuses the other
  // control bytes.
  if (ascii < 0x20 || ascii >= 0x80) return 0;
  const std::uint8_t s = scans().scan[ascii];
  return s == 0 ? 0 : word(s, 0);
}

std::uint16_t key_word_from_name(std::string_view name) {
  struct Named {
    std::string_view name;
    std::uint16_t key;
  };
  static constexpr Named kNames[] = {
      {"Enter", 0x1C0D}, {"Esc", 0x011B},  {"Tab", 0x0F09},   {"Shift-Tab", 0x0F00},
      {"Backspace", 0x0E08}, {"Space", 0x3920}, {"Up", 0x4800}, {"Down", 0x5000},
      {"Left", 0x4B00},  {"Right", 0x4D00}, {"Home", 0x4700}, {"End", 0x4F00},
      {"PgUp", 0x4900},  {"PgDn", 0x5100},  {"Ins", 0x5200},  {"Del", 0x5300},
      {"Break", 0x4600}, {"F11", 0x8500},   {"F12", 0x8600},
  };
  // F11 and F12 are matched here because they do not follow the F1-F10 sum below.
  for (const auto& n : kNames)
    if (n.name == name) return n.key;
  if (name.size() >= 2 && name[0] == 'F' && name.size() <= 3) {
    int n = 0;
    for (char c : name.substr(1)) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
      n = n * 10 + (c - '0');
    }
    if (n >= 1 && n <= 10) return word(0x3A + n, 0);
    return 0;
  }
  if (name.size() == 6 && (name.substr(0, 5) == "Ctrl-" || name.substr(0, 4) == "Alt-")) {
    const auto c = static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(name[5])));
    // Ctrl-C becomes byte 3; Ctrl-H and Ctrl-M give the Backspace and Enter words.
    if (name[0] == 'C' && c >= 'a' && c <= 'z') return key_word_for_byte(static_cast<std::uint8_t>(c - 'a' + 1));
  }
  if (name.size() == 5 && name.substr(0, 4) == "Alt-") {
    const auto c = static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(name[4])));
    if (std::isalnum(c)) return alt_key_word(c);
  }
  // Names such as Home have matched already, and the F branch stops at three characters, so FF00
  // is read as hex here.
  if (name.size() == 4) {
    unsigned v = 0;
    for (char c : name) {
      if (!std::isxdigit(static_cast<unsigned char>(c))) return 0;
      v = v * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
    }
    return static_cast<std::uint16_t>(v);
  }
  return 0;
}

}  // namespace input
