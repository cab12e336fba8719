/*
 * Implements a tree of views in which a parent owns its children and passes opening, drawing,
 * focus, scrolling and events down to them. Children are added with coordinates relative to the
 * owner; open makes these absolute, so it comes before draw and before any mouse event. A window
 * without an owner saves the screen beneath it on open and puts it back on close. `focused` names
 * the direct child that receives keys, so the chain of these pointers leads to the innermost
 * active view.
 */
#include "toolkit/window.h"

#include <algorithm>

#include "platform/console/conio.h"
#include "toolkit/screen.h"

// Gives null for a null target and for client data that is not a window, so callers must test the
// result.
Window* as_view(ClientData* target) { return dynamic_cast<Window*>(target); }

Title* title_init(std::string_view text, int hot_attr, int attr) {
  return new Title(text, hot_attr, attr);
}

int title_attr(const Title& t) { return t.attr; }

Window::Window(ClientData* data, Title* t, int l, int t_row, int r, int b, int a, char fill_ch,
               int style, int frame_a, bool no_shadow_flag, const char* topic)
    : client_data(data), title(t), help_topic(topic) {
  left = l, top = t_row, right = r, bottom = b;
  attr = a;
  fill = fill_ch;
  frame_style = style;
  frame_attr = frame_a;
  no_shadow = no_shadow_flag;
  no_frame = style == FRAME_NONE;
}

Window::~Window() = default;

// Only the outermost window's stack_ counts; children reach it through their owners.
WindowStack* Window::stack() const {
  const Window* w = this;
  while (w->owner) w = w->owner;
  return w->stack_;
}

// The window takes ownership, and close deletes the view. A null view is ignored.
void window_add_one(Window& w, Window* view) {
  if (!view) return;
  view->owner = &w;
  w.children_.emplace_back(view);
}

// An owner at left 10 moves a child from column 3 to 12. The shift is added in place, so a child
// may be placed only once, and its owner must be placed first.
int Window::place() {
  if (owner) {
    left += owner->left - 1;
    right += owner->left - 1;
    top += owner->top - 1;
    bottom += owner->top - 1;
  }
  const bool on_screen = left >= 1 && left <= conio::kCols && right >= 1 &&
                         right <= conio::kCols && top >= 1 && top <= conio::kRows &&
                         bottom >= 1 && bottom <= conio::kRows;
  if (!on_screen || left > right || top > bottom) return 2;
  return 0;
}

int Window::open() {
  if (const int r = place(); r != 0) return r;
  if (!owner) {
    MouseHidden hidden;
    // The margins cover the frame, one cell on every side, and the shadow, which reaches right + 2
    // and bottom + 2.
    save_screen(*this, left - 1, top - 1, right + 2, bottom + 2);
  }
  // The first selectable child becomes the focused one, but its focus() is not called here.
  focused = nullptr;
  for (auto& c : children_)
    if (c->selectable) {
      focused = c.get();
      break;
    }
  for (auto& c : children_)
    if (const int r = c->open(); r != 0) return r;
  return 0;
}

void Window::draw_self() {
  MouseHidden hidden;
  draw_frame(*this);
  clear_interior(*this);
  draw_shadow(*this);
}

void Window::draw() {
  // The window goes first, since clearing its interior would wipe out the children.
  draw_self();
  for (auto& c : children_) c->draw();
}

void Window::close() {
  {
    MouseHidden hidden;
    for (auto& c : children_) {
      // The focused child is told to let go while it still exists; after the loop the pointer is
      // cleared, because the children are gone.
      if (c.get() == focused) c->unfocus();
      c->close();
      c.reset();
    }
    children_.clear();
    focused = nullptr;
    if (!owner) restore_screen(*this);
  }
  // The title is the window's own; it goes with the window (a kept window is opened again).
}

// Each level sets the console window to its visible part and then descends, so the innermost
// focused view's window is the one left in force.
void Window::focus() {
  const int l = std::max(left, 1), t = std::max(top, 1);
  const int r = std::min(right, conio::kCols), b = std::min(bottom, conio::kRows);
  if (l <= r && t <= b) conio::window(l, t, r, b);
  if (focused) focused->focus();
}

