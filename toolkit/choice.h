// One-of-n and n-of-n choices of the option dialogs.
//
// A choice list is a column of rows "prefix text": " ( ) " for a radio group, " [ ] " for a check
// group, the marker in the middle of the brackets. Up and Down move the current item with wrap.
// A radio group writes the current item to the caller's index after every event (moving is
// choosing); a check group toggles the caller's flag words (0 = ticked) with Space or a click.
// The window attribute is the normal row colour, attr2 the highlighted (focused current) row,
// hot_attr the hot letter of a normal row and hi_hot_attr that of the highlighted one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/window.h"

class ChoiceList : public Window {
 public:
  // `texts` holds `count` CP866 strings ('~' before the hot letter); they are copied when the
  // list opens. Unframed, no shadow; the current item is 0.
  ChoiceList(int col, int row, int hi_attr, int attr, int hi_hot_attr, int hot_attr,
             const char* const* texts, int count);

  int open() override;
  void draw() override;
  void handle_event(Event& ev) override;
  void close() override;
  void focus() override;
  void unfocus() override;
  // Writes item i in its row: highlighted when `normal` is false.
  virtual void draw_item(int item, bool normal) = 0;

  int count;
  const char* const* texts;         // the caller's array
  std::vector<std::string> copies;  // what open took of it
  int current = 0;
  char prefix[6] = {};
  unsigned char marker = ' ';
  int hi_hot_attr;

 protected:
  // The prefix, the text and the marker cell (or a blank) of item i.
  void write_item(int item, bool normal, bool marked);
  // Old current item normal, new one highlighted.
  void move_to(int item);
  // The item under a screen row, or -1.
  int item_at_row(int row) const;
};

class RadioGroup : public ChoiceList {
 public:
  // `selected` (may be null) is the caller's index; one out of 0..count-1 is taken as 0 and
  // written back, so that the screen and the value agree.
  RadioGroup(int col, int row, int hi_attr, int attr, int hi_hot_attr, int hot_attr,
             const char* const* texts, int count, int* selected);
  void handle_event(Event& ev) override;
  void draw_item(int item, bool normal) override;
  int* selected;
};

class CheckGroup : public ChoiceList {
 public:
  // `flags` holds one word per item: 0 = ticked, anything else = not ticked.
  CheckGroup(int col, int row, int hi_attr, int attr, int hi_hot_attr, int hot_attr,
             const char* const* texts, int count, std::uint16_t* flags);
  void handle_event(Event& ev) override;
  void draw_item(int item, bool normal) override;
  std::uint16_t* flags;

 private:
  void toggle(int item);
};

RadioGroup* radio_init(int col, int row, int hi_attr, int attr, int hi_hot_attr, int hot_attr,
                       const char* const* texts, int count, int* selected);
CheckGroup* check_init(int col, int row, int hi_attr, int attr, int hi_hot_attr, int hot_attr,
                       const char* const* texts, int count, std::uint16_t* flags);
