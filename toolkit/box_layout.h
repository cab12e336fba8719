// Where the pieces of a modal box stand: the message, confirmation and input boxes are laid out
// around a centre cell from the length of their message (and the input buffer's size).
//
// Each box keeps a minimum width that holds its buttons, and a message that would make the box
// wider than the screen is shortened (box_fit_text) so that the box is always shown whole,
// frame included.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

enum class BoxKind { message, confirm, input };

struct BoxLayout {
  int left = 0, top = 0, right = 0, bottom = 0;  // window interior, absolute screen cells
  int half = 0;                                  // h: the interior is 2h + 1 columns wide
  int label_col = 0, label_row = 2;              // the message, inside the window
  int line_col = 0, line_row = 4, line_width = 0;  // the input box's edit line
  int button_row = 4;
  int first_col = 0;   // " ~Выход ", " ~Да  " or "    ~Да    "
  int second_col = 0;  // " ~Нет " or " ~Прервать " (none for the message box)
};

// The longest message (in cells) that a box of this kind centred on column `centre_col` can show
// with its frame on the screen.
std::size_t box_max_text(BoxKind kind, int centre_col);

// The text cut to at most max_len cells: the longest blank-free word (a path, as a rule) loses
// its head first and starts with "..." instead, so that the rest of the message and the word's
// tail stay; when that is not enough, the middle of the text gives way to "...". The text has
// hot marks: "~~" and a '~' with its letter are one cell and never cut apart.
std::string box_fit_text(std::string_view text, std::size_t max_len);

// The layout for a message of text_len cells (already fitted); `size` is the input buffer's
// size (input boxes only).
BoxLayout box_layout(BoxKind kind, std::size_t text_len, int size, int centre_col, int centre_row);
