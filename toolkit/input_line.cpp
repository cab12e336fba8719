/*
 * Edits a caller's text buffer in a one-row field that scrolls sideways. The buffer index being
 * edited is first + cursor - 1, so moving or scrolling changes one of those two and the matching
 * cells are then redrawn. A typed character passes the mask, then case folding, then insertion,
 * and only then does the cursor advance. The insert and delete steps keep length and the closing
 * NUL in step; drawing measures the text again, since the caller may change it between uses.
 */
#include "toolkit/input_line.h"

#include <algorithm>
#include <cstring>

#include "platform/console/conio.h"
#include "platform/console/cp866.h"
#include "toolkit/boxes.h"
#include "toolkit/screen.h"

InputLine::InputLine(char* buf, int sz, int col, int row, int w, int focused_attr, int a,
                     Callback cb, std::string_view m, const char* topic, std::uint8_t cf)
    : buffer(buf),
      size(buf ? std::max(sz, 0) : 0),
      width(std::max(w, 1)),
      mask(m),
      case_flag(cf),
      normal_attr(a) {
  left = col;
  right = col + width;
  top = bottom = row;
  attr = a;
  attr2 = focused_attr;
  callback = std::move(cb);
  help_topic = topic;
  if (size > 0) {
    // The NUL goes in before strlen runs, so an unterminated buffer is not read past its end.
    buffer[size - 1] = '\0';
    if (!mask.empty()) {
      // A mask of 5 positions cuts size to 6, which makes index 4 the last editing position.
      size = std::min(size, static_cast<int>(mask.size()) + 1);
      buffer[size - 1] = '\0';
    }
    length = static_cast<int>(std::strlen(buffer));
  }
}

InputLine* input_init(char* buffer, int size, int col, int row, int width, int focused_attr,
                      int attr, Callback callback, std::string_view mask, const char* help_topic,
                      std::uint8_t case_flag) {
  return new InputLine(buffer, size, col, row, width, focused_attr, attr, std::move(callback),
                       mask, help_topic, case_flag);
}

int InputLine::rejects_char(int pos, unsigned char ch) const {
  if (mask.empty()) return 0;
  if (pos < 0 || pos >= static_cast<int>(mask.size())) return 1;
  switch (mask[static_cast<std::size_t>(pos)]) {
    case 'X':
      return 0;
    case '9':
      return ch >= '0' && ch <= '9' ? 0 : 1;
    default:
      return 1;
  }
}

void InputLine::redraw_from(int index, int col) {
  MouseHidden hidden;
  const int y = top;
  int x = col;
  for (int i = index; x <= width; ++i, ++x) {
    if (i < 0 || i >= length || buffer[i] == '\0') break;
    put_cell(left + x - 1, y, static_cast<unsigned char>(buffer[i]), attr);
  }
  // Clear the rest of the field; its last cell is never written.
  for (; x <= width; ++x) put_cell(left + x - 1, y, ' ', attr);
}

void InputLine::insert_char(int pos, char ch) {
  // The highest index that can take a character is size - 2, since the byte after it is kept for
  // the NUL.
  if (size < 2 || pos < 0 || pos > size - 2) return;
  if (pos >= length) {
    // An insertion past the end fills the gap with blanks: with "ab" and pos 4, indexes 2 and 3
    // become blanks and length becomes 5.
    for (int i = length; i < pos; ++i) buffer[i] = ' ';
    buffer[pos] = ch;
    length = pos + 1;
    buffer[length] = '\0';
    return;
  }
  // With size 6 and "abcde", inserting X at 1 moves 3 bytes and gives "aXbcd". At the last
  // position nothing moves and the character there is replaced.
  if (length >= size - 1) {
    // Full: the last character drops off.
    std::memmove(buffer + pos + 1, buffer + pos, static_cast<std::size_t>(size - 2 - pos));
    buffer[pos] = ch;
    buffer[size - 1] = '\0';
    length = size - 1;
  } else {
    // The count length - pos + 1 takes the NUL along with the tail.
    std::memmove(buffer + pos + 1, buffer + pos, static_cast<std::size_t>(length - pos + 1));
    buffer[pos] = ch;
    ++length;
  }
}

void InputLine::delete_char(int pos) {
  if (pos < 0 || pos >= length) return;
  // The length - pos bytes moved include the NUL, so the shortened text stays terminated.
  std::memmove(buffer + pos, buffer + pos + 1, static_cast<std::size_t>(length - pos));
  --length;
}

void InputLine::place_cursor() const {
  // The console window becomes the field's own row, cut to the screen, so the cursor column can be
  // given relative to the field.
  const int l = std::max(left, 1), r = std::min(right, conio::kCols);
  if (l <= r && top >= 1 && top <= conio::kRows) conio::window(l, top, r, top);
  conio::gotoxy(cursor, 1);
}

