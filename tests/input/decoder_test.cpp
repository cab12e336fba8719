/*
 * Feeds byte strings to the key decoder and compares the events that come out with tables of
 * expected results. Input passes through StringSource into decode(), which drains the decoder and
 * turns each event into short text by describe(), so a case is just a string and a list of
 * strings. A last group takes its input from the system's terminfo database instead:
 * terminfo_keys() reads the key capabilities through infocmp and unescape() turns them into raw
 * bytes. A fresh decoder and source are made for every string, so no state passes from one case to
 * the next.
 */
#include "platform/input/decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/input/keycodes.h"

namespace {

// Bytes from a string; the end of the string is a time-out.
class StringSource : public input::ByteSource {
 public:
  explicit StringSource(std::string s) : s_(std::move(s)) {}
  // The cast keeps bytes from 0x80 up non-negative: with a signed char, 0xFF would come out as -1
  // and read as a time-out. The requested wait is ignored, so the time-out cases take no real
  // time, and every call past the end gives -1 again.
  int get(int) override { return pos_ < s_.size() ? static_cast<unsigned char>(s_[pos_++]) : -1; }

 private:
  std::string s_;
  std::size_t pos_ = 0;
};

// A key becomes four upper-case hex digits, 0x011B giving "011B"; a mouse event becomes its kind,
// button and "col,row". The expected strings in the tables must follow this format exactly.
std::string describe(const input::InputEvent& ev) {
  char buf[64];
  if (ev.kind == input::InputEvent::Kind::key) {
    std::snprintf(buf, sizeof buf, "%04X", ev.key);
    return buf;
  }
  // Indexed by the numeric value of the mouse kind, so the names must stay in the order of that
  // enumeration.
  static const char* kinds[] = {"press", "release", "move", "wheel"};
  std::snprintf(buf, sizeof buf, "%s %d %d,%d", kinds[static_cast<int>(ev.mouse.kind)], ev.mouse.button,
                ev.mouse.col, ev.mouse.row);
  return buf;
}

// Every event the bytes give, dropped sequences left out.
std::vector<std::string> decode(const std::string& bytes) {
  StringSource src(bytes);
  input::KeyDecoder d(50);
  std::vector<std::string> out;
  input::InputEvent ev;
  // A dropped sequence comes back as success with kind none, so only a false result may end the
  // loop; stopping at none would lose the keys after it.
  while (d.next(src, 0, &ev))
    if (ev.kind != input::InputEvent::Kind::none) out.push_back(describe(ev));
  return out;
}

using V = std::vector<std::string>;

// The high byte of a word is the scan code and the low byte the character. "Ж" gives 2786:
// character 86 in CP866 on key 27, the same key that gives 273B for ";".
TEST(KeyDecoder, TypedBytes) {
  struct Case { std::string bytes; V words; };
  const Case cases[] = {
      {"aZ5 ;", {"1E61", "2C5A", "0635", "3920", "273B"}},
      {"\r\t\x7f\x08", {"1C0D", "0F09", "0E08", "0E08"}},
      {"\x03\x01\x1a", {"2E03", "1E01", "2C1A"}},  // Ctrl-C is a key like any other
      {"Жжё", {"2786", "27A6", "29F1"}},           // UTF-8 Cyrillic: CP866 byte, Russian key
      {"╔", {"00C9"}},
      {"\xD0" "a", {"1E61"}},  // a cut UTF-8 sequence is dropped, the next key kept
      {"😀x", {"FF00", "2D78"}},  // not in CP866: the word input lines refuse with a message
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), c.words) << c.bytes;
}

// The digit after the semicolon is the modifier: 2 Shift, 3 Alt, 5 Ctrl. So 15;5~ is Ctrl-F5, word
// 6200, and 24;3~ is Alt-F12, word 8C00.
TEST(KeyDecoder, EscAltAndModifiers) {
  struct Case { std::string bytes; V words; };
  const Case cases[] = {
      {"\x1b", {"011B"}},                           // lone Esc: nothing follows in time
      {"\x1b\x1b", {"011B", "011B"}},
      {"\x1b\x1b[A", {"011B", "4800"}},             // Esc, then an arrow: never taken for Esc
      {"\x1bx\x1b" "1\x1b-", {"2D00", "7800", "8200"}},  // Alt+x, Alt+1, Alt+-
      {"\x1b\t", {"0F00"}},
      {"\x1b[1;5D\x1b[1;5C\x1b[1;3A\x1b[5;5~", {"7300", "7400", "9800", "8400"}},
      {"\x1b[1;2P\x1b[15;5~\x1b[24;3~\x1b[Z", {"5400", "6200", "8C00", "0F00"}},
      {"\x1bO5A\x1bOM", {"8D00", "1C0D"}},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), c.words);
}

