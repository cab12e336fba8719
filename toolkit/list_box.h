// The scrolling list of the file lists and help texts, and its scroll bars.
//
// A list shows the caller's strings, one a row, from a sideways offset; a cursor row marks the
// current item and, when the caller gives a mark word per item (0 = marked), Ins and a right
// click toggle marks. The list and its two bars are children of one unframed window: every move
// goes to that owner, which passes it to all its children, so the list and the bars agree.
// The caller may change its strings and count between openings; the list keeps its positions
// within the count it finds at each use (and redraws when the count changed). A caller that
// rebuilds its tables sets `texts` and `marks` again and draws the owner window, which puts the
// list and both bars back at the start.
//
// Keys are tested on the key byte whatever the event type, so the capital letters G H I K M O P
// Q R typed as characters act like Home, Up, PgUp, Left, Right, End, Down, PgDn and Ins.
#pragma once

#include <cstdint>

#include "toolkit/window.h"

class ListBox : public Window {
 public:
  // attr colours unmarked items, attr2 marked ones; the cursor row takes cursor_attr, or
  // marked_cursor_attr on a marked item, while the list has the focus. `marks` may be null (no
  // marks); `count` is read at every use. Unframed, no shadow, no title.
  ListBox(int left, int top, int right, int bottom, int marked_attr, int attr, int cursor_attr,
          int marked_cursor_attr, const char* const* texts, std::uint16_t* marks,
          const int* count, Callback callback);

  void draw() override;
  void handle_event(Event& ev) override;
  void focus() override;
  void unfocus() override;
  void scroll_v(int n) override;
  void set_h(int n) override;
  void scroll_h(int n) override;
  void set_v(int n) override;

  // The number of items now (0 without a count).
  int items() const;
  // The cursor item, or -1 when the list is empty.
  int cursor_item() const;
  // Rewrites every row from the first shown item (rows without an item blank), then the cursor.
  void redraw();

  int cursor_attr;
  int marked_cursor_attr;
  const int* count;
  const char* const* texts;
  std::uint16_t* marks;
  int first = 0;       // first shown item, 0-based
  int cursor_row = 1;  // 1-based row of the cursor within the list
  int offset = 0;      // the first character shown of every line
  int rows;            // bottom - top + 1
  int widest = 80;     // the sideways offset stays below this
  bool has_focus = false;

 private:
  int drawn_count_ = 0;
  // Brings first and cursor_row within the current count (it may have changed).
  void keep_in_range();
  // Redraws when the count is not the one last drawn.
  void sync();
  void draw_row(int item, int row);
  void move_to(int target);
  void toggle_mark(int item);
  void call_back(Event& ev);
  Window& mover() { return owner ? *owner : *this; }
};

// A list with marks and an Enter callback (either may be null).
ListBox* listbox_init(int left, int top, int right, int bottom, int marked_attr, int attr,
                      int cursor_attr, int marked_cursor_attr, const char* const* texts,
                      std::uint16_t* marks, const int* count, Callback callback);
// Read-only text: no marks, no callback; the offset stays below `widest`.
ListBox* listbox_init_text(int left, int top, int right, int bottom, int attr, int cursor_attr,
                           const char* const* texts, const int* count, int widest);
// The cursor item (-1 for an empty list) and its string ("" for none).
int listbox_selected_index(const ListBox& list);
const char* listbox_selected_text(const ListBox& list);