void InputLine::draw() {
  // The caller may have rewritten its buffer since (a directory made canonical).
  if (size > 0) length = static_cast<int>(strnlen(buffer, static_cast<std::size_t>(size - 1)));
  Window::draw();
  redraw_from(first, 1);
  place_cursor();
}

void InputLine::focus() {
  // attr is overwritten while focused; unfocus() restores it from normal_attr. The text is redrawn
  // only if the two colours differ.
  attr = attr2;
  if (attr2 != normal_attr) redraw_from(first, 1);
  conio::setcursortype(conio::CursorShape::normal);
  place_cursor();
}

void InputLine::unfocus() {
  attr = normal_attr;
  if (attr2 != normal_attr) redraw_from(first, 1);
  conio::setcursortype(conio::CursorShape::hidden);
}

void InputLine::handle_event(Event& ev) {
  if (ev.type == EV_LEFT) {
    cursor = std::clamp(ev.col - left + 1, 1, width);
    // A click past the last editing position is pulled back to it. With size 6 and first 0, a
    // click in column 9 puts the cursor in column 5.
    if (position() > last_position()) cursor = std::max(1, last_position() - first + 1);
    const int p = position();
    if (size >= 2 && p > length) {
      // A click beyond the text extends it with blanks up to the cursor, so the text's length
      // changes even if nothing is typed.
      for (int i = length; i < p; ++i) buffer[i] = ' ';
      length = p;
      buffer[length] = '\0';
    }
    place_cursor();
    return;
  }
  if (ev.type != EV_CHAR && ev.type != EV_KEY) return;
  const int p = position();
  if (ev.key == CH_ENTER) {
    // Runs a copy, so the callback may replace the line's own callback while it runs.
    Callback cb = callback;
    if (cb) cb(client_data ? client_data : this, ev);
    return;
  }
  if (ev.type == EV_KEY) {
    switch (ev.key) {
      case KEY_LEFT:
        if (p == 0) break;
        // p is not 0 here, so with the cursor in column 1 first is at least 1 and can step back.
        if (cursor == 1) {
          --first;
          redraw_from(first, 1);
        } else {
          --cursor;
        }
        break;
      case KEY_RIGHT:
        if (p >= last_position()) break;
        if (cursor >= width) {
          ++first;
          redraw_from(first, 1);
        } else {
          ++cursor;
        }
        break;
      case KEY_HOME:
        cursor = 1;
        first = 0;
        redraw_from(first, 1);
        break;
      case KEY_END:
        // Text that leaves no spare column is scrolled until only its last character shows, in
        // column 1; shorter text is shown from the start with the cursor on its last character.
        if (length + 1 > width) {
          first = length - 1;
          cursor = 1;
        } else {
          first = 0;
          cursor = std::max(length, 1);
        }
        redraw_from(first, 1);
        break;
      case KEY_DEL:
        delete_char(p);
        redraw_from(p, cursor);
        break;
      case KEY_NOT_IN_CODE_PAGE:
        msgbox_show(msgbox_new(title_init(" Такого символа нет в кодовой таблице CP866 "_cpv, 0x4E, 0x4F),
                               FRAME_DOUBLE, 0x4F, 0x4F, 0x2F, 0x20, 0x2E, 0x2E, "Окно сообщения"_cp));
        break;
      default:
        break;
    }
    place_cursor();
    return;
  }
  // Characters.
  unsigned char ch = ev.key;
  if (ch == CH_BACKSPACE) {
    if (p > 0) {
      delete_char(p - 1);
      // In column 1 the removed character lay left of the view, so the view scrolls back by one;
      // otherwise the rest is redrawn from the cursor's new column.
      if (cursor == 1) {
        --first;
        redraw_from(first, 1);
      } else {
        --cursor;
        redraw_from(p - 1, cursor);
      }
    }
  } else if (ch >= 0x20 && ch != 0x7F && size >= 2 && !rejects_char(p, ch)) {
    if ((case_flag & CASE_UPPER) && ch >= 'a' && ch <= 'z')
      ch = static_cast<unsigned char>(ch - 'a' + 'A');
    else if ((case_flag & CASE_LOWER) && ch >= 'A' && ch <= 'Z')
      ch = static_cast<unsigned char>(ch - 'A' + 'a');
    insert_char(p, static_cast<char>(ch));
    // At the last position the cursor stays, so further typing replaces that same character.
    if (p >= last_position()) {
      redraw_from(p, cursor);
    } else if (cursor < width) {
      redraw_from(p, cursor);
      ++cursor;
    } else {
      ++first;
      redraw_from(first, 1);
    }
  }
  place_cursor();
}
