// The key script of a headless run (ZEP_KEYS), one item a line:
//   key NAME          a key (see key_word_from_name: Enter, Esc, F1, Up, Ctrl-C, 3B00, ...)
//   async key NAME    a key pressed while the program is busy: handed over at its first
//                     non-blocking key or mouse test once the items before it were taken
//   text STRING       the characters of STRING (UTF-8, taken as is after one blank)
//   click COL ROW     left button pressed and released at a cell (1-based)
//   rclick COL ROW    the same with the right button
//   dump              append a screen dump to ZEP_DUMP
//   # ...             a comment; blank lines are ignored
// Every other item is handed to the program only when it waits for input (input::wait,
// bios::key_read, a held button), one at a time, so a program's Esc test during a long
// operation does not take the keys meant for the dialog after it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace input {

struct ScriptItem {
  enum class Kind { key, click, dump };
  Kind kind = Kind::key;
  std::uint16_t key = 0;
  std::uint8_t shift = 0;
  bool async = false;
  int button = 0;  // 0 left, 1 right
  int col = 1, row = 1;
  int line = 0;    // in the script file
};

// Parses a script; on a bad line returns false with "line N: ..." in *error.
bool parse_script(std::string_view text, std::vector<ScriptItem>* items, std::string* error);

}  // namespace input
