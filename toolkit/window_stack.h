// The window stack and the event loop.
//
// The last window pushed is the top: the only one that gets events and has the focus. The stack
// owns its windows: when one leaves the stack it is closed and deleted with its client data
// (unless the program keeps it, Window::kept). Windows are closed in the reverse order of
// opening, so each puts back the screen it covered.
//
// The main loop of a program, winstack_run(window_stack(), main_menu, source):
//   winstack_exec(window_stack(), main_menu);
//   Event ev;
//   do event_wait(source, ev); while (!winstack_dispatch(window_stack(), ev));
//   winstack_close_all(window_stack());
//
// A nested loop (a modal box inside a callback) makes a NestedLoop before it pushes its window
// and then runs event_wait / winstack_dispatch until its own end condition holds; while it runs,
// dispatch never drops the windows that were on the stack when it started (the dialog whose
// callback runs the box stays alive even when the callback has ended it); they are dropped by
// the outer loop once the callback returns. Dispatch returns 1 when the nested loop's windows are
// all gone.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

#include "toolkit/window.h"

class WindowStack {
 public:
  WindowStack() = default;
  ~WindowStack();  // closes and deletes what is left
  WindowStack(const WindowStack&) = delete;
  WindowStack& operator=(const WindowStack&) = delete;

  // Pushes and opens the windows in turn (see winstack_exec).
  int exec(std::initializer_list<Window*> windows);
  int dispatch(Event& ev);
  void close_all();

  Window* top() const { return windows_.empty() ? nullptr : windows_.back(); }
  std::size_t size() const { return windows_.size(); }
  bool contains(const Window* w) const;

 private:
  friend class NestedLoop;
  void drop_top();
  static void discard(Window* w);  // takes the top off, closes it, deletes it and its client data
  std::vector<Window*> windows_;
  std::size_t floor_ = 0;  // dispatch never drops below this many windows
};

// The program's window stack.
WindowStack& window_stack();

// Marks the start of a nested loop on the stack (see above); make it before pushing the loop's
// window, keep it until the loop has ended.
class NestedLoop {
 public:
  explicit NestedLoop(WindowStack& stack) : stack_(stack), old_floor_(stack.floor_) {
    stack_.floor_ = stack_.windows_.size();
  }
  ~NestedLoop() { stack_.floor_ = old_floor_; }
  NestedLoop(const NestedLoop&) = delete;
  NestedLoop& operator=(const NestedLoop&) = delete;

 private:
  WindowStack& stack_;
  std::size_t old_floor_;
};

// Unfocuses the top, then for each window: made top-level, running, opened; a window whose open
// fails is closed and deleted with its client data and the rest are not pushed; else it is
// pushed and drawn. Then the top is focused. Result: 0 or the failing open's result. A window
// already on the stack is left where it is.
template <typename... Windows>
int winstack_exec(WindowStack& stack, Windows*... windows) {
  return stack.exec({static_cast<Window*>(windows)...});
}

// Hands the event to the top window; clicks outside its interior are dropped. A handler that
// set the event type to EV_HELP (F1) gets the help for the focused view (help_for_focus). Then
// drops every
// window from the top whose running flag is false, focusing the one below. Result 1 when the
// loop is to end (stack empty, or the handler set the event type to EV_QUIT), else 0.
int winstack_dispatch(WindowStack& stack, Event& ev);
void winstack_close_all(WindowStack& stack);
// The main loop: pushes `main`, hands it the events of `source` until winstack_dispatch says the
// loop is to end, then closes what is left. Nothing runs when `main` fails to open.
void winstack_run(WindowStack& stack, Window* main, EventSource& source);

// F1: the help window for the topic of the innermost focused view (help_for_focus) or of the
// view itself (help_for_view); a view without a topic takes the nearest one up its owner chain;
// with none the keys window opens. The window is pushed on the view's stack.
void help_for_focus(Window& w);
void help_for_view(Window& v);

// Where F1 gets its windows: help_window_for (help.h) unless replaced (tests); null restores it.
using HelpProvider = Window* (*)(const char* topic);
void set_help_provider(HelpProvider provider);