// The plain letter after a bad sequence shows where dropping ends: had any tail leaked out as
// typed text, extra words would stand before it. In the overlong case the digits beyond what is
// accepted must be swallowed up to the "~" as well.
TEST(KeyDecoder, UnknownAndMalformedSequencesAreDroppedWhole) {
  struct Case { std::string bytes; V words; };
  const Case cases[] = {
      {"\x1b[99~a", {"1E61"}},
      {"\x1b[?1;2ca", {"1E61"}},        // a terminal's answer, private form
      {"\x1b[27;5;9~a", {"1E61"}},      // modifyOtherKeys
      {"\x1b[1;5", {}},                 // cut short
      {"\x1b[12\x01" "a", {"1E61"}},    // a control byte breaks it
      {"\x1b[1\x1b[B", {"5000"}},       // a new sequence breaks it and is kept
      {"\x1bOz\x1bO", {}},
      {"\x1b[" + std::string(40, '1') + "~b", {"3062"}},  // overlong
      {"\x1b[[Z", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), c.words);
}

// Wire button 2 is the right one and is expected as 1, the middle one as 2. In the X10 form each
// field is a byte with 32 added: "#\"#" is 3, 2, 3, a release at column 2, row 3, and as code 3
// names no button, 0 is expected.
TEST(KeyDecoder, MouseReports) {
  struct Case { std::string bytes; V events; };
  const Case cases[] = {
      {"\x1b[<0;10;5M\x1b[<0;12;6m", {"press 0 10,5", "release 0 12,6"}},
      {"\x1b[<2;80;25M\x1b[<1;1;1M", {"press 1 80,25", "press 2 1,1"}},
      {"\x1b[<32;3;4M\x1b[<64;1;1M", {"move 0 3,4", "wheel 0 1,1"}},
      {"\x1b[<0;1M\x1b[<0;1;1x", {}},  // malformed
      {"\x1b[M !!\x1b[M#\"#", {"press 0 1,1", "release 0 2,3"}},  // X10 form
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), c.events);
}

