/*
 * Turns the text of a key script into a flat list of items, one line at a time. parse_script()
 * takes a line's first word as the command and checks the rest to suit it; a text line becomes one
 * item per CP866 byte, the other commands one item. The first bad line stops the parse with a
 * numbered message, and items from earlier lines stay in the list.
 */
#include "platform/input/script.h"

#include <cstdlib>

#include "platform/console/cp866.h"
#include "platform/input/keycodes.h"

namespace input {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Takes two decimal numbers and nothing more: "40 12" is accepted, "40" and "40 12 x" are not. The
// outputs are written on success alone.
bool parse_cell(std::string_view args, int* col, int* row) {
  // strtol needs a terminated string, which a string_view does not promise.
  const std::string a(args);
  char* end = nullptr;
  const long c = std::strtol(a.c_str(), &end, 10);
  if (end == a.c_str()) return false;
  char* end2 = nullptr;
  const long r = std::strtol(end, &end2, 10);
  if (end2 == end || !trim(end2).empty()) return false;
  // This also refuses numbers too big for a long, which strtol returns as its extreme values.
  if (c < 1 || c > 80 || r < 1 || r > 25) return false;
  *col = static_cast<int>(c);
  *row = static_cast<int>(r);
  return true;
}

}  // namespace

bool parse_script(std::string_view text, std::vector<ScriptItem>* items, std::string* error) {
  int line_no = 0;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    std::string_view raw = text.substr(0, nl);
    // The last line may lack a newline.
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    ++line_no;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    const std::string_view line = trim(raw);
    if (line.empty() || line.front() == '#') continue;
    const auto fail = [&](const std::string& why) {
      *error = "line " + std::to_string(line_no) + ": " + why;
      return false;
    };
    ScriptItem item;
    item.line = line_no;
    std::string_view rest = line;
    if (rest.substr(0, 6) == "async ") {
      item.async = true;
      rest = trim(rest.substr(6));
    }
    const auto sp = rest.find(' ');
    const std::string_view word = rest.substr(0, sp);
    const std::string_view args = sp == std::string_view::npos ? std::string_view{} : trim(rest.substr(sp + 1));
    if (item.async && word != "key") return fail("only a key can be async");
    if (word == "key") {
      item.key = key_word_from_name(args);
      if (item.key == 0) return fail("unknown key \"" + std::string(args) + "\"");
      item.shift = args.substr(0, 4) == "Alt-" ? kAlt : shift_for_byte(static_cast<std::uint8_t>(item.key & 0xFF));
      items->push_back(item);
    } else if (word == "text") {
      // The text is everything after "text" and one blank, trailing blanks included.
      std::string_view t = raw.substr(raw.find("text") + 4);
      // Further blanks are typed: two blanks before an "a" give a space, then the letter.
      if (!t.empty() && t.front() == ' ') t.remove_prefix(1);
      // A character that CP866 lacks comes back as 0, which the loop turns into kKeyNotInCodePage.
      const std::string bytes = cp866::from_utf8(t, '\0');
      for (char ch : bytes) {
        const auto b = static_cast<std::uint8_t>(ch);
        item.key = b == 0 ? kKeyNotInCodePage : key_word_for_byte(b);  // typed as a terminal sends it
        item.shift = shift_for_byte(b);
        items->push_back(item);
      }
    } else if (word == "click" || word == "rclick") {
      item.kind = ScriptItem::Kind::click;
      // One item stands for the whole click; deliver() in keyboard.cpp makes the press and the
      // release from it.
      item.button = word == "click" ? 0 : 1;
      if (!parse_cell(args, &item.col, &item.row)) return fail("expected COL ROW within 80x25");
      items->push_back(item);
    } else if (word == "dump" && args.empty()) {
      item.kind = ScriptItem::Kind::dump;
      items->push_back(item);
    } else {
      return fail("unknown item \"" + std::string(word) + "\"");
    }
  }
  return true;
}

}  // namespace input
