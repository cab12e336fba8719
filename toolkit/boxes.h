// The modal boxes: a message with one button, a confirmation with two, and a one-line input
// with two. The caller fills a description, hands it to the show routine and gets 0 or 1 back
// once a button has been pressed; the box runs its own event loop on the program's window stack
// meanwhile. Esc and clicks outside the box do nothing; F1 shows the help for the box.
//
//   if (confirm_show(confirm_new(title_init(text, hot, attr), FRAME_DOUBLE, ...)) == 0) ...
//
// A description serves one showing: the show routines take it by value (move it in), and its
// message Title is deleted when the box ends, whether it was shown or not.
#pragma once

#include <memory>

#include "toolkit/event.h"
#include "toolkit/window.h"

struct BoxSpec {
  std::unique_ptr<Title> message;        // the one-line text and its colours
  const char* help_topic = nullptr;      // must outlive the box (a literal as a rule)
  int attr = 0x70;
  int frame_attr = 0x70;
  int button_focused_attr = 0x2F, button_attr = 0x20;
  int button_focused_hot_attr = 0x2E, button_hot_attr = 0x2E;
  int frame_style = FRAME_DOUBLE;
  int centre_row = 12;
  int centre_col = 40;
  EventSource* source = nullptr;  // null: the program's (box_event_source)
  int first_flag = 1;
  int second_flag = 1;
};

struct InputBoxSpec : BoxSpec {
  char* buffer = nullptr;  // the caller's NUL-terminated text, edited in place
  int size = 0;            // bytes of the buffer
  int line_focused_attr = 0x1F;
  int line_attr = 0x70;
};

// Descriptions with centre row 12, centre column 40 and both flags 1. The message Title
// passes to the description.
BoxSpec boxspec_init(Title* message, int frame_style, int attr, int frame_attr,
                     int button_focused_attr, int button_attr, int button_focused_hot_attr,
                     int button_hot_attr, const char* help_topic);
BoxSpec msgbox_new(Title* message, int frame_style, int attr, int frame_attr,
                   int button_focused_attr, int button_attr, int button_focused_hot_attr,
                   int button_hot_attr, const char* help_topic);
BoxSpec confirm_new(Title* message, int frame_style, int attr, int frame_attr,
                    int button_focused_attr, int button_attr, int button_focused_hot_attr,
                    int button_hot_attr, const char* help_topic);
InputBoxSpec inputbox_new(Title* message, char* buffer, int size, int frame_style, int attr,
                          int frame_attr, int line_focused_attr, int line_attr,
                          int button_focused_attr, int button_attr, int button_focused_hot_attr,
                          int button_hot_attr, const char* help_topic);

// 0 when " ~Выход " was pressed; 1 when the box could not be shown.
int msgbox_show(BoxSpec box_spec);
// 0 for " ~Да  ", 1 for " ~Нет " (or when the box could not be shown).
int confirm_show(BoxSpec box_spec);
// 0 for "    ~Да    " (the buffer holds the edited text), 1 for " ~Прервать " (or when the
// box could not be shown; the buffer may hold edits then too).
int inputbox_show(InputBoxSpec box_spec);

// Runs a box window (its views already added) on the program's window stack until one of the
// box_spec's flags is no longer 1: 0 when the first button was pressed, else 1.
int box_run(BoxSpec& box_spec, Window* window);

// The event source the boxes read when their box_spec names none: the one the program set, else
// one over the platform's keyboard and mouse made on first use.
void box_set_event_source(EventSource* source);
EventSource& box_event_source();
