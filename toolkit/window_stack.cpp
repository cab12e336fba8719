#include "toolkit/window_stack.h"

#include <algorithm>
#include <new>

#include "toolkit/help.h"

WindowStack& window_stack() {
  // Never destroyed: closing windows while the console is torn down at exit would draw on it.
  // Programs empty the stack themselves (winstack_close_all).
  // Static storage, so that the stack itself is no heap block in the exit report.
  alignas(WindowStack) static unsigned char storage[sizeof(WindowStack)];
  static WindowStack* stack = new (storage) WindowStack;
  return *stack;
}

WindowStack::~WindowStack() { close_all(); }

bool WindowStack::contains(const Window* w) const {
  return std::find(windows_.begin(), windows_.end(), w) != windows_.end();
}

// Closes a window that leaves the stack (or never got on it) and deletes it with its client
// data, unless the program keeps it.
void WindowStack::discard(Window* w) {
  w->close();
  w->stack_ = nullptr;
  if (w->kept) return;
  delete w->client_data;
  w->client_data = nullptr;
  delete w;
}

int WindowStack::exec(std::initializer_list<Window*> list) {
  if (Window* t = top()) t->unfocus();
  int result = 0;
  for (Window* w : list) {
    if (!w || contains(w)) continue;
    w->owner = nullptr;
    w->running = true;
    if (const int r = w->open(); r != 0) {
      discard(w);
      result = r;
      break;
    }
    windows_.push_back(w);
    w->stack_ = this;
    w->draw();
  }
  if (Window* t = top()) t->focus();
  return result;
}

void WindowStack::drop_top() {
  Window* w = windows_.back();
  windows_.pop_back();
  discard(w);
}

int WindowStack::dispatch(Event& ev) {
  if (windows_.size() <= floor_) return 1;
  Window* t = windows_.back();
  if (ev.type >= EV_LEFT && ev.type <= EV_MIDDLE && rect_excludes(*t, ev.col, ev.row)) return 0;
  t->handle_event(ev);
  if (ev.type == EV_HELP && contains(t)) help_for_focus(*t);
  if (windows_.empty() || windows_.back() != t) return 0;
  if (ev.type == EV_QUIT) return 1;
  while (!windows_.back()->running) {
    drop_top();
    if (windows_.empty()) return 1;
    windows_.back()->focus();
    if (windows_.size() <= floor_) return 1;
  }
  return 0;
}

void WindowStack::close_all() {
  while (!windows_.empty()) drop_top();
  windows_.shrink_to_fit();  // nothing of the stack stays on the heap
}

int winstack_dispatch(WindowStack& stack, Event& ev) { return stack.dispatch(ev); }
void winstack_close_all(WindowStack& stack) { stack.close_all(); }

void winstack_run(WindowStack& stack, Window* main, EventSource& source) {
  if (winstack_exec(stack, main) != 0) return;  // the stack has deleted the window
  Event ev;
  do event_wait(source, ev);
  while (!winstack_dispatch(stack, ev));
  winstack_close_all(stack);
}

namespace {
HelpProvider help_provider = help_window_for;
}  // namespace

void set_help_provider(HelpProvider provider) {
  help_provider = provider ? provider : help_window_for;
}

void help_for_view(Window& v) {
  const char* topic = nullptr;
  for (Window* w = &v; w && !topic; w = w->owner) topic = w->help_topic;
  WindowStack* stack = v.stack();
  if (!stack) stack = &window_stack();
  if (Window* help = help_provider(topic)) winstack_exec(*stack, help);
}

void help_for_focus(Window& w) {
  Window* v = &w;
  while (v->focused) v = v->focused;
  help_for_view(*v);
}
