// Vertical pop-up menus and push buttons.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "toolkit/window.h"

// One menu item: its text ('~' before the hot letter, only drawn), its callback (called with the
// menu) and whether a separator line follows it (ignored for the last item).
struct MenuItem {
  std::string text;
  Callback callback;
  bool separator_after = false;
};

// A top-level framed window of items, pushed on the window stack by itself. Enter or a click
// runs the current item; Up and Down move with wrap; Esc closes; F1 asks help for the menu.
// The current item survives closing and reopening while the object lives: a program that pushes
// the same menu again sets `kept` and owns the menu (a submenu built once).
// The window attribute is the normal item colour, attr2 the highlighted item colour.
class Menu : public Window {
 public:
  Menu(Title* title, int col, int row, int hi_attr, int attr, int hi_hot_attr, int hot_attr,
       int frame_style, std::vector<MenuItem> items, bool no_shadow, const char* help_topic);

  int open() override;
  void draw() override;
  void handle_event(Event& ev) override;
  void close() override;

  int count() const { return static_cast<int>(items_.size()); }
  int current = 0;  // 0-based
  int hi_hot_attr;  // the hot letter of the highlighted item (hot_attr: of the others)

  // Interior row (1-based) of item k.
  int row_of_item(int k) const;
  // The item in screen row `row`: its index, or -1 for a separator or a row without an item.
  int item_at_row(int row) const;
  void draw_item(int k, bool normal);

 private:
  std::vector<MenuItem> items_;
};

Menu* menu_init(Title* title, int col, int row, int hi_attr, int attr, int hi_hot_attr,
                int hot_attr, int frame_style, std::vector<MenuItem> items, bool no_shadow,
                const char* help_topic);

// A one-row push button with a shadow. Enter or a left click calls the callback with the
// button, then sets the caller's result flag (if any) to 0. The text (at most 19 bytes, '~' marks
// counted; a longer one is cut) is copied. attr is the normal colour, attr2 the focused one.
class Button : public Window {
 public:
  Button(std::string_view text, int col, int row, int focused_attr, int attr,
         int focused_hot_attr, int hot_attr, Callback callback, int* result_flag);

  void draw() override;
  void handle_event(Event& ev) override;
  void focus() override;
  void unfocus() override;

  static constexpr std::size_t kTextField = 20;
  const std::string& text() const { return text_; }
  int focused_hot_attr;
  int* result_flag;

 private:
  std::string text_;
};

Button* button_init(std::string_view text, int col, int row, int focused_attr, int attr,
                    int focused_hot_attr, int hot_attr, Callback callback, int* result_flag);
