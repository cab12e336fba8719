// The one-row edit field of the dialogs.
//
// It edits the caller's NUL-terminated buffer in place (the text holds at most size - 1
// characters), shows `width` columns of it and scrolls sideways. A mask limits each position:
// 'X' any character, '9' a digit, anything else refuses; positions at or past the mask's end
// refuse; an empty mask accepts everything. Characters from 20h up are taken but DEL (7Fh):
// Cyrillic as well, typed on a UTF-8 terminal and held in CP866; a typed character CP866 does
// not have is refused with a message. The case flag turns typed ASCII letters to upper (bit 0)
// or lower case (bit 1). Enter calls the callback with the
// line's client data, or the line when it has none.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/window.h"

enum : std::uint8_t { CASE_UPPER = 1, CASE_LOWER = 2 };

class InputLine : public Window {
 public:
  // `buffer` (size bytes) must outlive the line. A NUL is written at buffer[size - 1]; with a
  // mask, size becomes at most mask length + 1.
  InputLine(char* buffer, int size, int col, int row, int width, int focused_attr, int attr,
            Callback callback, std::string_view mask, const char* help_topic,
            std::uint8_t case_flag = 0);

  void draw() override;
  void handle_event(Event& ev) override;
  void focus() override;
  void unfocus() override;

  // 1 when the mask refuses the character at the position.
  int rejects_char(int pos, unsigned char ch) const;
  // Writes the text from buffer index `index` at field column `col` to the field's end.
  void redraw_from(int index, int col);
  void insert_char(int pos, char ch);
  void delete_char(int pos);

  char* buffer;
  int size;        // bytes of the buffer
  int width;       // visible columns 1..width
  int cursor = 1;  // cursor column in the field, 1-based
  int length = 0;  // length of the text
  int first = 0;   // buffer index shown in column 1
  std::string mask;
  std::uint8_t case_flag;
  int normal_attr;  // attr is this while unfocused and attr2 while focused

  int position() const { return first + cursor - 1; }
  // The last editing position (size - 2, at least 0).
  int last_position() const { return size > 2 ? size - 2 : 0; }

 private:
  void place_cursor() const;
};

InputLine* input_init(char* buffer, int size, int col, int row, int width, int focused_attr,
                      int attr, Callback callback, std::string_view mask, const char* help_topic,
                      std::uint8_t case_flag = 0);