// The sequences of the terminfo entries of the terminals people use.
std::string unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '^' && i + 1 < s.size()) {
      // Masking with 0x1f gives the control code: "^[" is 0x5B, which becomes 0x1B, Esc. "^?"
      // needs its own case, since the mask would give 0x1F and not DEL.
      out.push_back(s[i + 1] == '?' ? '\x7f' : static_cast<char>(s[i + 1] & 0x1f));
      ++i;
    } else if (s[i] == '\\' && i + 1 < s.size()) {
      const char c = s[++i];
      if (c == 'E' || c == 'e') out.push_back('\x1b');
      else if (c >= '0' && c <= '7') {
        int v = 0;
        // Takes up to three octal digits, so "\033" gives 3 * 8 + 3 = 27. The loop stops one past
        // the last digit; the step back after it makes up for the outer loop's own increment.
        for (int k = 0; k < 3 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++k, ++i) v = v * 8 + (s[i] - '0');
        --i;
        // Terminfo writes a NUL as \0 and means 0x80 by it, since its strings end at a zero byte.
        out.push_back(static_cast<char>(v == 0 ? 0x80 : v));
      } else if (c == 's') out.push_back(' ');
      else if (c == 'n') out.push_back('\n');
      else if (c == 'r') out.push_back('\r');
      else if (c == 't') out.push_back('\t');
      else if (c == 'b') out.push_back('\b');
      else out.push_back(c);
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// With -1 infocmp prints one capability per line, which the line-by-line parsing relies on.
// Without the tool, or for an unknown terminal, there is no output and the map stays empty.
std::map<std::string, std::string> terminfo_keys(const std::string& term) {
  std::map<std::string, std::string> caps;
  const std::string cmd = "infocmp -1 " + term + " 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  if (!p) return caps;
  char line[1024];
  while (std::fgets(line, sizeof line, p.get())) {
    std::string l(line);
    const auto start = l.find_first_not_of(" \t");
    const auto eq = l.find('=');
    if (start == std::string::npos || eq == std::string::npos || l[start] != 'k') continue;
    // The last comma ends the entry; searching from the back keeps a comma inside the value.
    auto end = l.find_last_of(',');
    caps[l.substr(start, eq - start)] = unescape(l.substr(eq + 1, end - eq - 1));
  }
  return caps;
}

TEST(KeyDecoder, TerminfoEntries) {
  std::map<std::string, std::uint16_t> expected = {
      {"kcuu1", 0x4800}, {"kcud1", 0x5000}, {"kcub1", 0x4B00}, {"kcuf1", 0x4D00},
      {"khome", 0x4700}, {"kend", 0x4F00},  {"kpp", 0x4900},   {"knp", 0x5100},
      {"kich1", 0x5200}, {"kdch1", 0x5300}, {"kbs", 0x0E08},   {"kcbt", 0x0F00},
      {"kf11", 0x8500},  {"kf12", 0x8600},
  };
  // F1 is 0x3B00 and F10 0x4400; F11 and F12 don't continue the run and stand in the table above.
  for (int n = 1; n <= 10; ++n) expected["kf" + std::to_string(n)] = static_cast<std::uint16_t>((0x3A + n) << 8);
  // xterm's modified function keys: F13-F24 Shift, F25-F36 Ctrl, F49-F60 Alt.
  struct Shifted { int first; const char* mark; int base; int f11; };
  // The mark is part of the map key because terminals disagree on what kf13 and up mean; only a
  // sequence carrying that modifier is held to these words. F11 and F12 again have their own base:
  // kf24 with ";2" is n = 12, so 0x87 + 1 gives 0x8800.
  for (const Shifted& s : {Shifted{13, ";2", 0x53, 0x87}, Shifted{25, ";5", 0x5D, 0x89}, Shifted{49, ";3", 0x67, 0x8B}})
    for (int n = 1; n <= 12; ++n)
      expected["kf" + std::to_string(s.first + n - 1) + s.mark] =
          static_cast<std::uint16_t>((n <= 10 ? s.base + n : s.f11 + n - 11) << 8);
  int checked = 0;
  for (const char* term : {"xterm", "xterm-256color", "linux", "screen", "tmux", "rxvt"}) {
    const auto caps = terminfo_keys(term);
    for (const auto& [cap, bytes] : caps) {
      auto it = expected.find(cap);
      if (it == expected.end()) {
        const auto semi = bytes.find(';');
        if (semi == std::string::npos) continue;
        // "\E[1;2P" for kf13 yields ";2", so "kf13;2" is looked up. Capabilities found neither way
        // are passed over.
        it = expected.find(cap + bytes.substr(semi, 2));
        if (it == expected.end()) continue;
      }
      char want[8];
      std::snprintf(want, sizeof want, "%04X", it->second);
      EXPECT_EQ(decode(bytes), V{want}) << term << " " << cap;
      ++checked;
    }
  }
  // Skips only if no terminal gave anything to compare; one missing entry among several goes
  // unnoticed.
  if (checked == 0) GTEST_SKIP() << "infocmp is not available";
}

TEST(KeyNames, ScriptNames) {
  struct Case { const char* name; std::uint16_t word; };
  // Four hex digits stand for the word itself, in either case of letters; five digits or an
  // unknown name give 0.
  for (const Case& c : {Case{"Enter", 0x1C0D}, Case{"F1", 0x3B00}, Case{"F10", 0x4400}, Case{"F12", 0x8600},
                        Case{"Ctrl-C", 0x2E03}, Case{"Alt-X", 0x2D00}, Case{"3b00", 0x3B00}, Case{"Shift-Tab", 0x0F00},
                        Case{"F13", 0}, Case{"Nope", 0}, Case{"12345", 0}})
    EXPECT_EQ(input::key_word_from_name(c.name), c.word) << c.name;
}

}  // namespace
