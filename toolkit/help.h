// The windows F1 opens (help_for_focus, help_for_view in window_stack.h push them): the topic
// window, which shows one topic of the program's help file, and the keys window, which lists
// every topic of its index. Both stand at the help file's geometry in its colours.
//
// Topic window: the text (read-only list with scroll bars), buttons " ~Ключи " (the keys
// window), " ~Выход  " and " ~Справка" (help on the help window). Keys window: the topic names,
// Enter opens the topic under the cursor; buttons " ~Выход  " and " ~Справка". Esc or " ~Выход  "
// returns to the window below.
#pragma once

#include <string>
#include <vector>

#include "toolkit/help_file.h"
#include "toolkit/window.h"

// A new help window for the topic, or the keys window (the list of every topic) when `topic` is
// null; nullptr when there is nothing to show (no help file). The window stack that it is pushed
// on owns and deletes it.
Window* help_window_for(const char* topic);

class HelpWindow : public Window {
 public:
  // `topic` null: the keys window. The help file must outlive the window.
  HelpWindow(const HelpFile& help, const char* topic);

  // Builds the children, then opens as a window: 4 when the topic cannot be loaded (missing
  // from the index, or its text has no end), 3 out of memory, 2 off the screen.
  int open() override;
  void close() override;

  bool is_keys() const { return keys_; }
  const std::string& topic() const { return topic_; }
  int count() const { return count_; }

 private:
  const HelpFile& help_;
  bool keys_;
  std::string topic_;
  HelpTopic text_;
  std::vector<const char*> lines_;  // what the list shows: text lines or topic names
  int count_ = 0;
  int widest_ = 80;
};

Window* helpwin_new_topic(const char* topic);
Window* helpwin_new_keys();

// Button and list callbacks of the help windows.
void help_open_keys_cb(ClientData* view, Event& ev);
void help_on_help_cb(ClientData* view, Event& ev);
void help_open_selected_cb(ClientData* view, Event& ev);