void Window::unfocus() {
  if (focused) focused->unfocus();
}

// The base versions only forward. A view that reacts overrides the method, so a vertical bar
// ignores horizontal moves.
void Window::scroll_v(int n) {
  for (auto& c : children_) c->scroll_v(n);
}
void Window::set_h(int n) {
  for (auto& c : children_) c->set_h(n);
}
void Window::scroll_h(int n) {
  for (auto& c : children_) c->scroll_h(n);
}
void Window::set_v(int n) {
  for (auto& c : children_) c->set_v(n);
}

void Window::handle_event(Event& ev) {
  if (ev.type >= EV_LEFT && ev.type <= EV_MIDDLE) {
    if (!focused) return;
    // The first child added that contains the point takes the click. One that is not selectable,
    // such as a scroll bar, handles it without taking the focus.
    for (auto& c : children_) {
      Window* child = c.get();
      if (rect_excludes(*child, ev.col, ev.row)) continue;
      if (child != focused && child->selectable) {
        focused->unfocus();
        focused = child;
        child->focus();
      }
      child->handle_event(ev);
      return;
    }
    return;
  }
  if (ev.type != EV_CHAR && ev.type != EV_KEY) return;
  switch (ev.key) {
    case CH_TAB: {
      if (!focused) return;
      std::size_t at = 0;
      while (at < children_.size() && children_[at].get() != focused) ++at;
      // The search starts after the focused child and wraps: with three children and the last
      // focused, k = 1 gives index 0. The final k comes back to the focused child, so nothing
      // changes if it is the only selectable one.
      for (std::size_t k = 1; k <= children_.size(); ++k) {
        Window* next = children_[(at + k) % children_.size()].get();
        if (!next->selectable) continue;
        if (next != focused) {
          focused->unfocus();
          focused = next;
          next->focus();
        }
        return;
      }
      return;
    }
    case CH_ESC:
      // With esc_lock set, the key goes on to the focused child like any other.
      if (!esc_lock) {
        if (focused) focused->unfocus();
        running = false;
        return;
      }
      break;
    case KEY_F1:
      ev.type = EV_HELP;  // the stack opens the help for the focused view
      return;
    default:
      break;
  }
  if (focused) focused->handle_event(ev);
}

void stop_cb(ClientData* view, Event&) {
  if (Window* w = as_view(view)) w->running = false;
}

void stop_owner_cb(ClientData* view, Event&) {
  if (Window* w = as_view(view); w && w->owner) w->owner->running = false;
}

int rect_excludes(const Window& v, int col, int row) {
  // All four edges count as inside. Mouse positions are absolute, so this works only on a placed
  // view.
  return col < v.left || col > v.right || row < v.top || row > v.bottom ? 1 : 0;
}

Label::Label(std::string_view text, int col, int row, int hot, int a) : text_(text) {
  left = col;
  // right is one past the text, because put_hot_text leaves the last column unwritten: "~Name" at
  // column 5 gives right 9 and fills 5 to 8.
  right = col + hot_text_width(text_);
  top = bottom = row;
  attr = a;
  hot_attr = hot;
  selectable = false;
}

void Label::set_text(std::string_view text) {
  text_ = text;
  int want = left + hot_text_width(text_);
  if (owner) {
    // The owner's interior ends at its right; the text stops one column before the label's.
    // Before opening, the label counts from the owner's interior origin.
    const int limit = placed_ ? owner->right + 1 : owner->right - owner->left + 2;
    // For an owner spanning columns 10 to 29 the limit is 30 once placed and 21 before, which
    // place() later shifts by 9 to the same 30.
    want = std::min(want, limit);
  }
  // The label never narrows, so drawing a shorter text still clears the cells of the longer one.
  right = std::max(right, want);
}

int Label::open() {
  const int r = Window::open();
  // set_text needs to know whether the coordinates are already absolute.
  placed_ = r == 0;
  return r;
}

void Label::draw() {
  Window::draw();
  MouseHidden hidden;
  put_hot_text(*this, 1, 1, text_, hot_attr, attr);
}

Label* label_init(std::string_view text, int col, int row, int hot_attr, int attr) {
  return new Label(text, col, row, hot_attr, attr);
}
